// The monthly fixed-pay table b4: its layout and the operations on its rows.
#include "data/schema.h"
#include "payroll/compute_support.h"
#include "payroll/fixed_pay_table.h"
#include "platform/core/error.h"
#include "platform/dbf/table.h"
#include "support/fixture.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace lorq::payroll::test {
namespace {

using lorq::test::TempDirFixture;

TEST(ComputeRow, LayoutKeepsTheFirstThirtyFieldsInTheirStoredOrder) {
    const auto& s = data::schema(u"b4");
    EXPECT_EQ(s.path, QStringLiteral("dbf/b4"));
    QStringList names;
    for (const auto& f : s.fields) names << f.name;
    // Names are compared in order, so a field inserted among the first thirty, which end with 發,
    // fails here. The nine after it are held to their order too.
    EXPECT_EQ(names, QStringList({"年月", "no", "月支薪額", "專業加給", "主管加給", "地域加給", "技術", "警勤",
                                  "原月支薪額", "原專業加給", "原主管加給", "所得", "稅", "公自", "補助公保", "勞自",
                                  "補助勞保", "健自", "補助健保", "退自", "補助退撫", "福利互助", "警察互助", "保額",
                                  "健額", "自付公保", "自付勞保", "自付健保", "自付退撫", "發", "天", "公提儲金",
                                  "自提儲金", "公提勞退", "註", "自提勞退", "勞退舊", "健一", "補充保費"}));
    EXPECT_EQ(s.field(u"年月"), dbf::FieldDef::text("年月", 5));
    EXPECT_EQ(s.field(u"no"), dbf::FieldDef::text("no", 5));
    // Six characters with three decimals leave two digits before the point, enough for the 31 days
    // of the longest month.
    EXPECT_EQ(s.field(u"天"), dbf::FieldDef::number("天", 6, 3));
    EXPECT_EQ(s.field(u"註"), dbf::FieldDef::text("註", 50));
    // Every amount the row holds has a field of its own, signed whole dollars.
    for (const auto& a : FixedPayRow::amountFields()) {
        const auto& f = s.field(a.name);
        EXPECT_EQ(f.type, dbf::FieldType::Numeric) << a.name.toStdString();
        EXPECT_EQ(f.decimals, 0) << a.name.toStdString();
        // The sign takes one of the characters, so a width of ten holds 9999999999 but goes no
        // lower than −999999999.
        EXPECT_GE(f.width, 10) << a.name.toStdString();
    }
}

// Gives each test an empty b4 in the fixture's directory. Tests write through a FixedPayTable over
// it and use b4 itself to count rows, compare raw bytes or change single fields.
class ComputeRowTable : public TempDirFixture {
protected:
    void SetUp() override { b4 = dbf::Table::create(file("b4"), data::schema(u"b4").fields); }

    // Sets the two key fields alone; the amounts stay 0 until a test fills them.
    FixedPayRow row(const char* month, const char* no) const {
        FixedPayRow r;
        r.年月 = QString::fromUtf8(month);
        r.no = QString::fromUtf8(no);
        return r;
    }

