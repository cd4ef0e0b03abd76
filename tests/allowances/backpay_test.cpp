/*
 * Checks the arithmetic of back pay without a screen: what a month should have paid under the
 * present standard, less what b4 says was paid. The first fixtures write tables and run the whole
 * path, computeMonth() into c9 and from there load() into b3 and the register's rows; the rule
 * tests call backPayOf() on records built in memory. Expected amounts are worked out by hand and
 * compared as one line of numbers in the order of backPayAmounts(). The Open helper holds its
 * tables for a whole test, so whatever a test writes into them must be written before it is
 * created.
 */
#include "allowance_support.h"
#include "allowances/backpay.h"
#include "allowances/standard_change.h"
#include "payroll/fixed_pay.h"

using namespace lorq;
using namespace lorq::test;
using dbf::Table;

namespace {

class BackPayFixture : public RootFixture {
protected:
    void SetUp() override {
        RootFixture::SetUp();
        writeCodeTables();
        // 撫_倍 × 撫_比 makes the pension 30% of the base pay, the insurance is 8% of the insured
        // amount, and the person bears 35% of each.
        setUnit({{u8("撫"), n("1")}, {u8("撫_倍"), n("2")}, {u8("撫_比"), n("0.15")}, {u8("撫_自"), n("0.35")},
                 {u8("公_比"), n("0.08")}, {u8("公_自"), n("0.35")}, {u8("公_單"), n("0.65")}, {u8("稅"), n("1")},
                 {u8("地"), n("0")}, {u8("上"), n("0")}, {u8("校名"), v("晏衡國小")}});
        writeTable("b3", {});
        writeTable("c9", {});
    }
    // The tables come first and `work` last: members are destroyed in reverse order, so the work
    // ends before the tables that it was given are closed.
    struct Open {
        Table a1, a2, b1, b4, c9, a6, a7, a9;
        std::unique_ptr<allowances::BackPayWork> work;
        Open() {
            auto o = [](const char* t, dbf::OpenMode m = dbf::OpenMode::Shared) {
                return Table::open(root::table(QStringLiteral("dbf/") + u8(t)), m);
            };
            // c9 is the table that computeMonth() fills. It is held exclusively, so the tests read
            // the results through this same handle.
            a1 = o("a1"), a2 = o("a2"), b1 = o("b1"), b4 = o("b4"), c9 = o("c9", dbf::OpenMode::Exclusive);
            a6 = o("a6"), a7 = o("a7"), a9 = o("a9");
            work = std::make_unique<allowances::BackPayWork>(a1, a2, b1, b4, c9, a6, a7, a9);
        }
    };
    // Takes the first visible row with this number, which is enough as long as c9 holds one month.
    // A person without a row gives a null string, which differs from any expected line and so
    // fails the comparison.
    static QString amounts(const Table& c9, const char* no) {
        for (int r : c9.visibleRows())
            if (c9.trimmed(r, u"no") == u8(no)) {
                QStringList out;
                for (const QString& f : allowances::backPayAmounts()) out << QString::number(c9.integer(r, f));
                return out.join(u',');
            }
        return QString();
    }
};

} // namespace

