// The retirees' consolation amount: the pension ratio, the months, the concurrent pension and
// the tax; and the year's work over the ledger: computing, the grid edits that write the staff
// record, the register and e-mail data and the statistics.
#include "bonus/consolation.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "support/fixture.h"
#include <gtest/gtest.h>

namespace lorq::bonus::test {
namespace {

Decimal d(const char* s) { return Decimal::fromString(QString::fromUtf8(s)); }

TEST(Consolation, PensionRatioAndAmount) {
    struct Ratio {
        const char *oldYears, *newYears, *ratio;
    };
    for (const Ratio& r : {Ratio{"10", "10", "0.80"}, Ratio{"30", "10", "0.95"}, Ratio{"0", "5", "0.65"},
                           Ratio{"40", "0", "0.95"}, Ratio{"12.5", "0", "0.725"}})
        EXPECT_EQ(pensionRatio(d(r.oldYears), d(r.newYears)), d(r.ratio)) << r.oldYears << "+" << r.newYears;

    ConsolationSettings s;
    s.multiple = 1;
    struct Case {
        const char* why;
        const char *months, *concurrent;
        qint64 amount;
    };
    const QList<Case> cases{
        {"a year at 0.80 of 50,000", "12", "0", 40000},
        {"half a year", "6", "0", 20000},
        {"a two-thirds concurrent pension: 26,666.67 rounds to 26,667, not 26,800", "12", "0.67", 26667},
        {"half a pension drawn monthly", "12", "0.5", 20000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(consolationAmount(50000, 10, 10, d(c.concurrent), d(c.months), 0, s).amount, Decimal(c.amount)) << c.why;
    // The amount is rounded before the concurrent ratio: 7 months of 50,001 at 0.80 is 23,334.
    EXPECT_EQ(consolationAmount(50001, 10, 10, d("0.5"), 7, 0, s).amount, Decimal(11667));
}

TEST(Consolation, TaxOnlyWhenTaxable) {
    ConsolationSettings s;
    s.multiple = 1;
    s.taxRate = d("0.05");
    s.taxFloor = 2001;
    // Not taxable: the stored taxable part and tax stay.
    Consolation kept = consolationAmount(50000, 10, 10, 0, 12, 0, s, {0, 123, 45});
    EXPECT_EQ(kept.taxable, Decimal(123));
    EXPECT_EQ(kept.tax, Decimal(45));
    s.taxable = true;
    // 40,000 x 0.9 = 36,000 taxable; tax 1,800 is below the floor.
    Consolation c = consolationAmount(50000, 10, 10, 0, 12, d("0.1"), s);
    EXPECT_EQ(c.taxable, Decimal(36000));
    EXPECT_EQ(c.tax, Decimal(0));
    // The tax comes from the unrounded taxable part: 45,001 x 0.95 = 42,750.95; x 0.05 = 2,137.55.
    c = consolationTax(45001, d("0.05"), s);
    EXPECT_EQ(c.taxable, Decimal(42751));
    EXPECT_EQ(c.tax, Decimal(2138));
}

TEST(Consolation, NewSystemYearsKeepThirtyFiveInAllAndNeverBelowZero) {
    EXPECT_EQ(limitedNewYears(25, 15), Decimal(20));
    EXPECT_EQ(limitedNewYears(5, 40), Decimal(0));
    EXPECT_EQ(limitedNewYears(d("10.5"), 10), d("10.5"));
}

class ConsolationYear : public lorq::test::RootFixture {
protected:
    void SetUp() override {
        RootFixture::SetUp();
        a1 = dbf::Table::open(root::table(QStringLiteral("dbf/a1")));
        a1.setValues(0, {{QStringLiteral("問_倍"), Decimal(1)}, {QStringLiteral("問_稅"), Decimal(1)},
                         {QStringLiteral("稅_比"), d("0.05")}, {QStringLiteral("稅_下"), Decimal(2001)}});
        a2 = dbf::Table::open(root::table(QStringLiteral("dbf/a2")));
        b1 = dbf::Table::open(root::table(QStringLiteral("dbf/b1")));
        c8 = ConsolationWork::openLedger();
        list = dbf::Table::create(root::table(QStringLiteral("sql/問")), ConsolationWork::listFields());
        // Shipped pay standard: 公 800 is 61,660.
        struct P {
            const char *no, *name, *cls, *grade, *oldYears, *newYears, *mail;
        };
        for (const P& p : {P{"00001", "甲", "A", "800", "10", "10", "jia@x.example"}, P{"00002", "乙", "B", "800", "0", "0", ""},
                           P{"00003", "丙", "A", "999", "20", "0", ""}, P{"00004", "丁", "1", "800", "20", "0", ""}})
            b1.append({{QStringLiteral("no"), QString::fromUtf8(p.no)}, {QStringLiteral("姓名"), QString::fromUtf8(p.name)},
                       {QStringLiteral("支薪"), QString::fromUtf8(p.cls)}, {QStringLiteral("區月"), QStringLiteral("公")},
                       {QStringLiteral("月支"), QString::fromUtf8(p.grade)}, {QStringLiteral("退_舊"), d(p.oldYears)},
                       {QStringLiteral("退_新"), d(p.newYears)}, {QStringLiteral("mail"), QString::fromUtf8(p.mail)},
                       {QStringLiteral("退_年"), QDate(2020, 8, 1)}});
        work = std::make_unique<ConsolationWork>(ConsolationWork::Tables{&a1, &a2, &b1, &c8, &list});
        work->setYear(QStringLiteral("114"));
    }
    void TearDown() override {
        work.reset();
        for (dbf::Table* t : {&a1, &a2, &b1, &c8, &list}) t->close();
        RootFixture::TearDown();
    }
    int listed(const char* no) {
        for (int k : list.visibleRows())
            if (list.trimmed(k, u"no") == QString::fromUtf8(no)) return k;
        return -1;
    }
    dbf::Table a1, a2, b1, c8, list;
    std::unique_ptr<ConsolationWork> work;
};

TEST_F(ConsolationYear, ComputedEditedListedAndCounted) {
    work->computeAll();
    // 甲: 61,660 x 0.80 = 49,328; taxed 2,466. 丙: no grade in the standards, amount 0. 乙 has no years.
    ASSERT_EQ(c8.visibleCount(), 2);
    EXPECT_EQ(c8.number(work->findRow(QStringLiteral("00001")), u"金額"), Decimal(49328));
    EXPECT_EQ(c8.number(work->findRow(QStringLiteral("00001")), u"稅"), Decimal(2466));
    EXPECT_EQ(c8.number(work->findRow(QStringLiteral("00003")), u"金額"), Decimal(0));
    work->list();
    ASSERT_EQ(list.visibleCount(), 3) << "class A and B in name order, 丁 is not a retiree";
    EXPECT_EQ(list.number(listed("00001"), u"金額"), Decimal(49328));

    // 新制 25 with 10 old: 25 is stored; a 兼領 of 0.67 recomputes at once and writes b1.
    work->editNewYears(listed("00001"), 30);
    EXPECT_EQ(b1.number(0, u"退_新"), Decimal(25));
    work->editConcurrent(listed("00001"), d("0.67"));
    EXPECT_EQ(b1.number(0, u"退_比"), d("0.67"));
    // 61,660 x 0.95 = 58,577; x 2/3 = 39,051.33 -> 39,051.
    EXPECT_EQ(c8.number(work->findRow(QStringLiteral("00001")), u"金額"), Decimal(39051));
    // Months typed for a retiree without years do nothing; an amount typed makes the row.
    work->editMonths(listed("00002"), 6);
    EXPECT_EQ(work->findRow(QStringLiteral("00002")), -1);
    work->editAmount(listed("00002"), 12345);
    EXPECT_EQ(c8.number(work->findRow(QStringLiteral("00002")), u"金額"), Decimal(12345));
    EXPECT_EQ(c8.number(work->findRow(QStringLiteral("00002")), u"應稅"), Decimal(12345));

    // The register leaves out the typed amount without a grade row (乙 800 has one) and 丙's 0.
    const dbf::RowSet reg = work->registerRows();
    ASSERT_EQ(reg.size(), 2);
    EXPECT_EQ(reg.number(0, u"月支"), Decimal(61660));
    const dbf::RowSet mail = work->mailRows();
    ASSERT_EQ(mail.size(), 1);
    EXPECT_EQ(mail.text(0, u"舊比"), QStringLiteral("70%"));
    EXPECT_EQ(mail.text(0, u"新比"), QStringLiteral("25%"));
    EXPECT_EQ(mail.trimmed(0, u"兼比"), QStringLiteral("兼領67%月退"));
    EXPECT_EQ(mail.number(0, u"實"), Decimal(39051)) << "1,953 of tax is below the floor";

    // Both have a taxable part and no tax: counted as untaxed.
    const WithholdingCounts counts = work->withholding();
    EXPECT_EQ(counts.taxedCount, 0);
    EXPECT_EQ(counts.untaxedCount, 2);
    EXPECT_EQ(counts.untaxedIncome, Decimal(39051 + 12345));

    // 舊制 40 is stored unchanged, the pension ratio stays at 0.95 and the amount with it; the
    // old-system share of the notice takes the three places it needs.
    work->editOldYears(listed("00001"), 40);
    EXPECT_EQ(b1.number(0, u"退_舊"), Decimal(40));
    EXPECT_EQ(c8.number(work->findRow(QStringLiteral("00001")), u"金額"), Decimal(39051));
    EXPECT_EQ(work->mailRows().text(0, u"舊比"), QStringLiteral("100%"));
}

} // namespace
} // namespace lorq::bonus::test