    dbf::Table b4;
};

TEST_F(ComputeRowTable, AnOutsideReaderSeesTheRowAsWritten) {
    if (!lorq::test::have(QStringLiteral("/usr/bin/python3"))) GTEST_SKIP() << "python3 missing";
    FixedPayTable t(b4);
    FixedPayRow r = row("11403", "00007");
    r.月支薪額 = 44970;
    r.所得 = 39248;
    r.勞自 = -1098; // a negative correction
    r.補充保費 = 633;
    r.天 = dec("15.5");
    r.註 = QStringLiteral("本月薪資實發  15.5000 / 31");
    t.append(r);
    // Another process opens the file next, so the table is closed first to have its contents
    // complete on disk.
    b4.close();

    // The script decodes text as cp950 and prints one JSON object: the field names in file order,
    // and the rows as maps from name to value. default=str turns values that JSON cannot hold,
    // such as dates, into text.
    const QString script = QStringLiteral(
        "import dbfread, json, sys\n"
        "t = dbfread.DBF(sys.argv[1], encoding='cp950')\n"
        "print(json.dumps({'fields': t.field_names, 'rows': [dict(r) for r in t]}, default=str))\n");
    QByteArray out;
    ASSERT_EQ(lorq::test::run(QStringLiteral("/usr/bin/python3"), {"-c", script, file("b4.dbf")}, &out), 0);
    const QJsonObject doc = QJsonDocument::fromJson(out).object();
    const QJsonArray fields = doc["fields"].toArray();
    ASSERT_EQ(fields.size(), 39);
    EXPECT_EQ(fields[0].toString(), QStringLiteral("年月"));
    EXPECT_EQ(fields[29].toString(), QStringLiteral("發"));
    EXPECT_EQ(fields[38].toString(), QStringLiteral("補充保費"));
    const QJsonArray rows = doc["rows"].toArray();
    ASSERT_EQ(rows.size(), 1);
    const QJsonObject o = rows[0].toObject();
    EXPECT_EQ(o["年月"].toString(), QStringLiteral("11403"));
    EXPECT_EQ(o["no"].toString(), QStringLiteral("00007"));
    EXPECT_EQ(o["月支薪額"].toInt(), 44970);
    EXPECT_EQ(o["所得"].toInt(), 39248);
    EXPECT_EQ(o["勞自"].toInt(), -1098);
    EXPECT_EQ(o["補充保費"].toInt(), 633);
    EXPECT_EQ(o["專業加給"].toInt(), 0); // a new row starts with every amount 0
    EXPECT_DOUBLE_EQ(o["天"].toDouble(), 15.5);
    EXPECT_EQ(o["註"].toString(), QStringLiteral("本月薪資實發  15.5000 / 31"));
}

TEST_F(ComputeRowTable, FindsRowsByTrimmedMonthAndNumber) {
    FixedPayTable t(b4);
    t.append(row("11402", "00001"));
    t.append(row("11403", "00001"));
    t.append(row("11403", "00002"));
    // Blanks around both keys are dropped before comparing. The result is a zero-based row
    // position, here the third row, or −1 when nothing matches.
    EXPECT_EQ(t.find(u" 11403 ", u"00002 "), 2);
    EXPECT_EQ(t.find(u"11403", u"00003"), -1);
    EXPECT_EQ(t.find(u"1140", u"00001"), -1); // not a begins-with test
    EXPECT_TRUE(t.hasMonth(u"11402"));
    EXPECT_FALSE(t.hasMonth(u"11404"));
    EXPECT_EQ(t.monthRows(u"11403"), QList<int>({1, 2}));
    EXPECT_EQ(t.read(2).no, QStringLiteral("00002"));
}

TEST_F(ComputeRowTable, RemovingRowsPacksTheTable) {
    FixedPayTable t(b4);
    t.append(row("11402", "00001"));
    t.append(row("11403", "00001"));
    t.append(row("11403", "00002"));
    t.removePerson(u"11403", u"00001");
    EXPECT_EQ(b4.rowCount(), 2);
    // The row has moved from position 2 to 1 because removal closes the gap. A position found
    // before a removal must therefore be looked up again.
    EXPECT_EQ(t.find(u"11403", u"00002"), 1);
    t.removeMonth(u"11403");
    EXPECT_EQ(b4.rowCount(), 1);
    EXPECT_TRUE(t.hasMonth(u"11402"));
}

TEST_F(ComputeRowTable, AMonthWithRowsIsRefusedEvenIfTheyCameFromElsewhere) {
    // A row that holds only a month, a number and an amount counts as a computed month.
    FixedPayTable t(b4);
    FixedPayRow annual = row("11403", "00009");
    annual.所得 = 1000;
    t.append(annual);
    const auto a2 = standards();
    const QList<StaffRecord> staff = {staffRecord()};
    try {
        // {114, 3} is stored as 11403, so the row appended above makes the month count as
        // computed. The refusal leaves the table as it was, with one row.
        writeMonth(b4, unitRates(), a2, staff, InsuredOverrides(), {114, 3});
        FAIL() << "a computed month was computed again";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("本月份已有資料，應先「刪除當月固定薪資」後方可再計算!!"));
    }
    EXPECT_EQ(b4.rowCount(), 1);
    t.removeMonth(u"11403");
    StaffRecord s = staffRecord();
    s.區月 = QStringLiteral("公");
    s.月支 = QStringLiteral("590");
    EXPECT_EQ(writeMonth(b4, unitRates(), a2, {s}, InsuredOverrides(), {114, 3}), 1);
    EXPECT_EQ(t.read(t.find(u"11403", u"00001")).月支薪額, 44970);
}

