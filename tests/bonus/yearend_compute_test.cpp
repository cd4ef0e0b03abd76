// The year-end bonus of one ledger row: the standard parts, the bonus step with its months
// and multiple, the taxable amount and tax, and the supplementary premium. Amounts of the
// pay standard here are test inputs; the premium rate and floor too.
#include "award_support.h"
#include "bonus/yearend.h"
#include <gtest/gtest.h>

namespace lorq::bonus::test {
namespace {

// Three 公 rows serve three separate lookups: base pay by grade, then the professional and the
// supervisory allowance by post. The 教 row carries its allowances beside the grade, with and
// without credits. The 原 columns hold the previous standard, so a split leaves 1,000, 200 and 100
// as the current parts.
dbf::RowSet yearEndStandards() {
    return rowSet({"區分", "薪額", "職務", "月支", "原月支", "專業", "原專業", "專業分", "原專業分", "主管", "原主管"},
                  {
                      {{"區分", "公"}, {"薪額", "500"}, {"月支", 40000}, {"原月支", 39000}},
                      {{"區分", "公"}, {"職務", "專A"}, {"專業", 5000}, {"原專業", 4800}},
                      {{"區分", "公"}, {"職務", "主A"}, {"主管", 3000}, {"原主管", 2900}},
                      {{"區分", "教"}, {"薪額", "450"}, {"月支", 35000}, {"原月支", 34000}, {"專業", 20000},
                       {"原專業", 19500}, {"專業分", 22000}, {"原專業分", 21500}},
                  });
}

using CellList = QList<std::pair<const char*, QVariant>>;

// One staff record, number 00001, of grade 500 with posts 專A and 主A at full shares and nothing
// exempt. An extra cell replaces the default of the same name or is added as a new column.
dbf::RowSet person(const CellList& extra = {}) {
    CellList cells{{"no", "00001"}, {"支薪", "1"},  {"區月", "公"},  {"月支", "500"}, {"月支比", 1},
                   {"區專", "公"},  {"專業", "專A"}, {"專業比", 1},  {"區主", "公"},  {"主管", "主A"},
                   {"主管比", 1},   {"免稅比", 0},   {"抵扣", 0},    {"免二", 0}};
    for (const auto& c : extra) {
        bool replaced = false;
        // Wrapping one side in QByteArray compares the characters; two bare const char* would
        // compare addresses.
        for (auto& have : cells)
            if (QByteArray(have.first) == c.first) {
                have.second = c.second;
                replaced = true;
            }
        if (!replaced) cells << c;
    }
    QList<dbf::FieldDef> defs;
    // A field named here becomes a numeric column and others become text. A new numeric field has
    // to be added to this list, or its value is stored as text.
    const QStringList numbers{"月支比", "專業比", "主管比", "免稅比", "抵扣", "免二"};
    for (const auto& [f, v] : cells) {
        const QString name = QString::fromUtf8(f);
        defs << (numbers.contains(name) ? dbf::FieldDef::number(name, 12, 4) : dbf::FieldDef::text(name, 40));
    }
    dbf::RowSet out(defs);
    // Numbers go through their text form into Decimal, so 0.5 arrives as the decimal 0.5 and not
    // by way of binary arithmetic.
    QList<dbf::Value> row;
    for (const auto& [f, v] : cells)
        row << (numbers.contains(QString::fromUtf8(f)) ? dbf::Value(Decimal::fromString(v.toString())) : dbf::Value(v.toString()));
    out.append(row);
    return out;
}

// The three-element settings run in the order base pay, professional allowance, supervisory
// allowance; the cases below change them by that index. The split is left at its default, which
// the first case expects to be off.
YearEndSettings yearEndSettings() {
    YearEndSettings s;
    s.counted = {true, true, true};
    s.ratio = {1, 1, 1};
    s.taxable = {true, true, true};
    s.multiple = dec("1.5");
    s.taxRate = dec("0.05");
    s.taxFloor = 2001;
    s.premiumFloor = 27470;
    s.premiumRate = dec("0.0211");
    return s;
}

// The multiple is carried by the row. Cases built with "1" come out at one month's pay although
// the settings still say 1.5.
YearEndRow bonusRow(const char* multiple, int months, int supervisoryMonths) {
    YearEndRow r;
    r[QStringLiteral("倍")] = dec(multiple);
    r[QStringLiteral("月數")] = months;
    r[QStringLiteral("主月")] = supervisoryMonths;
    return r;
}

// Reads a field rounded to whole dollars, the unit of the expected figures.
qint64 v(const YearEndRow& r, const char* f) { return r.get(QString::fromUtf8(f)).roundedInt(); }

// The default list of computed names 99999, who is not the person tested. It makes the list
// non-empty, so the premium step runs and treats 00001 as not insured here.
InsuredHere listed(std::initializer_list<const char*> nos) {
    InsuredHere l;
    for (const char* n : nos) l.staff.insert(QString::fromUtf8(n));
    return l;
}

// Runs the two steps in the order they depend on each other: the parts are put into the row first,
// then the bonus, tax and premium are worked out from them. The row is taken by value, so the
// caller's copy stays as it was and can be computed again.
YearEndRow computed(YearEndRow r, const dbf::RowSet& staff, const YearEndSettings& s,
                    const InsuredHere& insured = listed({"99999"})) {
    const dbf::RowSet a2 = yearEndStandards();
    const StaffRef ref = dbf::RowSet::Ref(staff, 0);
    yearEndParts(r, ref, s, a2);
    yearEndBonus(r, ref, s, true, insured);
    return r;
}

TEST(YearEndBonus, PartsMonthsAndMultiple) {
    struct Case {
        const char* why;
        YearEndRow row;
        CellList staff;
        std::function<void(YearEndSettings&)> set;
        QList<std::pair<const char*, qint64>> expected;
    };
    // First case: (40,000 + 5,000) x 1.5 = 67,500 plus 3,000 x 1.5 = 4,500, and 5% of 72,000 is
    // 3,600. With 7 and 3 months these become 67,500 x 7/12 = 39,375 and 4,500 x 3/12 = 1,125,
    // while the taxable 72,000 x 7/12 = 42,000 exceeds the amount paid. With the split, the
    // current base pay is (40,000 - 39,000) x 0.5 = 500 and the previous part is (39,000 + 4,800)
    // x 1.5 = 65,700.
    const QList<Case> cases{
        {"1.5 months of 40,000 + 5,000 and 3,000 for a whole year", bonusRow("1.5", 12, 12), {}, {},
         {{"金額", 67500 + 4500}, {"金上", 0}, {"應稅", 72000}, {"稅", 3600}}},
        {"seven months of service, three of supervision: the taxable part follows the seven",
         bonusRow("1.5", 7, 3), {}, {},
         {{"金額", 39375 + 1125}, {"應稅", 42000}, {"稅", 2100}}},
        {"split on with base-pay share 0.5: only the current part is halved",
         bonusRow("1.5", 12, 12), {}, [](YearEndSettings& s) { s.split = true; s.ratio[0] = dec("0.5"); },
         {{"月", 500}, {"月上", 39000}, {"專", 200}, {"主", 100}, {"金額", 1050 + 150}, {"金上", 65700 + 4350},
          {"應稅", 71250}}},
        {"an item switched off is not looked up: its stored part takes the share again", [] {
             // 1,000 stored x 0.5 = 500, added to 40,000 of base pay. Zero supervisory months keep
             // the 3,000 of the post out of the amount.
             YearEndRow r = bonusRow("1", 12, 0);
             r[QStringLiteral("專")] = 1000;
             return r;
         }(), {}, [](YearEndSettings& s) { s.counted[1] = false; s.ratio[1] = dec("0.5"); },
         {{"專", 500}, {"金額", 40500}}},
        {"switched off on the screen its share is 0: the stored part counts nothing", [] {
             // The share of 0 wipes the stored 3,000, which leaves 40,000 + 5,000 both payable and
             // taxable.
             YearEndRow r = bonusRow("1", 12, 12);
             r[QStringLiteral("主")] = 3000;
             return r;
         }(), {}, [](YearEndSettings& s) { s.counted[2] = false; s.ratio[2] = 0; s.taxable[2] = false; },
         {{"主", 0}, {"金額", 45000}, {"應稅", 45000}}},
        {"no supervisory post: the stored part is kept and halved again by its share", [] {
             // With the post blank there is nothing to look up, so 3,000 x 0.5 = 1,500 is paid for
             // the twelve supervisory months.
             YearEndRow r = bonusRow("1", 12, 12);
             r[QStringLiteral("主")] = 3000;
             return r;
         }(), {{"主管", ""}}, [](YearEndSettings& s) { s.ratio[2] = dec("0.5"); },
         {{"主", 1500}, {"金額", 45000 + 1500}}},
        {"the amount off taxable income above the base: negative, no tax, no premium", bonusRow("1.5", 12, 12),
         {{"抵扣", 60000}}, {}, {{"應稅", -12000}, {"稅", 0}, {"補保", 0}}},
        {"a tax-free share lowers the monthly base first", bonusRow("1", 12, 12), {{"免稅比", 0.5}}, {},
         {{"應稅", 24000}, {"稅", 0}}},
        {"a teacher with education credits takes the credited allowance", bonusRow("1", 12, 0),
         {{"區月", "教"}, {"月支", "450"}, {"區專", "教"}, {"專業", "有碩士"}, {"主管", ""}}, {},
         {{"月", 35000}, {"專", 22000}}},
        {"a teacher without them the plain allowance", bonusRow("1", 12, 0),
         {{"區月", "教"}, {"月支", "450"}, {"區專", "教"}, {"專業", "無"}, {"主管", ""}}, {}, {{"專", 20000}}},
        {"a grade the standards lack reads 0", bonusRow("1", 12, 0), {{"月支", "999"}, {"主管", ""}, {"專業", ""}}, {},
         {{"月", 0}, {"金額", 0}}},
    };
    for (const Case& c : cases) {
        // Fresh settings for each case, so a change made by one set function does not reach the
        // next.
        YearEndSettings s = yearEndSettings();
        if (c.set) c.set(s);
        // The temporary staff record lives until the end of this statement, which covers the
        // reference to it that computed holds.
        const YearEndRow r = computed(c.row, person(c.staff), s);
        for (const auto& [f, amount] : c.expected) EXPECT_EQ(v(r, f), amount) << c.why << ": " << f;
    }
}

// 50,019 x 0.05 = 2,500.95 is cut to 2,500, not rounded up. 40,020 gives exactly 2,001, which is
// still charged; 40,019 gives 2,000.95, under the floor, and no tax.
TEST(YearEndBonus, TaxTruncatesAndStopsBelowTheFloor) {
    struct Case {
        int base;
        qint64 tax;
    };
    // One month's base pay alone, a multiple of 1 for a whole year: the taxable amount is the base.
    for (const Case& c : {Case{50019, 2500}, Case{40020, 2001}, Case{40019, 0}}) {
        // The base pay is put in directly and yearEndParts is skipped, so no lookup replaces it.
        YearEndRow r = bonusRow("1", 12, 0);
        r[QStringLiteral("月")] = c.base;
        YearEndSettings s = yearEndSettings();
        // No staff record and an empty insured list: the taxable amount and the tax need neither.
        yearEndBonus(r, std::nullopt, s, false, InsuredHere());
        EXPECT_EQ(v(r, "應稅"), c.base);
        EXPECT_EQ(v(r, "稅"), c.tax) << c.base;
    }
}

// A premium is due when the taxable amount reaches 27,470 and the person is neither on the list,
// exempt, nor of pay class A. 27,470 x 0.0211 = 579.617, rounded to 580. An empty list means the
// insured are unknown, so the step leaves the field alone.
TEST(YearEndBonus, SupplementaryPremiumByTheInsuredHereList) {
    struct Case {
        const char* why;
        CellList staff;
        InsuredHere insured;
        qint64 premium;
    };
    const QList<Case> cases{
        {"taxable exactly the floor, not on the list: charged", {}, listed({"00002"}), 580}, // R(27470 x 0.0211)
        {"on the list: insured here, no premium", {}, listed({"00001"}), 0},
        {"exempt from the supplementary premium", {{"免二", 1}}, listed({"00002"}), 0},
        {"pay class A", {{"支薪", "A"}}, listed({"00002"}), 0},
        {"an empty list leaves the stored premium", {}, InsuredHere(), 123},
    };
    for (const Case& c : cases) {
        YearEndRow r = bonusRow("1", 12, 0);
        r[QStringLiteral("月")] = 27470;
        // Preset to a figure no calculation here yields, so a premium left alone (123) can be told
        // from one set to 0.
        r[QStringLiteral("補保")] = 123;
        // Named, not a temporary, because the Ref below points into it.
        const dbf::RowSet staff = person(c.staff);
        yearEndBonus(r, dbf::RowSet::Ref(staff, 0), yearEndSettings(), false, c.insured);
        EXPECT_EQ(v(r, "補保"), c.premium) << c.why;
    }
    // One dollar below the floor: nothing.
    YearEndRow r = bonusRow("1", 12, 0);
    r[QStringLiteral("月")] = 27469;
    const dbf::RowSet staff = person();
    yearEndBonus(r, dbf::RowSet::Ref(staff, 0), yearEndSettings(), false, listed({"00002"}));
    EXPECT_EQ(v(r, "補保"), 0);
}

// Shares apply to the figures looked up afresh, not to the stored parts; otherwise a second run
// would shrink them again. Base pay is (40,000 - 39,000) x 0.5 = 500 in both runs.
TEST(YearEndBonus, ComputingTwiceGivesTheSameRow) {
    YearEndSettings s = yearEndSettings();
    s.ratio = {dec("0.5"), dec("0.8"), 1};
    s.split = true;
    const dbf::RowSet staff = person();
    const YearEndRow once = computed(bonusRow("1.5", 12, 12), staff, s);
    const YearEndRow twice = computed(once, staff, s);
    // Compares the whole set of fields, so a field that drifts on the second run is caught even if
    // it has no check of its own.
    EXPECT_EQ(once.n, twice.n);
    // Switched off after the first run with its share left at 0.5, the item is not looked up
    // again and its stored 500 takes the share once more.
    ASSERT_EQ(v(once, "月"), 500);
    s.counted[0] = false;
    const YearEndRow off = computed(once, staff, s);
    EXPECT_EQ(v(off, "月"), 250);
}

TEST(YearEndBonus, InsuredHereListFallsBackToTheLatestMonthByNumber) {
    // 年月 is the ROC year followed by a two-digit month: 9912 is December of year 99, and as a
    // number it is below 11402.
    const dbf::RowSet b4 = rowSet({"年月", "no", "健額"}, {
                                                         {{"年月", "9912"}, {"no", "00009"}, {"健額", 30000}},
                                                         {{"年月", "11312"}, {"no", "00001"}, {"健額", 30000}},
                                                         {{"年月", "11312"}, {"no", "00002"}, {"健額", 0}},
                                                         {{"年月", "11402"}, {"no", "00003"}, {"健額", 30000}},
                                                     });
    // 114 and 02 join to 11402, which has rows of its own, so no fallback is needed. The next
    // check shows that the fallback may also take a month later than the one asked for.
    EXPECT_EQ(insuredHere(b4, QStringLiteral("114"), QStringLiteral("02")).staff, QSet<QString>{QStringLiteral("00003")});
    // No rows of 11401: the latest month is 11402 as a number (text order would take 9912).
    EXPECT_EQ(insuredHere(b4, QStringLiteral("114"), QStringLiteral("01")).staff, QSet<QString>{QStringLiteral("00003")});
    // Without any rows there is no month to fall back to. The empty list then makes the premium
    // step keep what is stored.
    EXPECT_TRUE(insuredHere(rowSet({"年月", "no", "健額"}, {}), QStringLiteral("114"), QStringLiteral("01")).isEmpty());
}

} // namespace
} // namespace lorq::bonus::test
