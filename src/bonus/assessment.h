#pragma once
#include "platform/core/decimal.h"
#include "platform/dbf/query.h"
#include <QDate>
#include <QHash>
#include <QString>
#include <array>
#include <optional>

namespace lorq::dbf {
class Table;
}

// The performance-assessment award and promotion difference of one person and payment
// month: the ledger row c6, filled from the grade before (考前) and after (考後) the
// assessment, the pay standards a2, the staff record b1, the insured-amount override b2 and
// the unit record's settings. Everything is whole dollars on exact decimals.
namespace lorq::bonus {

// How the bonus is taken to whole dollars: the screen's "五入" or "取整".
enum class Rounding { Round, Truncate };

// The settings of the unit record that the award reads.
struct AwardSettings {
    // Counted items, in this order: base pay, professional, supervisory, regional, technical,
    // danger allowance.
    static constexpr int kItems = 6;
    std::array<Decimal, kItems> ratio{};
    std::array<bool, kItems> taxable{};
    bool bonus = false;      // 考_獎
    bool difference = false; // 考_額
    bool sameMonths = false; // 考_扣
    bool split = false;      // 上: previous-standard parts kept apart
    bool employer = false;   // 政: employer shares kept
    bool mutualAid = false, policeAid = false, pension = false;
    Decimal aidRate, policeRate, pensionMultiple, pensionRate, pensionOwn;
    std::array<Decimal, 3> regionalAmount{}, regionalCap{};
    Decimal civilRate, civilRateYear, civilRateA, civilRateF, civilRateL, civilOwn, civilUnit;
    Decimal taxRate, taxFloor;

    static AwardSettings read(const dbf::Table& a1);
};

// One c6 row in memory: the two grade keys and every number by field name.
struct Award {
    QString before; // 考前
    QString after;  // 考後
    QHash<QString, Decimal> n;

    Decimal get(const QString& field) const { return n.value(field); }
    Decimal& operator[](const QString& field) { return n[field]; }

    static Award load(const dbf::Table& c6, int row);
    // Writes every number and both grades back at once (all or nothing).
    void store(dbf::Table& c6, int row) const;
};

// The look-up tables of a computation.
struct AwardSources {
    const dbf::RowSet* a2 = nullptr;
    const dbf::RowSet* b2 = nullptr;
};

// The staff record of the person (nullopt: none).
using StaffRef = std::optional<dbf::RowSet::Ref>;

// Computes a row: both sides from the grades, the settings' switches, the withheld months
// from 月, then the totals. `today` is the date the regional allowance's seniority runs to.
void computeAward(Award& row, const StaffRef& staff, const AwardSettings& s, const AwardSources& src,
                  Rounding rounding, const QDate& today);
// Totals a row from the amounts it holds: the weighted totals, the bonus and its tax, the
// difference and what is withheld from it. `deduction` is the staff record's 抵扣.
void totalAward(Award& row, const AwardSettings& s, const Decimal& deduction, Rounding rounding);
// The staff record's 抵扣 (0 without a staff record).
Decimal deductionOf(const StaffRef& staff);

// The seniority rate of the regional allowance: 0.02 for every whole 365 days from the hire
// date to `today`, capped; 0 without a hire date.
Decimal seniorityRate(const QDate& hired, const QDate& today, const Decimal& cap);

} // namespace lorq::bonus
