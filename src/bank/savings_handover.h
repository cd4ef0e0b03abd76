#pragma once
#include "platform/dbf/query.h"
#include <QDate>
#include <QList>
#include <QString>
#include <cstdint>

namespace lorq::dbf {
class Table;
}

// The employment-savings hand-over: one pay month's employee and employer savings
// contributions (b4.自提儲金, b4.公提儲金) written into the tables of the Bank of Taiwan's
// savings program under `台銀`: the master row rpmrdb, one detail row per person rpsrdb, and
// rpurdb, which is only copied out. The tables are that program's: every field and byte this
// hand-over does not write stays as it stands.
namespace lorq::bank::savings {

// The tables under `台銀`.
QString tablePath(const QString& name); // "rpmrdb", "rpsrdb", "rpurdb"
// Makes the three tables when the folder lacks them, in the dBase III layout that the savings
// program reads.
void ensureTables();

// The month that the fixed-pay screen hands over.
struct Month {
    QString year;  // ROC year without blanks
    QString month; // "01" to "12"
    QString key() const { return year.trimmed() + month.trimmed(); }
    // "<year> 年 <month> 月"
    QString text() const;
};

// Opening: the master table gets one empty row when it has none, and acrdt and acrdt1 the
// text types of 7 and 5 characters.
void prepareMaster(dbf::Table& rpmrdb);

// One person of the month.
struct Entry {
    QString no;
    QString id;
    QString name;
    int64_t employee = 0; // 自提儲金
    int64_t employer = 0; // 公提儲金
};
// The month's fixed-pay rows (trimmed month key equal) with a contribution, joined with their
// staff record, ordered by ID number.
QList<Entry> monthEntries(const dbf::Table& b4, const dbf::Table& b1, const QString& monthKey);

// The seven-digit date of a read: "1" followed by the ROC year modulo 100, month and day.
QString readDate(const QDate& day);

struct ReadResult {
    int persons = 0;
    int64_t employee = 0;
    int64_t employer = 0;
};
// Reads the month into the tables: every detail row is zeroed and marked "*", each person's
// row (found by trimmed staff number, else added at the end) takes the month's values and a
// blank mark, the rows still marked are deleted and the table packed, and the master row takes
// the unit name, sums, date, month key and count. Values that do not fit their fields are
// refused (lorq::Error) before anything is written.
ReadResult readMonth(dbf::Table& rpmrdb, dbf::Table& rpsrdb, const dbf::Table& b4, const dbf::Table& b1,
                     const dbf::Table& a1, const Month& month, const QDate& today);

// Every detail row ordered by ID, as the per-person listing prints them (the scratch 清冊).
dbf::RowSet detailRows(const dbf::Table& rpsrdb);

// Writes the three tables into a folder: rpmrdb as it is, rpsrdb and rpurdb with their rows
// ordered by id; tables of the same names there are replaced. Throws lorq::Error naming the
// file that could not be written.
void writeCopies(const dbf::Table& rpmrdb, const dbf::Table& rpsrdb, const dbf::Table& rpurdb, const QString& folder);

} // namespace lorq::bank::savings