TEST_F(ComputeRowTable, AnAmountThatDoesNotFitIsRefusedAndTheMonthIsNotWritten) {
    FixedPayTable t(b4);
    FixedPayRow fits = row("11403", "00001");
    fits.月支薪額 = 9999999999;
    FixedPayRow tooWide = row("11403", "00002");
    tooWide.月支薪額 = 10000000000;
    try {
        // The fitting row comes first, so the empty table afterwards shows that a batch is written
        // whole or not at all. The message has to name both the field and the person number, which
        // lets a user find the amount.
        t.appendAll({fits, tooWide});
        FAIL() << "a value wider than its field was written";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("月支薪額"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("00002"))) << e.message().toStdString();
    }
    EXPECT_EQ(b4.rowCount(), 0);
    FixedPayRow negative = row("11403", "00003");
    negative.勞自 = -999999999;
    t.append(negative);
    negative.勞自 = -1000000000;
    EXPECT_THROW(t.append(negative), Error);
    EXPECT_EQ(b4.rowCount(), 1);
}

// A whole month and single rows take and refuse the same amounts at the edges of N(10,0),
// and store the same bytes.
TEST_F(ComputeRowTable, AMonthAndASingleRowAgreeAtTheEdgesOfTheFieldWidth) {
    struct Case {
        int64_t amount;
        bool fits;
    };
    // These lie on both sides of each limit. INT64_MIN has no positive counterpart in int64_t, so
    // a width check that negated the amount would overflow on it.
    const Case cases[] = {{0, true},           {9999999999, true},  {10000000000, false}, {-999999999, true},
                          {-1000000000, false}, {INT64_MAX, false},  {INT64_MIN, false},   {-1, true}};
    FixedPayTable t(b4);
    for (const Case& c : cases) {
        FixedPayRow r = row("11403", "00001");
        r.勞自 = c.amount;
        // An accepted amount adds two rows, one from each call, with the same month and number:
        // neither call turns down a repeated key. This position is the first of the pair.
        const int before = b4.rowCount();
        bool monthTook = true, rowTook = true;
        try {
            t.appendAll({r});
        } catch (const Error&) {
            monthTook = false;
        }
        try {
            t.append(r);
        } catch (const Error&) {
            rowTook = false;
        }
        EXPECT_EQ(monthTook, c.fits) << c.amount;
        EXPECT_EQ(rowTook, c.fits) << c.amount;
        ASSERT_EQ(b4.rowCount(), before + (c.fits ? 2 : 0)) << c.amount;
        if (c.fits) {
            EXPECT_EQ(b4.rawRecord(before), b4.rawRecord(before + 1)) << c.amount;
            EXPECT_EQ(t.read(before).勞自, c.amount);
        }
    }
}

TEST_F(ComputeRowTable, PerPersonRecomputeReplacesTheRowAndClearsAnEarlierProration) {
    const auto a2 = standards();
    UnitRates unit = unitRates();
    StaffRecord s = staffRecord();
    s.區月 = QStringLiteral("公");
    s.月支 = QStringLiteral("590");
    const PayMonth month{114, 3};
    const PersonInputs in{unit, a2, s, nullptr};
    FixedPayTable t(b4);
    // A second person in the same month shows that a recompute replaces one person's row and keeps
    // the others.
    t.append(row("11403", "00002"));

    DayCounts partial = DayCounts::fullMonth(month);
    partial.paid = dec("15.5");
    // 00001 has no row yet, so this call adds one. The later call replaces it, which is why the
    // month still has two rows at the end.
    recomputePerson(b4, in, month, partial);
    FixedPayRow stored = t.read(t.find(u"11403", u"00001"));
    EXPECT_EQ(stored.月支薪額, 22485);
    EXPECT_EQ(stored.天, dec("15.5"));
    EXPECT_EQ(stored.註, QStringLiteral("本月薪資實發  15.5000 / 31"));

    // The recompute starts from the staff record and the standards, not from the stored 22485, so
    // full pay returns and 天 and 註 are cleared.
    recomputePerson(b4, in, month, DayCounts::fullMonth(month));
    EXPECT_EQ(t.monthRows(u"11403").size(), 2);
    stored = t.read(t.find(u"11403", u"00001"));
    EXPECT_EQ(stored.月支薪額, 44970);
    EXPECT_EQ(stored.天, Decimal());
    EXPECT_EQ(stored.註, QString());
    EXPECT_EQ(stored, computeFixedPay(in, month));
}

