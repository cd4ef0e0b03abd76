#pragma once
#include "platform/core/decimal.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace lorq::dbf {
class RowSet;
class Table;
} // namespace lorq::dbf

namespace lorq::master::codes {

// The vocabularies of the staff record: grade texts (a4), postal rows with remembered
// snippets (a5), titles (a6) and units (a7) with their report order inx, income formats and
// business categories (a8). Names compare by their trimmed text, exactly, unless a rule
// says otherwise. Writers take the open table; readers take its loaded rows.

// Grades (a4.職等): appends the text when no row holds it; an empty grade counts as a
// text. Returns true when a row was appended.
bool addGrade(dbf::Table& a4, QStringView grade);

// The two ordered lists.
enum class OrderList {
    Titles, // a6.職稱
    Units,  // a7.單位
};
QString nameField(OrderList list);

// Appends a non-empty name that no row holds, its inx the new row's record number in two
// digits ("12"; the next login pads it to three). Returns true when a row was appended.
bool addEntry(dbf::Table& table, OrderList list, QStringView name);
// The names in report order: ascending text order of inx, stored order among equals.
QStringList orderedEntries(const dbf::RowSet& rows, OrderList list);
// Writes the order shown back: the row of the entry at position i (from 1) gets inx i in
// three digits.
void renumber(dbf::Table& table, OrderList list, const QStringList& shown);
// Whether some staff record uses the entry: a unit when some b1.單位 equals it, a title
// when some b1.職稱 begins with it.
bool inUse(OrderList list, const dbf::RowSet& staff, QStringView name);
// The delete question for an entry.
QString deleteQuestion(QStringView name);
// The right click on an entry: nothing when it is in use; otherwise asks the delete
// question (OK / Cancel) and on OK removes the rows of that name and packs the table
// (which needs it exclusively). Returns true when rows were removed.
bool deleteEntry(dbf::Table& table, OrderList list, const dbf::RowSet& staff, QStringView name);

// Postal table (a5: 標 county + township, 號 postal code, 地址 snippet, 門牌 street).
// The counties: the distinct first three characters of 標, ordered by the first digit of 號.
QStringList counties(const dbf::RowSet& a5);
struct CountyPick {
    QString postalCode;     // of the row whose 標 is the county alone; empty when none
    QStringList townships;  // 標 of every row beginning with the county, the county removed
};
CountyPick pickCounty(const dbf::RowSet& a5, QStringView county);
// The postal code of county + township; empty when no row has it.
QString townshipCode(const dbf::RowSet& a5, QStringView county, QStringView township);
// Leaving the township box with a postal code shown: the row of that code gets 標 =
// county + township. Nothing changes when a row already has that 標 (the township was
// picked, not typed over; several townships may share one code) or the township is empty.
// Returns true when a row was renamed.
bool renameTownship(dbf::Table& a5, QStringView postalCode, QStringView county, QStringView township);
// The remembered streets (non-empty 門牌) and the address snippets (non-empty 地址), in
// stored order.
QStringList streets(const dbf::RowSet& a5);
QStringList snippets(const dbf::RowSet& a5);
enum class Remembered { Already, Stored, NoRoom };
// Keeps a street in the first row whose 門牌 is empty, unless some row holds it already.
Remembered rememberStreet(dbf::Table& a5, QStringView street);
// Empties the 門牌 that holds the street.
void forgetStreet(dbf::Table& a5, QStringView street);

// Income formats (a8 kind "1") and business categories (kind "2").
struct CodeEntry {
    QString code; // 代
    QString name; // 別
    Decimal rate; // 比
};
QList<CodeEntry> incomeFormats(const dbf::RowSet& a8);      // ordered by code
QList<CodeEntry> businessCategories(const dbf::RowSet& a8); // ordered by code
// The withholding rate of an income format; nullopt when a8 has no such format.
std::optional<Decimal> formatRate(const dbf::RowSet& a8, QStringView format);

} // namespace lorq::master::codes
