// The pension-fund statements of a month: one per group, their brackets, change records and
// amount in capital numerals, and what they print.
#include "pension_fixture.h"
#include "payroll/print_conventions.h"
#include "reports/capital_numerals.h"
#include "reports/screens/pension_print.h"
#include "support/printing.h"
#include <QFile>
#include <QTemporaryDir>

using namespace lorq;
using namespace lorq::reports;
using namespace lorq::reports::test;

namespace {

const pension::Statement* find(const QList<pension::Statement>& list, const char* group) {
    for (const auto& s : list)
        if (s.group == QString::fromUtf8(group)) return &s;
    return nullptr;
}

TEST_F(PensionFixture, EachGroupSpreadsItsContributionsAndAddsItsOwnChangeRecords) {
    const auto list = pension::pensionStatements(*tables, run());
    QStringList groups;
    for (const auto& s : list) groups << s.group;
    EXPECT_EQ(groups, QStringList({"公", "警", "教", "軍"}));

    struct Case {
        const char* group;
        const char* layout;
        int bracket;          // where the group's first counted person stands
        int64_t counted;      // a51
        int64_t contributions; // b51
        int64_t changes;      // the group's change records
        const char* why;
    };
    const Case cases[] = {
        // Bases: 40,000 x 2 = 80,000, the third entry of 100,000 / 90,000 / 80,000 / 80,000.
        {"公", "退撫_公", 3, 2, 10000, 1500, "the police member's record stays off the civil statement"},
        {"警", "退撫_公", 2, 1, 6200, -500, "the police statement takes its own member's record"},
        {"教", "退撫_公", 1, 1, 6900, 700, "a teacher whose base is no grade base is left out, totals included"},
        {"軍", "退撫_軍", 1, 1, 3000, 0, "military brackets are the distinct bases, highest first"},
    };
    for (const Case& c : cases) {
        const pension::Statement* s = find(list, c.group);
        ASSERT_NE(s, nullptr) << c.group;
        EXPECT_EQ(s->layout, QString::fromUtf8(c.layout)) << c.group;
        EXPECT_EQ(s->counts.label, QString::fromUtf8(c.group));
        EXPECT_EQ(s->counts.persons[c.bracket], c.counted) << c.group << ": " << c.why;
        EXPECT_EQ(s->counts.persons[spread::kTotal], c.counted) << c.group << ": " << c.why;
        EXPECT_EQ(s->counts.whole[spread::kTotal], c.contributions) << c.group;
        EXPECT_EQ(s->changeTotal, c.changes) << c.group << ": " << c.why;
        EXPECT_EQ(s->amountText, numerals::capitalAmount(c.contributions + c.changes))
            << c.group << ": the amount is the contributions plus the change records";
    }
    EXPECT_EQ(find(list, "軍")->brackets, (QList<int64_t>{70000, 60000}));
    EXPECT_EQ(find(list, "教")->persons.size(), 2);
    EXPECT_EQ(find(list, "軍")->changes.size(), 1) << "one blank change line";
    EXPECT_EQ(find(list, "軍")->changes.trimmed(0, u"姓名"), QString());
}

TEST_F(PensionFixture, WithoutTeachersOrPoliceTheTeachersStatementGoesAndThePoliceStatementStays) {
    pension::Run r = run();
    r.staff = [](const dbf::RowSet::Ref& staff) { return staff.trimmed(u"no") == u"00001"; };
    const auto list = pension::pensionStatements(*tables, r);
    QStringList groups;
    for (const auto& s : list) groups << s.group;
    EXPECT_EQ(groups, QStringList({"公", "警"}));
    const pension::Statement* police = find(list, "警");
    EXPECT_FALSE(police->counts.anyCounted());
    EXPECT_EQ(police->amountText, QString()) << "nobody counted: no amount";
    EXPECT_EQ(police->changeTotal, -500) << "the change amount is kept for the print";
    pension::writeStatement(*police);
    EXPECT_EQ(Table::open(spread::countsPath()).visibleCount(), 0) << "nobody counted: 退_2 has no row";
    EXPECT_EQ(pension::printedCounts(*police).number(0, spread::kChangesField).toInt64(), -500);
    EXPECT_EQ(Table::open(root::table(QStringLiteral("sql/退_3"))).visibleCount(), 1);
}

QString pdfText(const QString& pdf) {
    QByteArray text;
    EXPECT_EQ(lorq::test::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &text), 0);
    return QString::fromUtf8(text).normalized(QString::NormalizationForm_KC);
}

