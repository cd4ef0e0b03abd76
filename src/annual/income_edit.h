#pragma once
#include "annual/gathering.h"
#include "platform/dbf/query.h"
#include "platform/dbf/table.h"
#include <QString>

// The corrections of the annual income screen: one person's payments of the year in five
// views, each amount written back into the ledger row it came from, and the person lists.
namespace lorq::annual {

enum class DetailView { Fixed, NonFixed, Overtime, Education, Other };

// The tables a write-back changes, held by the screen (not owned).
struct Ledgers {
    dbf::Table *b4 = nullptr, *b3 = nullptr, *c3 = nullptr, *c4 = nullptr, *c5 = nullptr, *c6 = nullptr,
               *c7 = nullptr, *c8 = nullptr, *a3 = nullptr, *b1 = nullptr;
};

// The fields of the detail grid's table tax/稅B.
QList<dbf::FieldDef> detailFields();

// The lines of one view for a person and year, ordered by month (months 01 to 12 completed
// with empty lines where the view does so).
dbf::RowSet detailLines(DetailView view, const Ledgers& ledgers, const Switches& switches, const QString& year,
                        const QString& staffNo);

// One edited line of a view.
struct DetailEdit {
    QString month, item, format; // as the line shows them
    bool tax = false;            // the 稅 cell, else the 所得額 cell
    Decimal value;
};
// Writes an edited amount into its ledger row (adding the row where the view allows, removing
// a row left empty). Returns false when the cell is to be reset to 0 (a line that has no
// source to take the value).
bool writeBack(DetailView view, const Ledgers& ledgers, const Switches& switches, const QString& year,
               const QString& staffNo, const DetailEdit& edit);

// A typed item name on a non-fixed line: a payable catalogue item of that name is added
// when there is none.
void ensureCatalogueItem(dbf::Table& a3, const QString& name);
// A chosen format on a non-fixed line: the line's row and the catalogue item take it.
void setLineFormat(const Ledgers& ledgers, const QString& year, const QString& staffNo, const QString& month,
                   const QString& item, const QString& format);

// The person list of a staff group: no, 姓名 and the totals of the year's record in the
// shown format, by name.
dbf::RowSet groupPersons(const dbf::Table& staff, const std::function<bool(const dbf::Table&, int)>& inGroup,
                         const dbf::Table& d2, const QString& year, const QString& format);
// Everybody with a record of the year and format whose payment is above zero, by name.
dbf::RowSet recordPersons(const dbf::Table& staff, const dbf::Table& d2, const QString& year, const QString& format);
QList<dbf::FieldDef> personFields(bool withFormat = false);

// A total typed into a person grid: stored into the record (added when missing); a record
// whose payment and tax are then zero is removed.
void setTypedTotal(dbf::Table& d2, const QString& year, const QString& staffNo, const QString& format, bool tax,
                   const Decimal& value);
// Removes the records of every year whose payment plus tax is zero.
void sweepZeroRecords(dbf::Table& d2);
// Whether the year has records.
bool hasRecords(const dbf::Table& d2, const QString& year);

} // namespace lorq::annual
