#pragma once
#include "payroll/amount_import.h"
#include "payroll/nonfixed_items.h"
#include <QHash>
#include <QList>
#include <QString>

namespace lorq::dbf {
class Table;
} // namespace lorq::dbf

// The work of the non-fixed payable screen on one item of one month: the person list and
// its amounts, the edits of the person grid, the default load, the deletion of the listed
// rows, the check of the stored rows, the copy to another month and the file import. The
// same work serves the employer-burden items (item class 3).
namespace lorq::payroll {

struct PayablePerson {
    QString no;
    QString name;
    int64_t amount = 0;
    int64_t tax = 0;
    int64_t premium = 0;
    int64_t taxable = 0;
    bool marked = false; // the print mark
};

// A staff member to list: staff number and name.
struct StaffEntry {
    QString no;
    QString name;
};

class PayableWork {
public:
    // The insured-here list starts empty. The tables are the screen's (not owned): a1 and a8 read, a3 and b3 written, b1 read
    // for the staff names, the supplementary-premium exemption and the tax-free share.
    PayableWork(const dbf::Table& a1, dbf::Table& a3, const dbf::Table& a8, const dbf::Table& b1, dbf::Table& b3,
                const dbf::Table& b4, ItemClass itemClass = ItemClass::Payable);

    ItemClass itemClass() const { return m_class; }

    // The data month: the trimmed year followed by the month. With a month of ROC 102 or
    // later the insured-here list of the month is built; choosing a year empties it.
    void chooseYear();
    void chooseMonth(const QString& year, const QString& month);
    QString monthKey() const { return m_key; }
    void emptyInsuredHere();
    const InsuredHere& insuredHere() const { return m_insured; }

    // The item: typed names the catalogue lacks are added (format 50, taxable). Choosing
    // reads the format (an empty one is stored as 50) and its rate.
    bool addItem(const QString& name);
    void chooseItem(const QString& name);
    bool hasItem() const { return !m_item.name.isEmpty(); }
    const CatalogueItem& item() const { return m_item; }
    void setFormat(const QString& format); // stored at once; the rate follows
    void setTaxable(bool taxable);          // stored at once
    // The rate of the amount edits and default loads, until an item or format is chosen.
    void setRate(const Decimal& rate) { m_rate = rate; }
    Decimal rate() const { return m_rate; }
    void clearItem();
    // Removes a name from the catalogue unless a row of any class bears it; a removal
    // clears the item and empties the insured-here list, as the screen opens afresh.
    RemoveResult removeItem(const QString& name);

    // The listed persons (in name order) with the amount, tax and premium of their rows.
    void listPersons(QList<StaffEntry> staff);
    const QList<PayablePerson>& persons() const { return m_persons; }
    int64_t total() const;
    void setMarked(int person, bool marked) { m_persons[person].marked = marked; }

    // The person grid.
    void typeAmount(int person, int64_t amount);
    void typeTax(int person, int64_t tax);         // only an existing row takes it
    void typePremium(int person, int64_t premium); // only an existing row takes it
    void clickName(int person, int64_t defaultAmount);

    void loadDefault(int64_t amount);
    void deleteListed();
    // The persons with a row of the month, item and class whose amount is not 0.
    void checkExisting();
    // Whether the list was made for the chosen item, so that it may be copied: choosing
    // another item empties the list and leaves nothing to copy.
    bool canCopy() const { return hasItem() && m_listItem == m_item.name; }
    // Replaces the item's rows of the target month by the listed amounts, taxable parts and
    // taxes under the item's format; the premium is 0 and nothing is recomputed. False, and
    // nothing written, when the list may not be copied.
    bool copyTo(const QString& targetKey);

    struct ImportOptions {
        bool matchById = false;     // the import's ID box
        bool applyTaxFreeShare = false; // the register's ID box
        bool taxFromFile = false;   // "讀 or 不計所稅"
    };
    // The CSV import (name, amount, tax, ID), then the check of the stored rows.
    AmountImportResult importFile(const QString& path, const ImportOptions& options);

    // The exit sweep of the screen: rows without amount, person or item, catalogue rows
    // without a name.
    static void sweep(dbf::Table& b3, dbf::Table& a3);

private:
    struct StaffFacts {
        QString name;
        Decimal 免二;
        Decimal 免稅比;
    };
    RowKey key(const QString& no) const;
    void premium(int row, const QString& no);
    // Writes an amount of the item into a row with its taxable part, tax and premium.
    RowTax storeAmount(int row, const QString& no, int64_t amount, TaxRule rule);
    void reload();

    dbf::Table& m_a3;
    const dbf::Table& m_a8;
    dbf::Table& m_b3;
    const dbf::Table& m_b4;
    ItemClass m_class;
    NonFixedRates m_rates;
    QList<StaffMatchKey> m_matchKeys; // every staff record in stored order, for the import
    QHash<QString, StaffFacts> m_staff;
    InsuredHere m_insured;
    QString m_key;
    CatalogueItem m_item;
    Decimal m_rate;
    QList<PayablePerson> m_persons;
    QString m_listItem; // the item the list was made for
};

} // namespace lorq::payroll