// With the standard unchanged, what the monthly computation paid is owed again to the dollar:
// every difference is 0 and 保額 is the grade's insured amount.
TEST_F(BackPayFixture, WithTheStandardUnchangedTheBackPayOfTheMonthlyComputationIsZero) {
    // The amounts are chosen to leave fractions, such as 41,115 × 0.08 = 3,289.2, so that a
    // difference in rounding between the monthly computation and the back pay would show as a 1.
    writeTable("a2", {{{u8("區分"), v("公")}, {u8("薪額"), v("500")}, {u8("月支"), n("41115")}, {u8("公保"), n("41115")}},
                      {{u8("區分"), v("公")}, {u8("職務"), v("委任五職等")}, {u8("專業"), n("23765")}},
                      {{u8("區分"), v("公")}, {u8("職務"), v("主任")}, {u8("主管"), n("4590")}},
                      {{u8("區分"), v("教")}, {u8("薪額"), v("450")}, {u8("月支"), n("45000")}, {u8("公保"), n("45000")},
                       {u8("專業"), n("30000")}, {u8("專業分"), n("31005")}},
                      {{u8("區分"), v("員")}, {u8("薪額"), v("280")}, {u8("月支"), n("28000")}}});
    setUnit({{u8("地"), n("1830")}, {u8("地上"), n("0.5")}});
    // The first person brings the special cases together: half a supervisory allowance, half an
    // insured share, a regional allowance by years of service, a private pension share and a
    // tax-free share. The second has teaching credits, the third is labour-insured.
    writeTable("b1", {{{u8("no"), v("00001")}, {u8("姓名"), v("公一")}, {u8("支薪"), v("1")}, {u8("區月"), v("公")},
                       {u8("月支"), v("500")}, {u8("月支比"), n("1")}, {u8("區專"), v("公")}, {u8("專業"), v("委任五職等")},
                       {u8("專業比"), n("1")}, {u8("區主"), v("公")}, {u8("主管"), v("主任")}, {u8("主管比"), n("0.5")},
                       {u8("保險"), v("公保")}, {u8("保比"), n("0.5")}, {u8("地加級別"), n("1")},
                       {u8("日"), dbf::Value(QDate(2015, 8, 20))}, {u8("新制退撫"), n("1")}, {u8("私退撫自付"), n("300")},
                       {u8("免稅比"), n("0.1")}},
                      {{u8("no"), v("00002")}, {u8("姓名"), v("教二")}, {u8("支薪"), v("1")}, {u8("區月"), v("教")},
                       {u8("月支"), v("450")}, {u8("月支比"), n("1")}, {u8("區專"), v("教")}, {u8("專業"), v("有教育學分")},
                       {u8("專業比"), n("1")}, {u8("保險"), v("公保")}, {u8("保比"), n("1")}, {u8("地加級別"), n("1")}},
                      {{u8("no"), v("00003")}, {u8("姓名"), v("員三")}, {u8("支薪"), v("2")}, {u8("區月"), v("員")},
                       {u8("月支"), v("280")}, {u8("月支比"), n("1")}, {u8("保險"), v("勞保")}, {u8("保比"), n("1")},
                       {u8("地"), n("1")}}});
    {
        // The block closes these tables before Open takes them, c9 exclusively and the rest
        // shared.
        Table a1 = Table::open(root::table(QStringLiteral("dbf/a1")));
        Table a2 = Table::open(root::table(QStringLiteral("dbf/a2")));
        Table b1 = Table::open(root::table(QStringLiteral("dbf/b1")));
        const payroll::UnitRates unit = payroll::UnitRates::fromTable(a1);
        const master::PayStandards standards = master::PayStandards::fromTable(a2);
        const data::TableSchema& s = data::schema(u"b4");
        // SetUp writes no b4, so it is created here and filled by the monthly computation itself.
        // Both computations get the same month, 114-03, since the service years behind the
        // regional allowance depend on it.
        Table b4 = Table::create(root::table(s.path), s.fields);
        for (const payroll::StaffRecord& st : payroll::StaffRecord::loadAll(b1)) {
            const payroll::FixedPayRow row = payroll::computeFixedPay({unit, standards, st, nullptr}, {114, 3});
            b4.append(row.values());
        }
    }
    Open t;
    // An empty list means that every paid row found its staff record.
    EXPECT_TRUE(t.work->computeMonth(114, 3).isEmpty());
    // 保額 is the full amount of the grade although this person's 保比 is 0.5. For the labour-insured
    // third person it is 0.
    EXPECT_EQ(amounts(t.c9, "00001"), QStringLiteral("0,0,0,41115,0,0,0,0,0,0"));
    EXPECT_EQ(amounts(t.c9, "00002"), QStringLiteral("0,0,0,45000,0,0,0,0,0,0"));
    EXPECT_EQ(amounts(t.c9, "00003"), QStringLiteral("0,0,0,0,0,0,0,0,0,0"));
}

