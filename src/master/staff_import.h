#pragma once
#include "platform/core/decimal.h"
#include "platform/dbf/value.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace lorq::dbf {
class Table;
} // namespace lorq::dbf

namespace lorq::master::staff_import {

// The staff conversion from another payroll system: a Big5 CSV file of 28 columns (A to AB)
// per person is read into the staging table z, where the clerk may correct cells, and the
// passes turn the staging rows into staff records.

constexpr int kColumns = 28;

// The staging table sql/z: one field per column, A to AB, in column order.
QList<dbf::FieldDef> stagingFields();
// The grid's column captions, in the same order.
QStringList gridHeaders();
// The installation's staging table.
QString stagingPath();

// The conversion settings of the screen.
struct Settings {
    QString accountPrefix;  // "帳號修正：": put before every salary account
    int accountLength = 0;  // its "長度：": digits of the salary account; 0 leaves it as it is
    QString savingsPrefix;  // "優惠修正："
    int savingsLength = 0;  // its "長度："
    Decimal healthPersons;  // "健保：": added to column F
    int dependants = 0;     // "扶養：": added to column M
};

// "讀入轉換檔": appends every line of the file after its header to the open staging table,
// columns by position. All or nothing: a line that is not Big5, or a number column that
// holds no number or one too large for its field, throws lorq::Error naming the line (and
// the column), and no row is appended. An empty path (no file picked) reads nothing.
// Returns the number of rows now in the table.
int readFile(dbf::Table& staging, const QString& path);

// Called with the number (from 1) of the staging row being worked on.
using Progress = std::function<void(int row)>;

// The three passes and what their buttons say: the question asked first (Cancel changes
// nothing) and the closing message.
enum class Pass { First, Second, Third };
QString passQuestion(Pass pass);
QString passDoneMessage(Pass pass);

// The passes' work, without a question or a message: the screen asks and tells. Each
// opens the tables it needs and closes them when it ends. A table that cannot be opened,
// or a value that a field refuses, throws lorq::Error before anything is written.
void firstPass(dbf::Table& staging, const Settings& settings, const Progress& progress = {});   // "一次"
void secondPass(dbf::Table& staging, const Settings& settings, const Progress& progress = {});  // "二次"
void thirdPass(dbf::Table& staging, const Progress& progress = {});                             // "抵扣額"

// "確認執行": a non-empty bank name goes into 行庫 (salaryBank) or 優行 (savingsBank) of every
// staff record with that account and empties it on the others; an empty name changes nothing.
void fillBankNames(QStringView salaryBank, QStringView savingsBank);

} // namespace lorq::master::staff_import
