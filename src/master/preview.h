#pragma once
#include "master/standards.h"
#include "platform/core/decimal.h"
#include <QDate>
#include <QString>
#include <cstdint>

namespace lorq::dbf {
class Table;
}

// The staff pay preview: what a person's monthly fixed pay items and insured amounts come
// to under this year's pay standard, from the staff record as it stands on the staff
// screen. It follows the monthly computation's lookups, with these differences: only this
// year's amounts (no previous-standard part); seniority counted in whole 365-day periods
// up to today, with no proration of the anniversary month and no raising of the regional
// allowance to the level-1 amount; the insured amounts computed whenever an insurance code
// is set, whatever the number of health-insurance heads; an override shown only while the
// clerk has it ticked. It writes nothing.
namespace lorq::master::preview {

// The boxes of the staff screen that enter the preview, as they stand.
struct Inputs {
    QString name;
    QString baseCategory, baseGrade; // 區月, 月支
    Decimal baseRatio = 1;           // 月支比
    QString professionalCategory, professionalKey; // 區專, 專業
    Decimal professionalRatio = 1;                 // 專業比
    QString supervisoryCategory, supervisoryPost;  // 區主, 主管
    Decimal supervisoryRatio = 1;                  // 主管比
    QDate joined;                                  // 日
    int regionalLevel = 0;                         // 地加級別
    bool noRegional = false;                       // 地 ("無地加")
    QString technicalPost, dangerPost;             // 技術, 警勤
    QString insuranceCode;                         // 保險
    // The override box "保費設定" and the two amounts it holds while ticked.
    bool fixedInsured = false;
    int64_t insured = 0;
    int64_t health = 0;
};

// What the preview reads of the unit record, and the labour-insurance ceiling of the release.
struct Rates {
    Decimal regional1, regional2, regional3; // 地, 地2, 地3
    Decimal cap1, cap2, cap3;                // 地上, 地上2, 地上3
    Decimal healthShare;                     // 健_比率
    int64_t labourMaxInsured = 0;
    // The unit record's first row.
    static Rates fromUnitRecord(const dbf::Table& a1, int64_t labourMaxInsured);
};

struct Amounts {
    int64_t basePay = 0;
    int64_t professional = 0;
    int64_t supervisory = 0;
    int64_t regional = 0;
    int64_t technical = 0;
    int64_t danger = 0;
    int64_t insured = 0; // of the person's insurance scheme
    int64_t health = 0;  // health-insurance insured amount
    bool operator==(const Amounts&) const = default;
};

// The preview (計算). An empty name gives every amount 0, but for the two insured amounts
// of a ticked override, which the preview never changes.
Amounts compute(const Inputs& in, const Rates& rates, const PayStandards& standards, const QDate& today);

// Whole 365-day periods from the date of joining to today; 0 before the first, and for a
// date after today.
int64_t seniorityPeriods(const QDate& joined, const QDate& today);

// The ceiling of the voluntary extra pension contribution of a new-scheme member: the
// insured amount times the multiple 撫_倍 and the rate 撫_比, rounded, times the employee
// share 撫_自, rounded again.
int64_t extraContributionLimit(int64_t insured, const Decimal& multiple, const Decimal& rate, const Decimal& share);
QString extraContributionMessage(int64_t limit);

} // namespace lorq::master::preview
