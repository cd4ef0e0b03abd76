// The award and promotion difference of one ledger row: both sides from the grades, the
// switches of the unit record, the withheld months, the totals and the taxes.
#include "award_support.h"
#include <gtest/gtest.h>

namespace lorq::bonus::test {
namespace {

// Checks the award calculation on in-memory data, with no tables on disk. A test builds a ledger
// row with award(), a one-row staff set with staff() and a settings object, then runs computeAward
// through computed(), or totalAward directly when the item amounts are given by hand. computeAward
// fills amounts and withheld months and then the totals; totalAward works from amounts and months
// already in the row. Results are read back as whole numbers through v(). The date is fixed so
// that service periods counted from a hire date do not depend on the day of the run.
const QDate kToday(2025, 7, 1);

using CellList = QList<std::pair<const char*, QVariant>>;

// Starts from defaults and lets a cell in extra replace the default of the same name or add a
// further one. An extra field has to be among the names in the definitions below, since its index
// goes straight into the row.
dbf::RowSet staff(const CellList& extra = {}) {
    // A civil servant of category 公 with mutual aid and in the pension fund.
    QList<std::pair<const char*, QVariant>> cells{
        {"no", "00001"}, {"區月", "公"}, {"月支比", 1}, {"福", 0}, {"警", 0}, {"退", 0}, {"地", 0},
        {"地加級別", 0}, {"保比", 1},   {"抵扣", 0},    {"免稅比", 0}};
    for (const auto& c : extra) {
        bool replaced = false;
        // Replacing in place keeps one cell per default name, so staff({{"福", 1}}) yields 福 = 1
        // and not two competing cells.
        for (auto& have : cells)
            if (QByteArray(have.first) == c.first) {
                have.second = c.second;
                replaced = true;
            }
        if (!replaced) cells << c;
    }
    QList<dbf::FieldDef> defs;
    for (const char* f : {"no", "區月", "月支比", "福", "警", "退", "地", "地加級別", "日", "保險", "保比", "區專", "專業",
                          "專業比", "區主", "主管", "主管比", "技術", "警勤", "抵扣", "免稅比"})
        defs << (QByteArray(f) == "日" ? dbf::FieldDef::date(QStringLiteral("日")) : dbf::FieldDef::text(QString::fromUtf8(f), 40));
    // The definitions begin as text, apart from 日, and those that hold flags, ratios or amounts
    // are then swapped for numeric ones. The conversion below depends on this.
    for (dbf::FieldDef& d : defs)
        if (QStringList{"月支比", "福", "警", "退", "地", "地加級別", "保比", "專業比", "主管比", "抵扣", "免稅比"}.contains(d.name))
            d = dbf::FieldDef::number(d.name, 12, 4);
    dbf::RowSet out(defs);
    // Fields without a cell keep a default-constructed value, which is how a person without a hire
    // date or an insurance code is expressed.
    QList<dbf::Value> row(defs.size());
    for (const auto& [f, v] : cells) {
        const int i = out.fieldIndex(QString::fromUtf8(f));
        // The date test comes first because a date must not go through text. Numbers go through
        // their text form, so 0.5 becomes the decimal 0.5 and not a binary approximation.
        if (v.typeId() == QMetaType::QDate) row[i] = v.toDate();
        else if (defs[i].isNumber()) row[i] = Decimal::fromString(v.toString());
        else row[i] = v.toString();
    }
    out.append(row);
    return out;
}

// Sets just the two grades, the multiple and the months. Amounts that a test does not set stay as
// a new Award has them, and the expectations of 0 rely on that.
Award award(const char* before, const char* after, const char* multiple, const char* months) {
    Award a;
    a.before = QString::fromUtf8(before);
    a.after = QString::fromUtf8(after);
    a[QStringLiteral("倍")] = dec(multiple);
    a[QStringLiteral("月")] = dec(months);
    return a;
}

// Takes the row by value and returns the computed copy, so a caller can compute one starting row
// several times. Without b2 an empty override set is passed, which means no insured amount is
// overridden; that differs from a row that overrides it with 0. The row sets passed by pointer are
// locals that outlive the call.
Award computed(Award a, const dbf::RowSet& person, const AwardSettings& s, const dbf::RowSet* b2 = nullptr,
               Rounding r = Rounding::Round, const QDate& today = kToday) {
    const dbf::RowSet a2 = standards();
    const dbf::RowSet noOverride = rowSet({"no", "保額"}, {});
    computeAward(a, dbf::RowSet::Ref(person, 0), s, {&a2, b2 ? b2 : &noOverride}, r, today);
    return a;
}

// Rounds to a whole number before comparing, so a fraction left in a field would not show up here.
qint64 v(const Award& a, const char* field) { return a.get(QString::fromUtf8(field)).roundedInt(); }

// Follows one row from grade to totals. The parts of a premium add up to the rounded whole: 2,599
// splits into 910 and 1,689, and 10,800 into 3,780 and 7,020. The later lines of the list are
// built from these rounded parts, so a change in an early rounding step shows up in several
// fields.
TEST(AwardCompute, PromotionWorkedThroughEveryField) {
    // 0475 -> 0490, one month's bonus, six months' difference, withheld for six months.
    const Award a = computed(award("0475", "0490", "1", "6"), staff({{"保險", "公保"}}), settings());
    const QList<std::pair<const char*, qint64>> expected{
        {"前_月", 36001}, {"後_月", 38000},
        {"前_福", 250},   {"後_福", 300},      // dues of the grade x rate 1
        {"前_撫自", 3780}, {"前_撫補", 7020},  // R(36001 x 2 x 0.15) = 10800; R(10800 x 0.35)
        {"後_撫自", 3990}, {"後_撫補", 7410},  // 11400
        {"前_公自", 910}, {"前_公補", 1689},   // R(36001 x 0.0722) = 2599; R(2599 x 0.35) = 910
        {"後_公自", 960}, {"後_公補", 1784},   // R(38000 x 0.0722) = 2744
        {"公保額", 38000},
        {"前_總", 36001}, {"後_總", 38000},
        {"獎金", 38000},  {"應稅_金", 38000},
        {"稅", 0},                             // 1,900 is below the floor 2,001
        {"差額", 11994},                       // 1,999 x 6
        {"代扣", 1860},                        // (300+960+3990 - 250-910-3780) x 6
        {"應稅_晉", 10734},                    // 11,994 - (3990-3780) x 6
        {"補助", 2910},                        // (1784+7410 - 1689-7020) x 6
        {"扣月", 6}, {"月_公", 6}, {"月_退", 6},
    };
    for (const auto& [field, amount] : expected) EXPECT_EQ(v(a, field), amount) << field;
}

// Each case changes a few inputs of the same base person and settings and checks just the fields
// it names.
TEST(AwardCompute, SwitchesAndEdgeCases) {
    // person holds cells laid over the staff() defaults, and set adjusts a fresh settings object;
    // either may be left empty.
    struct Case {
        const char* why;
        Award row;
        CellList person;
        std::function<void(AwardSettings&)> set;
        QList<std::pair<const char*, qint64>> expected;
    };
    // Grade 0490 kept at multiple 2 is the base for many cases: 2 x 38,000 = 76,000, taxed at 0.05
    // to 3,800. With 抵扣 1,000 the deduction counts once per multiple, so 76,000 - 2 x 1,000 =
    // 74,000 and the tax is 3,700. At half share under 公30年 the employee's 960 halves to 480,
    // which moves to the employer: 1,784 + 480 = 2,264.
    const QList<Case> cases{
        {"kept at the grade: twice the total, no difference whatever the months setting",
         award("0490", "0490", "2", "0"), {}, [](AwardSettings& s) { s.sameMonths = false; },
         {{"獎金", 76000}, {"差額", 0}, {"代扣", 0}, {"補助", 0}, {"稅", 3800}, {"扣月", 0}, {"月_公", 0}}},
        {"months 0 and the months setting 0: no negative withheld months",
         award("0475", "0490", "1", "0"), {}, [](AwardSettings& s) { s.sameMonths = false; },
         {{"扣月", 0}, {"月_公", 0}, {"月_退", 0}, {"差額", 0}, {"代扣", 0}}},
        {"months setting 0 withholds one month less",
         award("0475", "0490", "1", "6"), {}, [](AwardSettings& s) { s.sameMonths = false; },
         {{"扣月", 5}, {"月_退", 5}, {"代扣", 5 * (300 + 3990 - 250 - 3780)}}},
        {"the previous standard split off: whole amounts in the totals, the old parts apart",
         award("0490", "0490", "2", "0"), {}, [](AwardSettings& s) { s.split = true; },
         {{"後_月", 38000}, {"後_月上", 37000}, {"後_總", 38000}, {"後_總上", 37000}, {"獎金", 76000}}},
        {"no split: the previous-standard parts are 0", award("0490", "0490", "2", "0"), {}, {},
         {{"後_月上", 0}, {"前_月上", 0}, {"後_總上", 0}}},
        {"code 公30年 at half share: the employer bears the employee's share",
         award("0490", "0490", "2", "0"), {{"保險", "公30年"}, {"保比", 0.5}}, {},
         {{"後_公自", 0}, {"後_公補", 2744 - 960 + 480}}},
        {"code 公保 at half share: only the employee share is halved",
         award("0490", "0490", "2", "0"), {{"保險", "公保"}, {"保比", 0.5}}, {},
         {{"後_公自", 480}, {"後_公補", 1784}}},
        {"code 公保年 takes its own rate", award("0490", "0490", "2", "0"), {{"保險", "公保年"}}, {},
         {{"後_公自", 1182}, {"後_公補", 2196}}}, // R(38000 x 0.0889) = 3378
        {"labour insurance leaves the civil-service premium alone", award("0490", "0490", "2", "0"),
         {{"保險", "勞保"}}, {}, {{"後_公自", 0}, {"後_公補", 0}, {"公保額", 0}}},
        {"no employer shares: no subsidy, the employee differences still withheld",
         award("0475", "0490", "1", "6"), {{"保險", "公保"}}, [](AwardSettings& s) { s.employer = false; },
         {{"補助", 0}, {"後_公補", 0}, {"前_撫補", 0}, {"代扣", 1860}}},
        {"bonus switch off: no bonus and no tax, the difference stays", award("0475", "0490", "1", "6"), {},
         [](AwardSettings& s) { s.bonus = false; }, {{"獎金", 0}, {"應稅_金", 0}, {"稅", 0}, {"差額", 11994}}},
        {"difference switch off: no difference, the bonus stays", award("0475", "0490", "1", "6"), {},
         [](AwardSettings& s) { s.difference = false; }, {{"差額", 0}, {"代扣", 0}, {"補助", 0}, {"獎金", 38000}}},
        {"outside the pension fund: no pension shares", award("0490", "0490", "2", "0"), {{"退", 1}}, {},
         {{"後_撫自", 0}, {"後_撫補", 0}}},
        {"no mutual aid for a person who opted out", award("0490", "0490", "2", "0"), {{"福", 1}}, {},
         {{"後_福", 0}}},
        {"a category outside the list: the professional allowance follows the grade",
         award("0430", "0450", "1", "6"), {{"區月", "教"}, {"區專", "教"}, {"專業", "有"}, {"專業比", 1}}, {},
         {{"前_專", 20000}, {"後_專", 21000}, {"前_撫自", 0}}},
        {"category 公 finds the professional allowance by post", award("0490", "0490", "2", "0"),
         {{"區專", "公"}, {"專業", "專8"}, {"專業比", 0.5}}, {}, {{"後_專", 10000}, {"前_專", 10000}}},
        {"supervisory, technical and danger allowances", award("0490", "0490", "1", "0"),
         {{"區主", "公"}, {"主管", "主7"}, {"主管比", 1}, {"技術", "技1"}, {"警勤", "勤1"}}, {},
         {{"後_主", 5000}, {"後_技", 1800}, {"後_警", 2500}, {"後_總", 38000 + 5000 + 1800 + 2500}}},
        {"a grade the standards lack: that side stays 0", award("0999", "0490", "1", "6"), {{"保險", "公保"}}, {},
         {{"前_月", 0}, {"前_公自", 0}, {"前_公補", 0}, {"後_月", 38000}, {"差額", 6 * 38000}}},
        {"an advance lowers the taxable bonus by its taxable share, not the bonus",
         award("0490", "0490", "1", "0"), {}, {},
         {{"獎金", 38000}, {"應稅_金", 33300}}}, // R((38000 - 1000) x 0.9)
        {"the amount off taxable income, per multiple", award("0490", "0490", "2", "0"), {{"抵扣", 1000}}, {},
         {{"應稅_金", 74000}, {"稅", 3700}}},
    };
    for (const Case& c : cases) {
        // Settings are rebuilt for each case, so a switch turned off in one cannot carry over to
        // the next.
        AwardSettings s = settings();
        // Calling an empty std::function throws, so cases without an adjustment are skipped here.
        if (c.set) c.set(s);
        Award row = c.row;
        // These two fields belong to the row and not to the person or the settings, so the case is
        // picked out by the start of its description. Rewording that description would drop the
        // setup and make the case fail.
        if (QByteArray(c.why).startsWith("an advance")) {
            row[QStringLiteral("借")] = 1000;
            row[QStringLiteral("免稅比")] = dec("0.1"); // the row's share, copied when it was made
        }
        const Award a = computed(row, staff(c.person), s);
        for (const auto& [field, amount] : c.expected) EXPECT_EQ(v(a, field), amount) << c.why << ": " << field;
    }
}

// A stored 0 has to count as an override and not as an absent value. The worked example has the
// same person and grades without an override row and gets an insured amount of 38,000.
TEST(AwardCompute, OverrideOfZeroInsuredAmountClearsBothPremiums) {
    const dbf::RowSet b2 = rowSet({"no", "保額"}, {{{"no", "00001"}, {"保額", 0}}});
    const Award a = computed(award("0475", "0490", "1", "6"), staff({{"保險", "公保"}}), settings(), &b2);
    for (const char* f : {"前_公自", "前_公補", "後_公自", "後_公補", "公保額"}) EXPECT_EQ(v(a, f), 0) << f;
}

// Seniority adds 0.02 of the monthly pay for each full 365 days of service, up to the cap of the
// level, on top of the level's fixed amount.
TEST(AwardCompute, RegionalSeniorityCountsWhole365DayPeriods) {
    AwardSettings s = settings();
    // Levels count from 1 while the lists count from 0, so level 3 takes 5,000 and the cap 0.04.
    s.regionalAmount = {3000, 4000, 5000};
    s.regionalCap = {dec("0.2"), dec("0.3"), dec("0.04")};
    struct Case {
        int daysBefore;
        int level;
        qint64 regional;
    };
    const QList<Case> cases{
        {364, 1, 3000},              // not yet a whole period
        {365, 1, 3000 + 760},        // 0.02 x 38,000
        {365 * 3, 3, 5000 + 1520},   // 0.06 capped at 0.04
        {365 * 20, 2, 4000 + 11400}, // 0.40 capped at 0.30
        {365, 4, 0},                 // no such level: left as it was
    };
    for (const Case& c : cases) {
        // The hire date is counted back from the same fixed day that computed() passes as today,
        // so 364 and 365 fall exactly on either side of the period boundary.
        const Award a = computed(award("0490", "0490", "2", "0"),
                                 staff({{"日", kToday.addDays(-c.daysBefore)}, {"地加級別", c.level}}), s);
        EXPECT_EQ(v(a, "後_地"), c.regional) << c.daysBefore << " days, level " << c.level;
    }
    // No hire date: the level's amount alone; a person without regional allowance: nothing.
    EXPECT_EQ(v(computed(award("0490", "0490", "2", "0"), staff({{"地加級別", 1}}), s), "後_地"), 3000);
    EXPECT_EQ(v(computed(award("0490", "0490", "2", "0"), staff({{"地加級別", 1}, {"地", 1}}), s), "後_地"), 0);
}

// Calls totalAward on hand-made rows, so no grade lookup stands between the inputs and the
// rounding rules being checked.
TEST(AwardTotal, RoundingOfBonusTermsAndTax) {
    struct Case {
        const char* why;
        // Amounts are given as text so that values such as 1.5 reach Decimal exactly; a binary
        // double could tip a half the wrong way.
        QList<std::pair<const char*, const char*>> amounts; // row amounts before totalling
        std::function<void(AwardSettings&)> set;
        Rounding rounding;
        QList<std::pair<const char*, qint64>> expected;
    };
    // The tax is held against the floor before it is rounded: 40,019 x 0.05 = 2,000.95 would round
    // up to 2,001 and pass, yet the expected tax is 0. Items are rounded one by one: 125 x 0.5 =
    // 62.5 gives 63 twice, so 126, where rounding the sum would give 125.
    const QList<Case> cases{
        {"1.5 x 333 rounds half away to 500", {{"後_月", "333"}, {"倍", "1.5"}}, {}, Rounding::Round,
         {{"獎金", 500}, {"應稅_金", 500}}},
        {"1.5 x 333 truncates to 499, the taxable bonus too", {{"後_月", "333"}, {"倍", "1.5"}}, {},
         Rounding::Truncate, {{"獎金", 499}, {"應稅_金", 499}}},
        {"each item is rounded after its ratio: 125 x 0.5 gives 63",
         {{"前_月", "125"}, {"前_專", "125"}, {"倍", "1"}},
         [](AwardSettings& s) { s.ratio[0] = dec("0.5"); s.ratio[1] = dec("0.5"); }, Rounding::Round,
         {{"前_總", 126}}},
        {"a tax equal to the floor is withheld", {{"後_月", "40020"}, {"倍", "1"}}, {}, Rounding::Round,
         {{"稅", 2001}}},
        {"a dollar below the floor gives no tax", {{"後_月", "40019"}, {"倍", "1"}}, {}, Rounding::Round,
         {{"稅", 0}}},
        {"an item that is not taxable stays out of the taxable bonus",
         {{"後_月", "30000"}, {"後_專", "10000"}, {"倍", "1"}}, [](AwardSettings& s) { s.taxable[1] = false; },
         Rounding::Round, {{"獎金", 40000}, {"應稅_金", 30000}}},
        {"a negative taxable bonus is kept, with no tax", {{"後_月", "1000"}, {"倍", "1"}, {"借", "3000"}}, {},
         Rounding::Round, {{"應稅_金", -2000}, {"稅", 0}}},
        {"the taxable difference is rounded once, on the unrounded sum",
         {{"前_月", "101"}, {"後_月", "102"}, {"前_專", "101"}, {"後_專", "102"}, {"月", "1"}, {"扣月", "1"}},
         [](AwardSettings& s) { s.ratio[0] = dec("0.25"); s.ratio[1] = dec("0.25"); }, Rounding::Round,
         {{"應稅_晉", 1}, {"差額", 2}}}, // 0.25 + 0.25 = 0.5 -> 1; totals 26+26 - 25-25 = 2
    };
    for (const Case& c : cases) {
        AwardSettings s = settings();
        if (c.set) c.set(s);
        // A new Award for each case leaves the items that are not listed at 0, so they add nothing
        // to the totals.
        Award a;
        for (const auto& [f, x] : c.amounts) a[QString::fromUtf8(f)] = dec(x);
        totalAward(a, s, 0, c.rounding);
        for (const auto& [field, amount] : c.expected) EXPECT_EQ(v(a, field), amount) << c.why << ": " << field;
    }
}

// Separates the two entry points: totalAward respects months typed by hand, while computeAward
// derives them again from 月.
TEST(AwardTotal, TypedWithheldMonthsSurviveATotalAndGiveWayToACompute) {
    const dbf::RowSet person = staff({{"保險", "公保"}});
    Award a = computed(award("0475", "0490", "1", "6"), person, settings());
    a[QStringLiteral("月_公")] = 2;
    a[QStringLiteral("月")] = 3; // typed months change the difference, not the withheld months
    totalAward(a, settings(), 0, Rounding::Round);
    EXPECT_EQ(v(a, "月_公"), 2);
    EXPECT_EQ(v(a, "扣月"), 6);
    EXPECT_EQ(v(a, "差額"), 1999 * 3);
    // Each deduction uses its own month count: 50 x 6 for mutual aid, 50 x 2 for the insurance and
    // 210 x 6 for the pension, 1,660 in all.
    EXPECT_EQ(v(a, "代扣"), (300 - 250) * 6 + (960 - 910) * 2 + (3990 - 3780) * 6);
    // With sameMonths on, the recompute sets the withheld months to the 3 now in 月, and the typed
    // 2 is lost.
    a = computed(a, person, settings());
    EXPECT_EQ(v(a, "月_公"), 3);
    EXPECT_EQ(v(a, "扣月"), 3);
}

// With no person there is no category to look grades up by, so the monthly amounts are left alone
// although the row names both grades. The bonus is then the kept 500 x multiple 1.
TEST(AwardCompute, WithoutAStaffRecordOnlyMonthsAndTotals) {
    const dbf::RowSet a2 = standards();
    const dbf::RowSet b2 = rowSet({"no", "保額"}, {});
    Award a = award("0475", "0490", "1", "6");
    a[QStringLiteral("後_月")] = 500; // kept from before
    computeAward(a, std::nullopt, settings(), {&a2, &b2}, Rounding::Round, kToday);
    EXPECT_EQ(v(a, "後_月"), 500);
    EXPECT_EQ(v(a, "前_月"), 0);
    EXPECT_EQ(v(a, "獎金"), 500);
    EXPECT_EQ(v(a, "扣月"), 6);
}

} // namespace
} // namespace lorq::bonus::test