// A real change worked out by hand: grade 500 from 40,000 to 42,000.
//   base 2,000; pension T = 12,600, E = 4,410: employer 12,600 − 4,410 − 7,800 = 390, own
//   4,410 − 4,200 = 210; insurance Q = 3,360, E = 1,176: employer 3,360 − 1,176 − 2,080 = 104,
//   own 1,176 − 1,120 = 56; taxable 2,000 − 210 = 1,790; net 2,000 − 56 − 210 = 1,734.
class BackPayChange : public BackPayFixture {
protected:
    void SetUp() override {
        BackPayFixture::SetUp();
        writeTable("a2", {{{u8("區分"), v("公")}, {u8("薪額"), v("500")}, {u8("月支"), n("42000")}, {u8("公保"), n("42000")}}});
        Row person{{u8("支薪"), v("1")}, {u8("區月"), v("公")}, {u8("月支"), v("500")}, {u8("月支比"), n("1")},
                   {u8("保比"), n("1")}, {u8("單位"), v("總務處")}, {u8("職稱"), v("幹事")}};
        // Completes the common person with number, name and insurance. `more` replaces the values
        // of fields that the row already has; a field that it lacks is passed over, not added.
        auto with = [&](const char* no, const char* name, const char* insurance, Row more = {}) {
            Row r = person;
            r << std::pair{u8("no"), v(no)} << std::pair{u8("姓名"), v(name)} << std::pair{u8("保險"), v(insurance)};
            for (const auto& m : more)
                for (auto& field : r)
                    if (field.first == m.first) field.second = m.second;
            return r;
        };
        writeTable("b1", {with("00001", "甲", "公保"), with("00002", "乙", "公30年"), with("00003", "丙", "勞保")});
        // What the rates give on 40,000. The same amounts go to each number, the labour-insured
        // person included, so that the rules and not the data decide which differences count.
        Row paid{{u8("年月"), v("11401")}, {u8("月支薪額"), n("40000")}, {u8("退自"), n("4200")}, {u8("補助退撫"), n("7800")},
                 {u8("公自"), n("1120")}, {u8("補助公保"), n("2080")}};
        QList<Row> rows;
        for (const char* no : {"00001", "00002", "00003", "00009"}) {
            Row r = paid;
            r << std::pair{u8("no"), v(no)};
            rows << r;
        }
        writeTable("b4", rows);
    }
};

TEST_F(BackPayChange, TheDifferencesOfEachKindOfPerson) {
    Open t;
    // The others are computed all the same; the returned list names what was left out.
    EXPECT_EQ(t.work->computeMonth(114, 1), QStringList{u8("00009")}) << "a row without a staff record is named";
    // For 00002 the new own share is 0, so the 1,120 already withheld comes back as −1,120 and the
    // unit owes 3,360 − 2,080 = 1,280. For 00003 the pension and insurance amounts in the paid row
    // are left alone and not turned into refunds.
    struct Case {
        const char* no;
        const char* why;
        const char* amounts; // 月支薪額 專業 主管 保額 公自 補助公保 退自 補助退撫 所得 地域
    } cases[] = {
        {"00001", "worked out above", "2000,0,0,42000,56,104,210,390,1790,0"},
        {"00002", "公30年: the whole premium is the unit's", "2000,0,0,42000,-1120,1280,210,390,1790,0"},
        {"00003", "labour-insured: no pension, no insurance difference", "2000,0,0,0,0,0,0,0,2000,0"},
    };
    for (const Case& c : cases) EXPECT_EQ(amounts(t.c9, c.no), u8(c.amounts)) << c.why;
}

