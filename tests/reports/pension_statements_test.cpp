// The pension-fund statements of a month: one per group, their brackets, change records and
// amount in capital numerals, and what they print.
#include "pension_fixture.h"
#include "payroll/print_conventions.h"
#include "reports/capital_numerals.h"
#include "platform/report/output.h"
#include "platform/report/render.h"
#include "reports/screens/printing.h"
#include <QFile>
#include <QTemporaryDir>

using namespace lorq;
using namespace lorq::reports;
using namespace lorq::reports::test;

namespace {

// The result points into the list, which must outlive it. A group without a statement gives null.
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
    // Brackets count from 1. The two equal civil entries of 80,000 do not share the count: both
    // people stand in the third. 教 counts 2,800 + 4,100 = 6,900, because 00004's 43,000 x 2 =
    // 86,000 matches no bracket. 軍 has 35,000 x 2 = 70,000 in first place, and its two grades of
    // 30,000 make a single 60,000.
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
        // Change records are kept apart from the contributions and meet them only in the amount
        // text: for 公 10,000 + 1,500, for 警 6,200 - 500.
        EXPECT_EQ(s->changeTotal, c.changes) << c.group << ": " << c.why;
        EXPECT_EQ(s->amountText, numerals::capitalAmount(c.contributions + c.changes))
            << c.group << ": the amount is the contributions plus the change records";
    }
    EXPECT_EQ(find(list, "軍")->brackets, (QList<int64_t>{70000, 60000}));
    // Both teachers are listed even though only one is counted, so the list and the count may
    // differ.
    EXPECT_EQ(find(list, "教")->persons.size(), 2);
    // d3 has no record for a military member, and the statement still carries one empty line.
    EXPECT_EQ(find(list, "軍")->changes.size(), 1) << "one blank change line";
    EXPECT_EQ(find(list, "軍")->changes.trimmed(0, u"姓名"), QString());
}

TEST_F(PensionFixture, WithoutTeachersOrPoliceTheTeachersStatementGoesAndThePoliceStatementStays) {
    pension::Run r = run();
    // Only one civil servant is left. The military statement goes as well, while the police one is
    // still made with nobody on it.
    r.staff = StaffFilter::persons({QStringLiteral("00001")});
    const auto list = pension::pensionStatements(*tables, r);
    QStringList groups;
    for (const auto& s : list) groups << s.group;
    EXPECT_EQ(groups, QStringList({"公", "警"}));
    const pension::Statement* police = find(list, "警");
    EXPECT_FALSE(police->counts.anyCounted());
    EXPECT_EQ(police->amountText, QString()) << "nobody counted: no amount";
    // The -500 belongs to 00002, who is outside the staff filter, so the filter does not narrow
    // the change records.
    EXPECT_EQ(police->changeTotal, -500) << "the change amount is kept for the print";
    pension::writeStatement(*police);
    EXPECT_EQ(Table::open(spread::countsPath()).visibleCount(), 0) << "nobody counted: 退_2 has no row";
    // The counts table stays empty, so the change amount has to reach the page through the row
    // that printedCounts supplies.
    EXPECT_EQ(pension::printedCounts(*police).number(0, spread::kChangesField).toInt64(), -500);
    EXPECT_EQ(Table::open(root::table(QStringLiteral("sql/退_3"))).visibleCount(), 1);
}

TEST_F(PensionFixture, AMonthWhoseSharesSumToARefundIsListedByNeitherProgram) {
    // 00001's month row turned into a refund: a negative premium and a negative contribution.
    {
        Table b4 = Table::open(table("b4"), dbf::OpenMode::Exclusive);
        // The row is changed by its position, so this makes sure it is the one meant before
        // anything is written.
        ASSERT_EQ(b4.trimmed(0, u"no"), QStringLiteral("00001"));
        b4.setValues(0, {{QStringLiteral("公自"), n(-1011)}, {QStringLiteral("補助公保"), n(0)},
                         {QStringLiteral("退自"), n(-2000)}, {QStringLiteral("補助退撫"), n(0)}});
    }
    // The handles are opened again so that the calculation reads the changed row.
    open();
    const pension::InsuranceSpread s = pension::insuranceSpread(*tables, run());
    // 00001 has a negative sum and 00005 a sum of 0, which leaves four of the six.
    EXPECT_EQ(s.persons.size(), 4) << "only a sum above 0 is listed";
    for (int i = 0; i < s.persons.size(); ++i) EXPECT_NE(s.persons.trimmed(i, u"no"), QStringLiteral("00001"));
    // Bracket 1 is the refund's own 40,000 here. 00003 with 50,000 is in the total but not in this
    // bracket, so these brackets are not numbered like those of the statements.
    EXPECT_EQ(s.counts.persons[1], 0) << "the refund is not counted in its bracket";
    // 00004 and 00006 are listed, but their insured amounts of 43,000 and 41,000 match no bracket,
    // so their shares stay out of the total.
    EXPECT_EQ(s.counts.employee[spread::kTotal], 1137 + 1264);

    const auto list = pension::pensionStatements(*tables, run());
    const pension::Statement* civil = find(list, "公");
    ASSERT_NE(civil, nullptr);
    EXPECT_EQ(civil->persons.size(), 1) << "only 00006 pays in";
    EXPECT_EQ(civil->counts.persons[spread::kTotal], 1);
    EXPECT_EQ(civil->counts.whole[spread::kTotal], 5000);
}

// Returns the text of a PDF with its layout kept. The normalization folds compatibility forms,
// such as full-width digits and spaces, into ordinary characters, so the searches do not depend on
// which form the page used.
QString pdfText(const QString& pdf) {
    QByteArray text;
    EXPECT_EQ(lorq::test::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &text), 0);
    return QString::fromUtf8(text).normalized(QString::NormalizationForm_KC);
}

