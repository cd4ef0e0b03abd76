#pragma once
#include "platform/core/decimal.h"
#include <QList>
#include <functional>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace lorq::dbf {
class Table;
} // namespace lorq::dbf

// The non-fixed item rows b3 (one row per month key, staff number, item and item class:
// amount, taxable part, tax, income format, supplementary premium) and the item catalogue
// a3 (item names per class with their income format and taxable flag); the withholding
// rates of the income formats in a8; the tax and the supplementary premium of a row.
namespace lorq::payroll {

enum class ItemClass { Payable = 1, Deduction = 2, EmployerBurden = 3 };

// The income format that readers take for a row whose format is empty, and that new
// payable and employer-burden items get.
inline const QString kSalaryFormat = QStringLiteral("50");

// ---- Income formats (a8) ----------------------------------------------------------------

struct IncomeFormat {
    QString code; // 代, trimmed
    QString name; // 別, trimmed
    Decimal rate; // 比
};

// The income formats offered for an item: the rows whose inx is "1", in code order.
QList<IncomeFormat> incomeFormats(const dbf::Table& a8);
// The withholding rate of a format: 比 of the first row in stored order whose trimmed code
// equals the trimmed format (any inx); 0 when no row has it.
Decimal formatRate(const dbf::Table& a8, QStringView format);

// ---- Row tax -----------------------------------------------------------------------------

// The unit record's values that the tax and premium of a non-fixed row read.
struct NonFixedRates {
    Decimal 稅_下;   // withholding floor
    Decimal 稅_比;   // flat withholding rate
    Decimal 保下;    // premium floor of salary (format 50)
    Decimal 保下9;   // premium floor of formats 9A and 9B
    Decimal 補保_比; // supplementary premium rate

