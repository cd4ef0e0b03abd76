#pragma once
#include "bonus/withholding.h"
#include "platform/core/decimal.h"
#include "platform/dbf/query.h"
#include <QDate>
#include <QString>

namespace lorq::dbf {
class Table;
}

// The retirees' year-end consolation payment: one ledger row c8 per year and retiree of pay
// class A or B, the base pay of the retiree's grade times the pension ratio of his years of
// service, the unit's multiplier and the months of the year, less for a concurrent pension.
namespace lorq::bonus {

struct ConsolationSettings {
    Decimal multiple; // 問_倍
    bool taxable = false; // 問_稅
    Decimal taxRate, taxFloor;
    static ConsolationSettings read(const dbf::Table& a1);
};

// (75 + old + new - 15) / 100, at most 0.95 and with no floor.
Decimal pensionRatio(const Decimal& oldYears, const Decimal& newYears);

struct Consolation {
    Decimal amount;  // 金額
    Decimal taxable; // 應稅
    Decimal tax;     // 稅
};
// The amount of `months` months; the taxable part and tax only when the payment is taxable
// (otherwise `current` keeps them).
Consolation consolationAmount(const Decimal& base, const Decimal& oldYears, const Decimal& newYears,
                              const Decimal& concurrent, const Decimal& months, const Decimal& taxFree,
                              const ConsolationSettings& s, const Consolation& current = {});
// The taxable part and tax of an amount (a typed amount).
Consolation consolationTax(const Decimal& amount, const Decimal& taxFree, const ConsolationSettings& s,
                           const Consolation& current = {});

// The new-system years typed for a retiree with `oldYears`: at most 35 years in all, never
// below 0.
Decimal limitedNewYears(const Decimal& typed, const Decimal& oldYears);

class ConsolationWork {
public:
    struct Tables {
        dbf::Table* a1 = nullptr;
        dbf::Table* a2 = nullptr;
        dbf::Table* b1 = nullptr;
        dbf::Table* c8 = nullptr;   // held exclusively
        dbf::Table* list = nullptr; // 問, held exclusively
    };
    explicit ConsolationWork(const Tables& t);

    static dbf::Table openLedger();
    static QList<dbf::FieldDef> listFields();

    void setYear(const QString& year) { m_year = year; }
    const QString& year() const { return m_year; }
    bool yearHasRows() const;
    int findRow(const QString& no) const;

    // The retirees of class A or B in name order (those retired in `retiredIn`, an ROC year,
    // when given), with the months and amounts of the year's rows.
    void list(int retiredIn = 0);
    // The ROC years of the retirement dates on record, each once, ascending.
    QStringList retirementYears() const;

    // Every retiree with years of service, afresh for twelve months.
    void computeAll();
    void clearYear();

    // Grid edits of the list row `k`; each writes the staff record at once.
    void editRetired(int k, const QDate& date);
    void editOldYears(int k, const Decimal& years);
    void editNewYears(int k, const Decimal& years);
    void editConcurrent(int k, const Decimal& ratio);
    void editMonths(int k, const Decimal& months);
    void editAmount(int k, const Decimal& amount);

    // The data of the register (and the notices): the year's rows with an amount, joined with
    // the staff record and the grade's pay standard.
    dbf::RowSet registerRows() const;
    // The merge data of the e-mailed notices: staff with an address.
    dbf::RowSet mailRows() const;
    WithholdingCounts withholding() const;

private:
    int staffRow(const QString& no) const;
    Decimal baseOf(int staff) const;
    void fill(int ledgerRow, int staff);
    void recomputeIfMonths(int k);
    void refreshListRow(int k);

    Tables t;
    QString m_year;
};

} // namespace lorq::bonus