TEST_F(BackPayChange, TheLoadPaysWhatTheRegisterListsAndReplacesItsEarlierLoad) {
    Open t;
    // Fills c9, from which both load() and registerRows() take their rows.
    t.work->computeMonth(114, 1);
    Table b3 = Table::open(root::table(QStringLiteral("dbf/b3")), dbf::OpenMode::Exclusive);
    Table a3 = Table::open(root::table(QStringLiteral("dbf/a3")));
    const QString load = allowances::standardChange().loadMonth;
    // The result is the number of rows written, one for each person with a difference.
    EXPECT_EQ(t.work->load(QStringLiteral("11401"), b3, a3), 3);
    EXPECT_EQ(t.work->load(QStringLiteral("11401"), b3, a3), 3) << "a second load replaces the first";
    int64_t loaded = 0;
    QStringList rows;
    for (int r : b3.visibleRows()) {
        // One line for each row: month of the load, item, person, amount and taxable amount. Since
        // the whole list is compared below, a row left over from the first load would show as
        // well.
        rows << b3.trimmed(r, u"年月") + u'/' + b3.trimmed(r, u"項") + u'/' + b3.trimmed(r, u"no") + u'/' +
                    QString::number(b3.integer(r, u"金額")) + u'/' + QString::number(b3.integer(r, u"應稅"));
        loaded += b3.integer(r, u"金額");
    }
    // The amount may exceed the taxable part: 00002 gets 2,000 + 1,120 − 210 = 2,910, but the
    // returned premium is not income, so 1,790 is taxable.
    EXPECT_EQ(rows, (QStringList{load + u8("/11401補發/00001/1734/1790"), load + u8("/11401補發/00002/2910/1790"),
                                 load + u8("/11401補發/00003/2000/2000")}));
    bool single = false;
    const dbf::RowSet reg = t.work->registerRows(QStringLiteral("11401"), {}, 1, &single);
    int64_t listed = 0;
    // The register lists the parts and not the net, so the net is put together here: four kinds of
    // pay less the two own contributions. Over the three persons it comes to 6,644, as loaded.
    for (int i = 0; i < reg.size(); ++i)
        listed += (reg.number(i, u"月支薪額") + reg.number(i, u"專業加給") + reg.number(i, u"主管加給") +
                   reg.number(i, u"地域加給") - reg.number(i, u"公自") - reg.number(i, u"退自"))
                      .toInt64();
    EXPECT_EQ(reg.size(), 3);
    EXPECT_EQ(listed, loaded);
    EXPECT_TRUE(single) << "class 1 alone";
    // The item's name is entered in a3 by the first load and not again by the second.
    int items = 0;
    for (int r : a3.visibleRows())
        if (a3.trimmed(r, u"非固") == u8("11401補發")) ++items;
    EXPECT_EQ(items, 1);
}

// A conscript's row carries the whole insurance difference as the unit's share, nothing else.
TEST(BackPayRules, AConscriptsInsuranceDifferenceIsTheUnits) {
    master::StandardRow g;
    g.category = u8("公");
    g.grade = u8("500");
    g.basePay = 42000;
    g.civilInsured = 42000;
    const master::PayStandards a2({g});
    payroll::StaffRecord s;
    s.no = u8("00004");
    // This class decides the case. With the same grade and insurance, another person would also
    // get 2,000 of base pay.
    s.支薪 = u8("5兵役");
    s.區月 = u8("公");
    s.月支 = u8("500");
    s.月支比 = 1;
    s.保險 = u8("公保");
    s.保比 = 1;
    payroll::UnitRates u;
    u.公_比 = Decimal::fromString(u"0.08");
    u.公_自 = Decimal::fromString(u"0.35");
    u.公_單 = Decimal::fromString(u"0.65");
    u.稅 = 1;
    payroll::FixedPayRow paid;
    paid.月支薪額 = 40000;
    paid.公自 = 1120;
    paid.補助公保 = 2080;
    const allowances::BackPay b = allowances::backPayOf(s, paid, u, {}, a2, 114, 1);
    // 160 is the whole new premium of 3,360 less both shares already paid, 1,120 + 2,080. The
    // person's own share stays at 0 and is not refunded.
    for (const QString& f : allowances::backPayAmounts())
        EXPECT_EQ(b.of(f), f == u"補助公保" ? 160 : 0) << f.toStdString();
}