    // The first visible row of an open a1; lorq::Error when it has no row or lacks a field.
    static NonFixedRates fromTable(const dbf::Table& a1);
};

// Which operation writes the row: the rule of its tax follows from it.
enum class TaxRule {
    AmountEdit,  // an amount typed in the person grid
    DefaultLoad, // the default amount loaded for every listed person
    NameToggle,  // a click on a person's name
    FileImport,  // the CSV import of amounts
};

struct RowTaxInput {
    TaxRule rule = TaxRule::AmountEdit;
    int64_t amount = 0;  // the row's 金額
    QString format;      // the item's format (stored into the row except by the name toggle)
    bool taxable = true; // the item's taxable flag
    Decimal rate;        // the rate in use (the format's, or the one the clerk typed)
    int64_t previousTaxable = 0; // the row's 應稅 before: kept by a name toggle on an untaxable item
    // File import only: the person's b1.免稅比, applied when set.
    std::optional<Decimal> taxFreeShare;
    // File import only: the tax column of the person's last line, taken in place of the
    // computed tax when set.
    std::optional<int64_t> fileTax;
};

struct RowTax {
    int64_t taxable = 0; // 應稅
    int64_t tax = 0;     // 稅
};

RowTax rowTax(const RowTaxInput& in, const NonFixedRates& rates);

// ---- Supplementary premium ----------------------------------------------------------------

// The persons health-insured at the unit in the pay month (the scratch table sql/xx1:
// no, 健額). An empty list means no premium is computed: rows keep what they had.
class InsuredHere {
public:
    InsuredHere() = default;
    explicit InsuredHere(QSet<QString> numbers) : m_numbers(std::move(numbers)) {}
    // The rows of sql/xx1 under the installation root (empty when the table is missing).
    static InsuredHere load();
    bool isEmpty() const { return m_numbers.isEmpty(); }
    bool contains(QStringView no) const { return m_numbers.contains(no.trimmed().toString()); }
    int size() const { return int(m_numbers.size()); }

private:
    QSet<QString> m_numbers; // trimmed staff numbers
};

// Empties sql/xx1 (creating it when missing).
void clearInsuredHere();
// Rebuilds sql/xx1 for the chosen ROC year and month key from the fixed-pay rows b4 with
// 健額 above 0; when the month has none, from the latest month key of b4 from ROC 101 on.
// Before ROC 102 the list is emptied. Returns the list written.
InsuredHere rebuildInsuredHere(int rocYear, const QString& monthKey, const dbf::Table& b4);

struct PremiumInput {
    QString no;          // staff number
    QString format;      // the row's format
    int64_t taxable = 0; // the row's 應稅
    Decimal 免二;        // the person's b1.免二 (1: exempt)
};

// The row's new 補保, or nullopt (leave it as it was) when the list is empty.
std::optional<int64_t> rowPremium(const PremiumInput& in, const InsuredHere& list, const NonFixedRates& rates);

// ---- Rows (b3) ---------------------------------------------------------------------------

// The key of a row: month key and item name compared trimmed and exactly, class by value,
// staff number exactly (trimmed).
struct RowKey {
    QString monthKey;
    QString no;
    QString item;
    ItemClass itemClass = ItemClass::Payable;
};

// The visible row of the key in an open b3, or nullopt.
std::optional<int> findRow(const dbf::Table& b3, const RowKey& key);
// The row of the key, appended with the four key values when missing; *appended tells which.
int findOrAppendRow(dbf::Table& b3, const RowKey& key, bool* appended = nullptr);
// Marks deleted every visible row of the month key (trimmed, exact), item and class; when
// `numbers` is given, only the rows of those staff numbers. Returns the count; the caller packs.
int deleteItemRows(dbf::Table& b3, const QString& monthKey, const QString& item, ItemClass cls,
                   const std::optional<QSet<QString>>& numbers = std::nullopt);
// Whether any row of any class and month bears the item name (trimmed, exact).
bool itemNameInUse(const dbf::Table& b3, QStringView name);
// Deletes and packs away every row whose amount is 0 or whose staff number or item name is
// empty. Returns the count removed. Needs b3 exclusively.
int sweepEmptyRows(dbf::Table& b3);

// ---- Rows joined for prints and exports ----------------------------------------------------

// One non-fixed row with its staff record, its unit and (when joined) its title: row numbers
// of b3, b1, a7 and a6 (-1 when the title is not joined).
struct JoinedRow {
    int b3 = -1, b1 = -1, a7 = -1, a6 = -1;
};
// The join that every print and export of the non-fixed items reads: each row that `keep`
// selects and whose amount is not 0, with every staff record of its staff number, the unit
// row whose trimmed name equals the staff record's unit and, when `a6` is given, the title row
// likewise. A row whose staff record, unit or title is missing is left out; namesakes and
// repeated code rows each give a row. In the stored order of b3.
QList<JoinedRow> joinedRows(const dbf::Table& b3, const dbf::Table& b1, const dbf::Table& a7, const dbf::Table* a6,
                            const std::function<bool(const dbf::Table& b3, int row)>& keep);

// ---- Catalogue (a3) ----------------------------------------------------------------------

struct CatalogueItem {
    QString name;
    ItemClass itemClass = ItemClass::Payable;
    QString format;      // 稅_類, trimmed
    bool taxable = true; // 稅 = 1
};

// The distinct non-empty names of a class, in name order (Big5 byte order).
QStringList catalogueNames(const dbf::Table& a3, ItemClass cls);
// The names of a class that contain the text, letter case ignored, in name order.
QStringList searchCatalogue(const dbf::Table& a3, ItemClass cls, QStringView text);
// The visible catalogue row of the name (trimmed, exact) and class, or nullopt.
std::optional<int> findCatalogueRow(const dbf::Table& a3, QStringView name, ItemClass cls);
// Adds a name that the class lacks: a payable or employer-burden item with format 50 and
// taxable flag 1, a deduction with its name and class only. Returns true when it was added.
bool addCatalogueName(dbf::Table& a3, const QString& name, ItemClass cls);
// The item as chosen on the payable screen: an empty format is stored as 50 first.
// lorq::Error when the catalogue lacks the name in that class.
CatalogueItem chooseCatalogueItem(dbf::Table& a3, QStringView name, ItemClass cls);
// Store the clerk's change of an item's format or taxable flag at once.
void setCatalogueFormat(dbf::Table& a3, QStringView name, ItemClass cls, const QString& format);
void setCatalogueTaxable(dbf::Table& a3, QStringView name, ItemClass cls, bool taxable);

enum class RemoveResult { Removed, InUse, Missing };
// Removes the name's catalogue row of the class (delete and pack) unless a b3 row of any
// class and month bears the name.
RemoveResult removeCatalogueName(dbf::Table& a3, const dbf::Table& b3, QStringView name, ItemClass cls);
// Deletes and packs away the catalogue rows with an empty name. Returns the count removed.
int sweepEmptyCatalogueNames(dbf::Table& a3);

} // namespace lorq::payroll