// The catalogue runs a program with a printer that writes each request as a PDF file.
struct Printed {
    PrintRequest request;
    QString text; // pdftotext of its page
};
// Runs a catalogue program and collects each request with the text of its page. ctx keeps the
// callback afterwards, and that refers to the local list and to folder, so ctx must not be run
// again once this returns.
QList<Printed> runAndPrint(const char* program, RunContext& ctx, const QString& folder) {
    QList<Printed> out;
    ctx.print = [&](const PrintRequest& r) {
        const report::Job job = screens::jobOf(r);
        // The number starts at 1 in every run, so a later run in the same folder writes over the
        // earlier files. The text has been read by then.
        const QString pdf = QStringLiteral("%1/print%2.pdf").arg(folder).arg(out.size() + 1);
        report::writePdf({job}, pdf);
        out.append({r, pdfText(pdf)});
    };
    EXPECT_TRUE(runProgram(QString::fromUtf8(program), ctx));
    return out;
}

TEST_F(PensionFixture, ThreeCopiesPrintEachStatementThreeTimesWithItsCopyNumber) {
    // The page text can only be read with this outside tool, so the test is skipped where it is
    // not installed.
    if (!lorq::test::have(QStringLiteral("pdftotext"))) GTEST_SKIP() << "pdftotext missing";
    RunContext ctx;
    ctx.month = QStringLiteral("11405");
    ctx.preview = false;
    ctx.threeCopies = true;
    ctx.signature = QStringLiteral("承辦人　　主計");
    const auto printed = runAndPrint("統計_退撫", ctx, root());
    ASSERT_EQ(printed.size(), 12) << "four statements, three copies each";
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(printed[i].request.copies, 1) << "each copy goes to the printer without the dialog";
        // The three copies of a statement come out together before the next statement: prints 0 to
        // 2 are civil, 3 to 5 police, 6 to 8 teachers and 9 to 11 military. The positions used
        // below rest on this.
        EXPECT_EQ(printed[i].request.values.value(QStringLiteral("az")), dbf::Value(Decimal(i % 3 + 1)));
    }
    const QString civil = printed[0].text;
    EXPECT_EQ(printed[0].request.layout, QStringLiteral("退撫_公"));
    EXPECT_TRUE(civil.contains(QStringLiteral("公教人員退撫基金提撥統計表")));
    EXPECT_TRUE(civil.contains(QStringLiteral("公務人員")));
    EXPECT_TRUE(civil.contains(QStringLiteral("第一聯")));
    // 10,000 of contributions plus 1,500 of changes, 11,500 in capital numerals. The police page
    // below has 6,200 - 500 = 5,700.
    EXPECT_TRUE(civil.contains(QStringLiteral("壹萬壹仟伍佰元整")));
    EXPECT_TRUE(civil.contains(QStringLiteral("甲公務")));
    EXPECT_FALSE(civil.contains(QStringLiteral("乙警察")));
    EXPECT_TRUE(civil.contains(QStringLiteral("80,000")));
    EXPECT_TRUE(civil.contains(QStringLiteral("承辦人")));
    EXPECT_TRUE(printed[2].text.contains(QStringLiteral("第三聯")));
    EXPECT_TRUE(printed[3].text.contains(QStringLiteral("警察人員")));
    EXPECT_TRUE(printed[3].text.contains(QStringLiteral("伍仟柒佰元整")));
    EXPECT_EQ(printed[9].request.layout, QStringLiteral("退撫_軍"));
    EXPECT_TRUE(printed[9].text.contains(QStringLiteral("軍職人員退撫基金提撥統計表")));
    EXPECT_TRUE(printed[9].text.contains(QStringLiteral("參仟元整")));
    EXPECT_TRUE(printed[9].text.contains(QStringLiteral("70,000")));
}

TEST_F(PensionFixture, APreviewOrASinglePrintShowsEachStatementOnceAndTheInsuranceStatisticsPrint) {
    if (!lorq::test::have(QStringLiteral("pdftotext"))) GTEST_SKIP() << "pdftotext missing";
    // Two ways lead to a single copy: a preview even with three copies asked for, and a print
    // without them. Neither shows a copy number.
    for (bool preview : {true, false}) {
        RunContext ctx;
        ctx.month = QStringLiteral("11405");
        ctx.preview = preview;
        ctx.threeCopies = preview; // previewed, three copies are shown once
        const auto printed = runAndPrint("統計_退撫", ctx, root());
        ASSERT_EQ(printed.size(), 4);
        EXPECT_EQ(printed[0].request.preview, preview);
        EXPECT_EQ(printed[0].request.copies, 0) << "the printer dialog when printed";
        EXPECT_FALSE(printed[0].text.contains(QStringLiteral("聯")));
    }
    RunContext ctx;
    ctx.month = QStringLiteral("11405");
    const auto printed = runAndPrint("統計_公保", ctx, root());
    ASSERT_EQ(printed.size(), 1);
    const QString text = printed[0].text;
    EXPECT_TRUE(text.contains(QStringLiteral("公教人員保險保費統計表")));
    EXPECT_TRUE(text.contains(QStringLiteral("114 年 05 月")));
    // 2,888 is the premium of 00001, 1,011 + 1,877. The total below adds 3,249 for 00002 and 3,611
    // for 00003: 9,748.
    EXPECT_TRUE(text.contains(QStringLiteral("2,888")));
    EXPECT_TRUE(text.contains(QStringLiteral("9,748")));
    // The three people behind that total. 00004 and 00006 match no bracket and 00005 has no
    // premium.
    EXPECT_EQ(Table::open(spread::countsPath()).integer(0, u"a51"), 3) << "the scratch tables hold the run";
}

} // namespace