TEST_F(ComputeRowTable, TaxFollowsACorrectedRow) {
    const auto a2 = standards();
    UnitRates unit = unitRates();
    StaffRecord s = staffRecord();
    s.區月 = QStringLiteral("公");
    s.月支 = QStringLiteral("590");
    s.健保口 = 0; // not insured here: the premium is charged on the salary
    FixedPayTable t(b4);
    const int at = t.append(computeFixedPay({unit, a2, s, nullptr}, {114, 3}));
    // A correction of the grid: base pay raised to 100000, the premium typed over.
    b4.setNumber(at, u"月支薪額", 100000);
    b4.setNumber(at, u"補充保費", 1);
    // Works from the stored row, not from the staff record's grade: base pay stays at 100000 and
    // 退自 at the 4722 computed for 44970. The result is both returned and written back.
    const FixedPayRow now = recomputeTax(b4, at, s, unit);
    // 100000 − 4722: A = 95000 × 12 − 577000 = 563000, b = 28150, INT(234.58) × 10
    EXPECT_EQ(now.所得, 95278);
    // 563000 does not exceed 稅_b1, 590000, so the rate is 0.05. The month's share, 28150 / 12 =
    // 2345.83, is cut down to whole tens.
    EXPECT_EQ(now.稅, 2340);
    EXPECT_EQ(now.補充保費, 2010); // ROUND(95278 × 0.0211)
    EXPECT_EQ(t.read(at), now);
}

TEST_F(ComputeRowTable, StaffKeysAndCodesAreTrimmedOfTheSameBlanksAsThePayStandards) {
    // Stored text is padded with blanks or NUL bytes; an ideographic space is content, so a
    // key stored with one matches only a pay standard stored with one.
    dbf::Table a2 = dbf::Table::create(file("a2"), data::schema(u"a2").fields);
    a2.append({{"區分", QStringLiteral("公")}, {"薪額", QStringLiteral("590")}, {"月支", Decimal(44970)},
               {"公保", Decimal(44970)}});
    // The two 505 rows differ in a trailing ideographic space, and they have different pay so that
    // the result tells which one matched.
    a2.append({{"區分", QStringLiteral("公")}, {"薪額", QStringLiteral("505")}, {"月支", Decimal(38460)}});
    a2.append({{"區分", QStringLiteral("公")}, {"薪額", QStringLiteral("505　")}, {"月支", Decimal(38000)}});
    dbf::Table b1 = dbf::Table::create(file("b1"), data::schema(u"b1").fields);
    b1.append({{"no", QStringLiteral("00001")}, {"姓名", QStringLiteral("測試")}, {"區月", QStringLiteral("公")},
               {"月支", QStringLiteral("505　")}, {"月支比", Decimal(1)}});
    b1.append({{"no", QStringLiteral("00002")}, {"姓名", QStringLiteral("測試")}, {"區月", QStringLiteral("公")},
               {"月支", QString::fromUtf16(u"590\0", 4)}, {"月支比", Decimal(1)},
               {"保險", QString::fromUtf16(u"公保\0\0", 4)}, {"保比", Decimal(1)}});
    const master::PayStandards standards = master::PayStandards::fromTable(a2);
    const QList<StaffRecord> staff = StaffRecord::loadAll(b1);
    ASSERT_EQ(staff.size(), 2);
    const UnitRates unit = unitRates();
    // 38000 belongs to the row stored with the ideographic space; 38460 would mean that the space
    // had been trimmed from the key.
    EXPECT_EQ(computeFixedPay({unit, standards, staff[0], nullptr}, {114, 3}).月支薪額, 38000);
    // The code 公保: ROUND(44970 × 0.0722) = 3247, of which ROUND(3247 × 0.35) is the employee's.
    const FixedPayRow civil = computeFixedPay({unit, standards, staff[1], nullptr}, {114, 3});
    EXPECT_EQ(civil.月支薪額, 44970);
    EXPECT_EQ(civil.公自, 1136);
    EXPECT_EQ(civil.補助公保, 2111);
}

} // namespace
} // namespace lorq::payroll::test