TEST(BackPayNumerals, ALeadingTenIsReadWithOne) {
    // The 12 before 萬 is written 壹拾貳, not 拾貳. In 50,050 the two empty places give a single 零, and
    // in 1,000,000 the empty lower group gives none.
    EXPECT_EQ(allowances::backPayNumerals(123456), u8("壹拾貳萬參仟肆佰伍拾陸元整"));
    EXPECT_EQ(allowances::backPayNumerals(50050), u8("伍萬零伍拾元整"));
    EXPECT_EQ(allowances::backPayNumerals(1000000), u8("壹佰萬元整"));
}

// The formulas of the recomputed month one by one, each case worked out by hand.
TEST(BackPayRules, EachDifferenceByItsFormula) {
    auto grade = [](const char* cat, const char* key, int64_t pay, int64_t insured) {
        master::StandardRow g;
        g.category = u8(cat);
        g.grade = u8(key);
        g.basePay = pay;
        g.civilInsured = insured;
        return g;
    };
    master::StandardRow teacher = grade("教", "245", 30000, 30000);
    // The two professional amounts differ, so that the teacher's case shows which one was taken:
    // the text 有教育學分 leads to 26,000.
    teacher.professional = 25000;
    teacher.professionalCredit = 26000;
    // Rows for posts have no grade; they are found by category and post name.
    master::StandardRow post;
    post.category = u8("公");
    post.post = u8("委任五職等");
    post.professional = 23801;
    master::StandardRow chief;
    chief.category = u8("公");
    chief.post = u8("主任");
    chief.supervisory = 4210;
    const master::PayStandards a2({grade("公", "500", 42000, 42000), teacher, post, chief});

    payroll::UnitRates u;
    u.公_比 = Decimal::fromString(u"0.08");
    u.公年_比 = Decimal::fromString(u"0.0915");
    u.公_自 = Decimal::fromString(u"0.35");
    u.公_單 = Decimal::fromString(u"0.65");
    u.撫 = 1;
    u.撫_倍 = 2;
    u.撫_比 = Decimal::fromString(u"0.15");
    u.撫_自 = Decimal::fromString(u"0.35");
    u.稅 = 1;
    u.地 = 1000;
    u.地上 = Decimal::fromString(u"0.2");
    allowances::MilitaryRates military{Decimal(1), Decimal::fromString(u"0.08"), Decimal::fromString(u"0.35")};

    // The common person is kept out of the pension by 退 = 1 and out of the regional allowance by 地
    // = 1. A case that is about one of these sets its field back to 0, so the other cases show
    // their own differences alone.
    auto civil = [] {
        payroll::StaffRecord s;
        s.no = u8("00001");
        s.區月 = u8("公");
        s.月支 = u8("500");
        s.月支比 = 1;
        s.保比 = 1;
        s.退 = 1;
        s.地 = 1;
        return s;
    };
    struct Case {
        const char* why;
        payroll::StaffRecord staff;
        payroll::FixedPayRow paid;
        allowances::MilitaryRates military;
        // In the order 月支薪額, 專業, 主管, 保額, 公自, 補助公保, 退自, 補助退撫, 所得, 地域.
        const char* amounts; // 月支薪額 專業 主管 保額 公自 補助公保 退自 補助退撫 所得 地域
    };
    QList<Case> cases;
    {
        // Hired 108-01-16, month 114-01: n = 72, k = 0.12 ≤ 0.2, d1 = 15 of 31:
        // 1,000 + r(42,000 × (0.12 − 0.02 × 15 / 31)) = 1,000 + r(4,633.55) = 5,634; paid 5,500.
        Case c{"the hire month prorates the newest step", civil(), {}, {}, "0,0,0,0,0,0,0,0,134,134"};
        // Labour insurance keeps the premium differences at 0, which leaves the regional allowance
        // as the only difference; it is taxable, so 134 appears twice.
        c.staff.保險 = u8("勞保");
        c.staff.地 = 0;
        c.staff.地加級別 = 1;
        c.staff.日 = QDate(2019, 1, 16);
        c.paid.月支薪額 = 42000;
        c.paid.地域加給 = 5500;
        // The list takes a copy, so the lines below can change `c` into the next case without
        // touching this one.
        cases << c;
        // Hired 98-01-16: k = 0.32 exceeds the cap 0.2: 1,000 + 8,400, no proration; paid 9,000.
        c.why = "above the cap the step is not prorated";
        c.staff.日 = QDate(2009, 1, 16);
        c.paid.地域加給 = 9000;
        // 1,000 + 42,000 × 0.2 = 9,400, less the 9,000 paid.
        c.amounts = "0,0,0,0,0,0,0,0,400,400";
        cases << c;
    }
    {
        // Base 30,000 − 29,000; pension T = 9,000, E = 3,150: unit 9,000 − 3,150 − 6,000 = −150,
        // own 3,150 − (3,000 − 100) = 250; professional with credits 26,000 − 25,000;
        // 公保年: r(30,000 × 0.0915) = 2,745 = Q, E = r(960.75) = 961: unit 2,745 − 961 − 1,500 = 284,
        // own 961 − 800 = 161; taxable r(2,000 × 0.9) − 250 = 1,550.
        Case c{"a teacher with credits, a private share and a tax-free share", civil(), {}, {},
               "1000,1000,0,30000,161,284,250,-150,1550,0"};
        c.staff.區月 = u8("教");
        c.staff.月支 = u8("245");
        c.staff.區專 = u8("教");
        c.staff.專業 = u8("有教育學分");
        c.staff.專業比 = 1;
        c.staff.退 = 0;
        // Selects the rate 公年_比 of 0.0915 in place of the usual 0.08.
        c.staff.保險 = u8("公保年");
        // This private share is contained in the 退自 that was paid, so it comes out before the
        // comparison: 3,000 − 100 = 2,900 against the 3,150 now due.
        c.staff.私退撫自付 = 100;
        c.staff.免稅比 = Decimal::fromString(u"0.1");
        c.paid.月支薪額 = 29000;
        c.paid.專業加給 = 25000;
        c.paid.退自 = 3000;
        c.paid.補助退撫 = 6000;
        c.paid.公自 = 800;
        c.paid.補助公保 = 1500;
        cases << c;
    }
    {
        // Professional r(23,801 × 0.5) = 11,901 − 11,900; supervisory r(4,210 × 0.5) − 2,000 = 105
        // (not taxable); Q = 3,360, E = 1,176: unit 3,360 − 1,176 − 2,000 = 184, own r(588) − 500.
        Case c{"post allowances at a ratio, an insured share of a half", civil(), {}, {}, "0,1,105,42000,88,184,0,0,1,0"};
        c.staff.區專 = u8("公");
        c.staff.專業 = u8("委任五職等");
        // Half of 23,801 is 11,900.5 and rounds up, which leaves exactly 1 as the difference and
        // makes it the whole taxable amount.
        c.staff.專業比 = Decimal::fromString(u"0.5");
        c.staff.區主 = u8("公");
        c.staff.主管 = u8("主任");
        c.staff.主管比 = Decimal::fromString(u"0.5");
        c.staff.保險 = u8("公保");
        // Halves the person's share alone, 1,176 to 588. The unit's share is still the premium
        // less the full 1,176, so the other half does not pass to the unit.
        c.staff.保比 = Decimal::fromString(u"0.5");
        c.paid.月支薪額 = 42000;
        c.paid.專業加給 = 11900;
        c.paid.主管加給 = 2000;
        c.paid.公自 = 500;
        c.paid.補助公保 = 2000;
        cases << c;
    }
    {
        // Q = r(42,000 × 0.08) = 3,360, E = 1,176: unit 3,360 − 1,176 − 2,000, own 1,176 − 1,000.
        Case c{"military insurance when the unit computes it", civil(), {}, military, "0,0,0,42000,176,184,0,0,0,0"};
        // The rates in `military` equal the civil ones, so the amounts are those of a civil
        // servant at this grade; what the case shows is that 軍保 is computed from them.
        c.staff.保險 = u8("軍保");
        c.paid.月支薪額 = 42000;
        c.paid.公自 = 1000;
        c.paid.補助公保 = 2000;
        cases << c;
        c.why = "軍30年: the whole premium is the unit's";
        c.staff.保險 = u8("軍30年");
        // The 1,000 withheld goes back to the person and the unit owes 3,360 − 2,000 = 1,360.
        c.amounts = "0,0,0,42000,-1000,1360,0,0,0,0";
        cases << c;
        c.why = "no military difference while the unit does not compute it";
        // Without these rates the paid premiums are not compared at all: 保額 is 0 too, and nothing
        // is refunded although the insurance is still 軍30年.
        c.military = {};
        c.amounts = "0,0,0,0,0,0,0,0,0,0";
        cases << c;
    }
    for (const Case& c : cases) {
        const allowances::BackPay b = allowances::backPayOf(c.staff, c.paid, u, c.military, a2, 114, 1);
        QStringList got;
        for (const QString& f : allowances::backPayAmounts()) got << QString::number(b.of(f));
        EXPECT_EQ(got.join(u','), u8(c.amounts)) << c.why;
    }
}

