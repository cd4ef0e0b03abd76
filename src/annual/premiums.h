#pragma once
#include "platform/dbf/query.h"
#include <QString>
#include <array>
#include <optional>

namespace lorq::dbf {
class Table;
}

// The annual premium summary dbf/d1: each person's own share of the insurance and health
// premiums of a year, and the health premium divided between the person and the dependants.
namespace lorq::annual {

// The year's premium rows of everybody (sql/保): no, 保自, 健自, 月 ("01".."12", 差, 補).
dbf::RowSet premiumMonths(const QString& year);
// Builds and writes sql/保.
dbf::RowSet writePremiumMonths(const QString& year);

struct SplitInput {
    Decimal heads;          // d1.口
    Decimal health;         // d1.健
    QString insuranceCode;  // b1.保險
    Decimal ratio;          // b1.保比
    Decimal cap;            // a1.健_上
};
// The amounts of the slots 健1..健5 that the split writes (an unwritten slot keeps its value).
// A case that would need a slot beyond the fifth puts those amounts into the fifth, so that
// the slots still add up to the health premium.
using Split = std::array<std::optional<qint64>, 5>;
Split splitHealth(const SplitInput& in);

// Applies the split to a d1 row, with the person's staff record and the unit's cap.
void applySplit(dbf::Table& d1, int row, const dbf::RowSet& staff, const Decimal& cap);

// The button 統計本年保費 after its confirmation: one d1 row per staff record for the year.
// `d1` must be open exclusively. Returns the rows written.
int summarizeYear(dbf::Table& d1, const QString& year);
// The button 清除本年保費 after its confirmation.
void clearPremiumYear(dbf::Table& d1, const QString& year);

// The edit buffer of the loaded person: months 1..12 of insurance (a) and health (b), the
// promotion difference and the pay-adjustment difference.
struct PremiumBuffer {
    QString no;
    std::array<Decimal, 12> a{}, b{};
    Decimal promotion, adjustment;
    Decimal insuranceTotal() const;
    Decimal healthTotal() const;
};
// Writes the buffer as the one-row table sql/保c (no, a1..a12, a, ab, aa, b1..b12, bb).
void writeBuffer(const PremiumBuffer& buffer);
// The buffer of a person from the premium month table.
PremiumBuffer loadBuffer(const dbf::RowSet& months, const QString& staffNo);

// 存: a month box of the loaded person changed (month 1..12). Writes b4, sql/保 and the
// person's d1 row of the year.
void storeMonth(dbf::Table& d1, dbf::Table& b4, const QString& year, const PremiumBuffer& buffer, int month);
// 計算: the person's d1 row after an edit of 保 or a split slot: 健 is the sum of the slots.
// Returns 保 + 健, the person's amount in the person list.
Decimal recomputeHealth(dbf::Table& d1, int row);

// The d1 row of (year, person), or -1.
int findPremiumRow(const dbf::Table& d1, const QString& year, const QString& staffNo);

} // namespace lorq::annual
