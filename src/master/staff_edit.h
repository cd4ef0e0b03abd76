#pragma once
#include "platform/dbf/value.h"
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace lorq::dbf {
class RowSet;
class Table;
} // namespace lorq::dbf

// The staff record as the staff screen edits it: finding a person, the save with its rules,
// the delete, the browse orders and the export. The screen is a thin layer over these.
namespace lorq::master::staff {

// The b1 fields that the staff screen shows and writes, in table order. 警, 福, 退_舊,
// 退_新, 退_比 and 免稅比 are kept as they are stored, and the staff number is issued.
const QStringList& screenFields();
// The caption of a field's box, for messages.
QString fieldCaption(QStringView field);

// One person as the screen holds it: a value per screen field (text as typed, numbers as
// decimals, dates), and the insured-amount override.
struct StaffForm {
    QHash<QString, dbf::Value> values;
    bool fixedInsured = false; // the override box "保費設定"
    int64_t insured = 0;       // b2.保額
    int64_t health = 0;        // b2.健額

    QString text(const QString& field) const;   // trimmed
    Decimal number(const QString& field) const; // 0 when not set
    QDate date(const QString& field) const;
    void set(const QString& field, const dbf::Value& v) { values.insert(field, v); }
};

// A stored person: every screen field (texts trimmed of their padding) and the override
// row of b2, if any.
StaffForm readForm(const dbf::Table& b1, int row, const dbf::Table& b2);
// The person's b2 row (the first, trimmed numbers equal), -1 when none.
int overrideRow(const dbf::Table& b2, QStringView no);

// The values the save writes into b1, the rules of the save applied: the ID numbers in upper
// case; the address in full-width upper case; the insurance code 無 empty; a category empty
// when it is 無 or its key is empty; the insurance code empty when the base-pay category is
// 軍; the ID kind "0" when empty.
QList<std::pair<QString, dbf::Value>> storedValues(const StaffForm& form);

struct SaveTables {
    dbf::Table& b1;
    dbf::Table& b2; // held exclusively: the old override row is packed away
    dbf::Table& a4;
};
struct Saved {
    QString no;
    int row = -1;
    bool created = false;    // a new person, with a newly issued number
    bool gradeAdded = false; // the grade was new to a4
};
// The save: nothing when the name is empty. The person of the current number is rewritten;
// without one (or when no row has it) a row is appended under the next staff number. The
// override row is replaced. Every value is checked first: a text outside the Big5 code page
// or longer than its field, or a number that its field cannot hold, throws lorq::Error,
// naming the box, before anything is written or a number issued.
std::optional<Saved> save(const SaveTables& tables, const StaffForm& form, QStringView currentNo);

// Finding a person among the visible rows; -1 when nobody matches.
int findByNumber(const dbf::Table& b1, QStringView no); // trimmed numbers equal
int findByName(const dbf::Table& b1, QStringView name); // trimmed names equal
int findById(const dbf::Table& b1, QStringView id);     // trimmed ID numbers equal
// The staff-number box as it is left: the numeric value of its leading digits, in five
// digits with leading zeros ("12" reads 00012).
QString paddedNumber(QStringView typed);

// A person in a list of names, with the staff number that the list keeps hidden.
struct NamedPerson {
    QString name;
    QString no;
};
// Ordered by name (the bytes of the Big5 form).
QList<NamedPerson> namesBeginning(const dbf::Table& b1, QStringView first);
QList<NamedPerson> staffWhere(const dbf::Table& b1, const QString& field, QStringView value); // trimmed, exact
// The distinct names stored in a field (the banks), highest first.
QStringList distinctDescending(const dbf::Table& b1, const QString& field);

// The browse orders of the screen.
enum class BrowseOrder { Stored, ByName, ByClassThenName };
QList<int> browseRows(const dbf::Table& b1, BrowseOrder order);
enum class Move { First, Previous, Next, Last };
// The row a move goes to from `currentRow`: next at the last and previous at the first stay;
// without a current person (or one outside the order) first and next go to the first,
// last and previous to the last. -1 when the order is empty.
int moveTo(const QList<int>& order, int currentRow, Move move);

// Deleting a person: the row is removed (delete and pack; b1 held exclusively). Rows of
// other tables that carry the number stay as history.
QString deleteQuestion(QStringView name);
void removePerson(dbf::Table& b1, int row);

// The rows of the export of b1: every field, in the given row order. A remark longer than a
// workbook cell holds (255 bytes of Big5) is cut at a character boundary.
constexpr int kExportTextBytes = 255;
dbf::RowSet exportRows(const dbf::Table& b1, const QList<int>& rows);
QString exportFile(); // 基本資料.xls in the installation root
QString exportedMessage(const QString& path);

} // namespace lorq::master::staff