// The insurance statistics' standards: the employee share s = r(A × rate) × own share rounds a
// half down; a person is counted in the bracket of his insured amount, dd adds half the unit's
// share rounded down.
TEST_F(BackPayFixture, TheInsuranceStatisticsRoundTheEmployeeShareHalfDown) {
    // The two grades become the two brackets. 375 is chosen because its employee share falls on an
    // exact half, 412 because its share does not.
    writeTable("a2", {{{u8("區分"), v("公")}, {u8("薪額"), v("010")}, {u8("月支"), n("375")}, {u8("公保"), n("375")}},
                      {{u8("區分"), v("公")}, {u8("薪額"), v("020")}, {u8("月支"), n("412")}, {u8("公保"), n("412")}}});
    writeTable("b1", {{{u8("no"), v("00001")}, {u8("姓名"), v("甲")}, {u8("保險"), v("公保")}, {u8("職稱"), v("幹事")}},
                      {{u8("no"), v("00002")}, {u8("姓名"), v("乙")}, {u8("保險"), v("公保")}, {u8("職稱"), v("幹事")}}});
    // The first person's 412 matches a bracket and the second's 999 does not. Counting the second
    // as well would raise the unit's share from 21 to 30 and so change dd.
    writeTable("c9", {{{u8("no"), v("00001")}, {u8("年月"), v("11401")}, {u8("保額"), n("412")}, {u8("公自"), n("12")},
                       {u8("補助公保"), n("21")}},
                      {{u8("no"), v("00002")}, {u8("年月"), v("11401")}, {u8("保額"), n("999")}, {u8("公自"), n("5")},
                       {u8("補助公保"), n("9")}}});
    // No paid rows are needed, but Open opens b4 and the table has to exist.
    writeTable("b4", {});
    Open t;
    // Starts at a value that the statistics cannot give, so that a result left unset would be
    // noticed.
    int64_t dd = -1;
    const auto spread = t.work->insuranceSpread(QStringLiteral("11401"), &dd);
    ASSERT_EQ(spread.standards.size(), 2);
    // 375 × 0.08 = 30; 30 × 0.35 = 10.5 gives 10. 412 × 0.08 = 32.96 → 33; 33 × 0.35 = 11.55 gives 12.
    const int64_t want[2][4] = {{375, 30, 10, 20}, {412, 33, 12, 21}};
    for (int i = 0; i < 2; ++i) {
        const auto& s = spread.standards[i];
        EXPECT_EQ((QList<int64_t>{s.heading, s.whole, s.employee, s.employer}),
                  (QList<int64_t>{want[i][0], want[i][1], want[i][2], want[i][3]}))
            << i;
    }
    EXPECT_EQ(dd, 10) << "21 / 2 rounded down; the person without a bracket is not counted";
}