TEST_F(PensionFixture, ThreeCopiesPrintEachStatementThreeTimesWithItsCopyNumber) {
    if (!lorq::test::have(QStringLiteral("pdftotext"))) GTEST_SKIP() << "pdftotext missing";
    payroll::setSignature(QStringLiteral("承辦人　　主計"));
    QTemporaryDir folder;
    int count = 0;
    lorq::test::printIntoFolder(folder, count);
    pension::Run r = run();
    r.threeCopies = true;
    pension::printPensionStatistics(*tables, r);
    report::setPrinterFactory({});
    ASSERT_EQ(count, 12) << "four statements, three copies each";
    const QString civil = pdfText(folder.filePath(QStringLiteral("print1.pdf")));
    EXPECT_TRUE(civil.contains(QStringLiteral("公教人員退撫基金提撥統計表")));
    EXPECT_TRUE(civil.contains(QStringLiteral("公務人員")));
    EXPECT_TRUE(civil.contains(QStringLiteral("第一聯")));
    EXPECT_TRUE(civil.contains(QStringLiteral("壹萬壹仟伍佰元整")));
    EXPECT_TRUE(civil.contains(QStringLiteral("甲公務")));
    EXPECT_FALSE(civil.contains(QStringLiteral("乙警察")));
    EXPECT_TRUE(civil.contains(QStringLiteral("80,000")));
    EXPECT_TRUE(civil.contains(QStringLiteral("承辦人")));
    EXPECT_TRUE(pdfText(folder.filePath(QStringLiteral("print3.pdf"))).contains(QStringLiteral("第三聯")));
    const QString police = pdfText(folder.filePath(QStringLiteral("print4.pdf")));
    EXPECT_TRUE(police.contains(QStringLiteral("警察人員")));
    EXPECT_TRUE(police.contains(QStringLiteral("伍仟柒佰元整")));
    const QString military = pdfText(folder.filePath(QStringLiteral("print10.pdf")));
    EXPECT_TRUE(military.contains(QStringLiteral("軍職人員退撫基金提撥統計表")));
    EXPECT_TRUE(military.contains(QStringLiteral("參仟元整")));
    EXPECT_TRUE(military.contains(QStringLiteral("70,000")));
}

TEST_F(PensionFixture, ASinglePrintGoesOnceThroughThePrinterDialogAndTheInsuranceStatisticsPrint) {
    if (!lorq::test::have(QStringLiteral("pdftotext"))) GTEST_SKIP() << "pdftotext missing";
    QTemporaryDir folder;
    int count = 0;
    lorq::test::printIntoFolder(folder, count);
    for (int i = 0; i < 5; ++i) lorq::test::acceptPrintDialogWhenShown();
    pension::printPensionStatistics(*tables, run());
    EXPECT_EQ(count, 4);
    EXPECT_FALSE(pdfText(folder.filePath(QStringLiteral("print1.pdf"))).contains(QStringLiteral("第一聯")));
    pension::printInsuranceStatistics(*tables, run());
    report::setPrinterFactory({});
    ASSERT_EQ(count, 5);
    const QString text = pdfText(folder.filePath(QStringLiteral("print5.pdf")));
    EXPECT_TRUE(text.contains(QStringLiteral("公教人員保險保費統計表")));
    EXPECT_TRUE(text.contains(QStringLiteral("114 年 05 月")));
    EXPECT_TRUE(text.contains(QStringLiteral("2,888")));
    EXPECT_TRUE(text.contains(QStringLiteral("9,748")));
}

} // namespace
