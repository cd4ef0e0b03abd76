#pragma once
#include "platform/dbf/query.h"
#include <QSet>
#include <functional>
#include <QString>

namespace lorq::dbf {
class Table;
}

// The year's taxable payments per person: every ledger row of the year that carries a
// taxable amount becomes one item line (tax/明細), and the lines grouped by person and
// income format are the annual withholding records (d2) that the statements are made from.
namespace lorq::annual {

// The unit record's switches that decide which ledgers count.
struct Switches {
    bool overtime = false;     // a1.加_稅: hourly overtime is taxable
    bool consolation = false;  // a1.問_稅: the retirees' consolation is taxable
    bool untakenLeave = false; // a1.休_稅: the recount counts untaken-leave pay
    bool fundRule = false;     // a1.撫: the one-person notice deducts the year-110 contributions
};
Switches switchesOf(const dbf::Table& unit);
Switches unitSwitches(); // from the installation's unit record

// The year in which the employee's own pension contributions were deducted from the
// taxable fixed income: fixed by law, not a setting.
inline const QString kContributionYear = QStringLiteral("110");

// Every ledger the gathering reads, each loaded once (an absent table reads as empty).
struct Sources {
    dbf::RowSet b4, b3, c3, c4, c5, c6, c7, c8, c9;
    static Sources load();
};

// The rows of a table that the installation may not have yet: empty with the table's fields.
dbf::RowSet loadIfThere(QStringView schemaName);

// The field list of the item line table tax/明細.
QList<dbf::FieldDef> lineFields(bool withFormat = true);

struct GatherOptions {
    QString year;            // the year text, "113"
    QString person;          // empty: everybody; else only this trimmed staff number
    bool notice = false;     // the one-person notice's texts and rules
    // Told the ledger and the row a long run is at (at the start of each ledger and every
    // few thousand rows).
    std::function<void(const QString& where)> progress = {};
};

// The item lines of the year, in the order of the ledgers and, within one, the stored order.
// `businessStaff` receives the staff numbers paid under format 9A or 9B (full gathering).
dbf::RowSet gatherLines(const Sources& sources, const Switches& switches, const GatherOptions& options,
                        QSet<QString>* businessStaff = nullptr);

// Rebuilds tax/明細 for the year, gives every person paid under 9A or 9B without a business
// code the code 98, and returns the lines.
dbf::RowSet gather(const QString& year, const std::function<void(const QString&)>& progress = {});
// The one-person gathering of the income notice: rebuilds tax/明細 with that person's lines.
dbf::RowSet gatherPerson(const QString& year, const QString& staffNo);

// The button 統計所得 after its confirmation: gathers the year, removes its rows from d2 and
// appends the lines grouped by person and format (also written to sql/kk). `d2` must be open
// exclusively. Returns the number of rows written.
int rebuildYear(dbf::Table& d2, const QString& year, const std::function<void(const QString&)>& progress = {});

// Rebuilds one person's rows of the year in d2 from the ledgers. When `personList` is given
// and holds the person, the person's totals of `shownFormat` are copied into it and the list
// is paged again.
void recount(dbf::Table& d2, const QString& year, const QString& staffNo, const QString& shownFormat,
             dbf::Table* personList = nullptr);

// Pages the person list into the grid tables sql/名1 (its first 27 rows) and sql/名2.
void pageList(const dbf::Table& personList);
inline constexpr int kFirstGridRows = 27;

// The d2 row of (year, person, format), or -1.
int findRecord(const dbf::Table& d2, const QString& year, const QString& staffNo, const QString& format);
// Removes the rows matched by `drop` from a table held exclusively (delete and pack).
void removeRows(dbf::Table& table, const std::function<bool(int row)>& drop);

} // namespace lorq::annual
