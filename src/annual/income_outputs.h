#pragma once
#include "platform/dbf/query.h"
#include <QSet>
#include <QString>

namespace lorq::dbf {
class Table;
}

// The year's income documents: notices and the archive list of every item line, the totals
// per item text, the person's certificate of fixed pay and bonuses, and the mail data set.
namespace lorq::annual {

enum class LineList {
    Notices,  // 個人明細表: every column of the lines and seven columns of the staff record
    Archive,  // 扣繳明細: every column of the lines, the name and the unit
};
// The lines of persons in b1 whose unit is in a7, by unit order, name and item text.
dbf::RowSet lineList(const dbf::RowSet& lines, LineList kind);
// The one-person notice: its lines with the seven staff columns, by item text; empty when the
// person's unit is not in a7.
dbf::RowSet personNotice(const dbf::RowSet& lines, const QString& staffNo);
// Keeps the rows whose trimmed staff number is in `persons`.
dbf::RowSet onlyPersons(const dbf::RowSet& rows, const QSet<QString>& persons);
// Leaves out the persons who get their notice by e-mail (a1.mm 1 and the folder mail exists).
dbf::RowSet withoutMailed(const dbf::RowSet& rows);
// The totals per item text (inx, 金, 稅) of the lines of persons in b1, by inx.
dbf::RowSet itemTotals(const dbf::RowSet& lines);
// The statement list of the print, filtered to the persons of the screen and the formats that
// begin with the shown code when `persons` is given.
dbf::RowSet statementPrint(const QString& year, const QSet<QString>* persons, const QString& format);

struct Certificate {
    dbf::RowSet row;  // 所得: one row
    QString title;    // nn
};
// The person's certificate of the year: the staff columns, the last month's pay items and the
// year's sums. A person without fixed pay rows of the year gets a title without months.
Certificate certificate(const QString& year, const QString& staffNo);

// The mail data set of the year's income details (one row per person with an address).
inline constexpr int kMailSlots = 60;
dbf::RowSet mailRows(const dbf::RowSet& lines);
// The placeholder keys in their order of replacement.
QStringList mailKeys();

// Writes the rows as the scratch table at `relative` under the installation root.
void writeScratch(const dbf::RowSet& rows, const QString& relative);

} // namespace lorq::annual
