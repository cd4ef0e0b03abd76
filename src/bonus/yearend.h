#pragma once
#include "platform/core/decimal.h"
#include "platform/dbf/query.h"
#include <QHash>
#include <QSet>
#include <QString>
#include <array>
#include <optional>

namespace lorq::dbf {
class Table;
}

// The year-end work bonus: one ledger row c4 per income year and person, a multiple of the
// month's base pay, professional and supervisory allowance of the pay standard, prorated by
// the months of service, with its taxable part, a flat-rate tax and the supplementary premium.
namespace lorq::bonus {

struct YearEndSettings {
    // Items in this order: base pay, professional, supervisory allowance.
    std::array<bool, 3> counted{};
    std::array<Decimal, 3> ratio{};
    std::array<bool, 3> taxable{};
    Decimal multiple;  // 年_倍
    bool split = false; // 上
    Decimal taxRate, taxFloor, premiumFloor, premiumRate;

    static YearEndSettings read(const dbf::Table& a1);
};

// The numbers of one ledger row by field name.
struct YearEndRow {
    QHash<QString, Decimal> n;
    QString no; // the row's staff number
    Decimal get(const QString& f) const { return n.value(f); }
    Decimal& operator[](const QString& f) { return n[f]; }
    static YearEndRow load(const dbf::Table& c4, int row);
    void store(dbf::Table& c4, int row) const; // all numbers at once
};

// The staff numbers health-insured at the unit in the payment month (the list xx1). An
// empty list means the unit's fixed pay of the month is unknown: premiums are left as stored.
struct InsuredHere {
    QSet<QString> staff;
    QString monthKey; // the fixed-pay month the list was taken from
    bool isEmpty() const { return staff.isEmpty(); }
};
// From the fixed-pay rows of the income year and payment month with a health insured amount;
// without any, from the latest month (by its number, above 10100) that has fixed-pay rows.
InsuredHere insuredHere(const dbf::RowSet& b4, const QString& year, const QString& month);
// The same, also written as sql/xx1 (no, 健額).
InsuredHere buildInsuredHere(const dbf::Table& b4, const QString& year, const QString& month);

using StaffRef = std::optional<dbf::RowSet::Ref>;

// The standard parts of a person: each counted item the person has a key for is looked up
// (月, 專, 主 and, with the split, their previous-standard parts); the others keep what the
// row holds.
void yearEndParts(YearEndRow& row, const StaffRef& staff, const YearEndSettings& s, const dbf::RowSet& a2);
// The bonus step: with `ratios`, every current part (looked up or kept) takes its item's share
// again; then 金額, 金上, 應稅 and 稅, then the premium step. Parts typed by the clerk go in
// without the ratios.
void yearEndBonus(YearEndRow& row, const StaffRef& staff, const YearEndSettings& s, bool ratios,
                  const InsuredHere& insured);
// The premium step: 補保 from 應稅 (left as stored while the insured-here list is empty).
void yearEndPremium(YearEndRow& row, const StaffRef& staff, const YearEndSettings& s, const InsuredHere& insured);

} // namespace lorq::bonus
