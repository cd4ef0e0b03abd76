// The release's dated corrections of past months: the list, and the health-premium
// catch-up, the health-premium difference and the taxable-income correction on the month
// screen.
#include "payroll/month_corrections.h"
#include "platform/core/error.h"
#include "xb1_support.h"

namespace lorq::payroll::test {
namespace {

const QString k11402 = QStringLiteral("11402");
const QString k11403 = QStringLiteral("11403");

TEST(DatedCorrections, ListReadsKindsAndMonthsAndRefusesAnythingElse) {
    // The text mixes what the parser has to skip or tolerate: a comment line, an empty line, a
    // trailing comment, leading spaces, a tab as separator and a carriage return before the
    // newline.
    const QList<DatedCorrection> list = parseCorrections(QStringLiteral("# a comment\n"
                                                                        "\n"
                                                                        "健保補計 11403   # after the entry too\n"
                                                                        "  健保差額\t11403\n"
                                                                        "應稅所得 10001\r\n"),
                                                         QStringLiteral("list.txt"));
    ASSERT_EQ(list.size(), 3);
    // Entries come back in the order of the list.
    EXPECT_EQ(list[0], (DatedCorrection{CorrectionKind::HealthCatchUp, k11403}));
    EXPECT_EQ(list[1], (DatedCorrection{CorrectionKind::HealthDifference, k11403}));
    EXPECT_EQ(list[2], (DatedCorrection{CorrectionKind::TaxableIncome, QStringLiteral("10001")}));

    struct Case {
        DatedCorrection c;
        const char* base;
        const char* caption;
    };
    // The base is the month before the target, also across a year end: 11401 gives 11312, and
    // 10001 gives 9912 with one digit fewer. The catch-up caption names the target month first and
    // then the base, as in 03-02.
    const Case cases[] = {
        {{CorrectionKind::HealthCatchUp, k11403}, "11402", "計算 03-02 健保差額"},
        {{CorrectionKind::HealthCatchUp, QStringLiteral("11401")}, "11312", "計算 01-12 健保差額"},
        {{CorrectionKind::HealthDifference, QStringLiteral("10001")}, "9912", "計算健保差額至 10001"},
        {{CorrectionKind::TaxableIncome, QStringLiteral("9910")}, "9909", "重計9910應稅所得"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.c.base(), QString::fromUtf8(c.base)) << c.caption;
        EXPECT_EQ(c.c.caption(), QString::fromUtf8(c.caption));
    }

    for (const char* bad : {"健保 11403",         // no such kind
                            "健保差額 11413",     // no month 13
                            "健保差額 011403",    // not a month key as the rows write it
                            "健保差額 11403 1",   // a third word
                            "健保差額",           // no month
                            "健保差額 11403\n健保差額 11403"}) { // listed twice
        try {
            parseCorrections(QString::fromUtf8(bad), QStringLiteral("list.txt"));
            ADD_FAILURE() << "accepted: " << bad;
        } catch (const Error& e) {
            // The message has to open with the list's name and go on to a line number. In the last
            // case the first line is valid by itself and is refused only through its repetition.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("list.txt 第 "))) << e.message().toStdString();
        }
    }
}

// Opens no screen in advance, so a case can write its own list before constructing one.
class Xb1Corrections : public Xb1Test {};

TEST_F(Xb1Corrections, ShippedListIsReadAndAMissingListIsEmpty) {
    EXPECT_TRUE(QFile::exists(correctionsFile())) << "the release carries its list";
    EXPECT_NO_THROW(loadCorrections(correctionsFile()));
    // A missing list counts as no corrections, unlike a list with a bad line, which throws.
    EXPECT_TRUE(loadCorrections(file(QStringLiteral("no_such_list.txt"))).isEmpty());

    // A list that cannot be read keeps the screen from opening, with its line named.
    writeCorrections(QStringLiteral("健保差額 11403\n應稅 11403\n"));
    try {
        payroll::Xb1Screen s([](QWidget*) {});
        ADD_FAILURE() << "opened over a bad list";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("第 2 行"))) << e.message().toStdString();
    }
}

// The base month 11402 computed, then changed as if computed at other rates: 00001's
// employee share 100 lower and employer share 79 higher than in the target month, 00002
// without a base row. The target month's computation gives 00001 健自 3582 and 補助健保 6521.
class Xb1HealthCorrections : public Xb1Test {
protected:
    // The list is written before open() because the screen reads it while being constructed. The
    // base month is computed before its rows are altered, since the altered amounts have to
    // replace computed ones.
    void prepare(const QString& list) {
        writeCorrections(list);
        open();
        computeMonth(QStringLiteral("114"), QStringLiteral("02"));
        // Against the target month the two amounts differ in opposite directions: 3582 − 3482 =
        // 100 and 6521 − 6600 = −79. One row thus tests an increase and a decrease together.
        setStored(k11402, QStringLiteral("00001"), "健自", 3482);
        setStored(k11402, QStringLiteral("00001"), "補助健保", 6600);
        prompt::Script answers;
        answers.then(prompt::Answer::Ok);
        chooseView(QStringLiteral("應扣"));
        chooseOption(QStringLiteral("全部"));
        // A click in column 0 asks whether to delete the person's row of the month shown, which
        // the scripted Ok confirms. The grid must list 00002 first, hence the view and option
        // chosen above.
        clickCell(gridRowOf(QStringLiteral("00002")), 0);
        ASSERT_FALSE(stored(k11402, QStringLiteral("00002")));
    }
    // Every other person's target row as the month computation gives it.
    void expectOthersUnchanged() {
        // 00002 has no base row to compare with, and the remaining people's base rows were not
        // altered, so a correction has to leave these amounts alone.
        for (const auto& [no, amounts] : expectedMonthRows()) {
            if (no == u"00001") continue;
            EXPECT_EQ(amount(k11403, no, "健自"), amounts.value(QStringLiteral("健自"))) << no.toStdString();
            EXPECT_EQ(amount(k11403, no, "補助健保"), amounts.value(QStringLiteral("補助健保"))) << no.toStdString();
        }
    }
};

TEST_F(Xb1HealthCorrections, CatchUpWithTheTargetsComputationAddsOnlyIncreases) {
    prepare(QStringLiteral("健保補計 11403\n"));
    const QString caption = QStringLiteral("計算 03-02 健保差額");
    // prepare() leaves the screen on the base month, 11402.
    EXPECT_FALSE(shown(caption)) << "only on the target month";
    pickMonth(QStringLiteral("114"), QStringLiteral("03"));
    ASSERT_TRUE(shown(caption));
    click(find<QCheckBox>(caption));
    // Leaving the target month hides the box without clearing it, so the tick still counts on
    // return.
    pick(monthList(), QStringLiteral("04"));
    EXPECT_FALSE(shown(caption));
    pick(monthList(), QStringLiteral("03"));
    EXPECT_TRUE(find<QCheckBox>(caption)->isChecked()) << "the tick stays as set";

    {
        // The block ends this script's life before the next one is created below.
        prompt::Script answers;
        answers.then(prompt::Answer::Ok);
        click(QStringLiteral("計算當月固定薪資"));
    }
    // The catch-up works on the freshly computed row: 健自 rises by the difference of 100, while the
    // −79 of 補助健保 is dropped.
    EXPECT_EQ(amount(k11403, QStringLiteral("00001"), "健自"), 3682) << "3582 + (3582 − 3482)";
    EXPECT_EQ(amount(k11403, QStringLiteral("00001"), "補助健保"), 6521) << "a decrease changes nothing";
    expectOthersUnchanged();

    prompt::Script answers;
    answers.then(prompt::Answer::Ok);
    click(QStringLiteral("刪除當月固定薪資"));
    EXPECT_FALSE(shown(caption)) << "hidden after a month deletion";
}

TEST_F(Xb1HealthCorrections, CatchUpLeftUntickedChangesNothing) {
    // Same data as the ticked case, so the plain 3582 shows that listing a correction does not
    // apply it; the tick does.
    prepare(QStringLiteral("健保補計 11403\n"));
    computeMonth(QStringLiteral("114"), QStringLiteral("03"));
    EXPECT_EQ(amount(k11403, QStringLiteral("00001"), "健自"), 3582);
}

TEST_F(Xb1HealthCorrections, DifferenceAddsSignedDifferencesAtEveryRun) {
    prepare(QStringLiteral("健保差額 11403\n"));
    const QString caption = QStringLiteral("計算健保差額至 11403");
    prompt::Script script;
    pickMonth(QStringLiteral("114"), QStringLiteral("03"));
    ASSERT_TRUE(shown(caption));

    // Before the target month is computed.
    script.then(prompt::Answer::Ok);
    click(caption);
    // The question comes first, and the missing target month is noticed only after it has been
    // confirmed.
    ASSERT_EQ(script.asked.size(), 2);
    EXPECT_EQ(script.asked[0].text, QStringLiteral("確認計算本項差額?? 如已計算健保差額，請勿重複計算!!"));
    EXPECT_EQ(script.asked[0].icon, prompt::Icon::Question);
    EXPECT_EQ(script.asked[0].defaultAnswer, prompt::Answer::Cancel);
    EXPECT_EQ(script.asked[1].text, QStringLiteral("應先計算 11403 薪資後，再執行本功能!!"));
    EXPECT_EQ(script.asked[1].icon, prompt::Icon::Information);

    computeMonth(QStringLiteral("114"), QStringLiteral("03"));
    chooseView(QStringLiteral("應扣"));
    EXPECT_TRUE(shown(caption));
    click(caption); // Cancel, preselected
    EXPECT_EQ(amount(k11403, QStringLiteral("00001"), "健自"), 3582);

    struct Run {
        int64_t own, employer;
        const char* why;
    };
    // Each run adds the row's current distance from the base. The first adds 100 and −79, giving
    // 3682 and 6442. The second finds distances of 200 and −158, giving 3882 and 6284, so the
    // difference doubles with each run and the order of these entries matters.
    const Run runs[] = {
        {3682, 6442, "3582 + (3582 − 3482); 6521 + (6521 − 6600): a decrease lowers the row"},
        {3882, 6284, "a second run takes the rows as they stand and adds again"},
    };
    for (const Run& r : runs) {
        script.then(prompt::Answer::Ok);
        click(caption);
        EXPECT_EQ(script.lastText(), QStringLiteral("「健保差額」計算完畢!!"));
        EXPECT_EQ(amount(k11403, QStringLiteral("00001"), "健自"), r.own) << r.why;
        EXPECT_EQ(amount(k11403, QStringLiteral("00001"), "補助健保"), r.employer) << r.why;
        // Column 6 of the 應扣 view shows 健自, so the grid is checked as well as the stored row.
        EXPECT_EQ(cell(QStringLiteral("00001"), 6), QString::number(r.own)) << "the query runs again";
        expectOthersUnchanged();
    }
    pick(monthList(), QStringLiteral("02"));
    EXPECT_FALSE(shown(caption));
}

// Rows of an earlier release whose taxable income did not subtract the pension fund.
class Xb1TaxableCorrection : public Xb1Test {
protected:
    void prepare() {
        // Written before open(), as the screen takes its corrections from the list at
        // construction.
        writeCorrections(QStringLiteral("應稅所得 11403\n"));
        open();
        computeMonth(QStringLiteral("114"), QStringLiteral("03"));
        // 00001: 月支 44970 + 專業 22730 + 地域 11095 − 抵扣 0.
        setStored(k11403, QStringLiteral("00001"), "所得", 78795);
    }
    // Changes the unit's setting in a1 directly, behind an already open screen, so a test can see
    // at which moment the screen reads it.
    void setPensionDeducted(int on) {
        dbf::Table a1 = dbf::Table::open(file(QStringLiteral("dbf/a1")));
        a1.setNumber(0, u"撫", Decimal(on));
    }
    const QString caption = QStringLiteral("重計11403應稅所得");
};

TEST_F(Xb1TaxableCorrection, ShownOnAnyMonthPickWhileDueAndGoneOnceRun) {
    writeCorrections(QStringLiteral("應稅所得 11403\n"));
    open();
    // This first pass skips prepare(), so 所得 of 00001 is still as computed and the correction is
    // not due even though it is listed.
    computeMonth(QStringLiteral("114"), QStringLiteral("03"));
    pickMonth(QStringLiteral("113"), QStringLiteral("01"));
    EXPECT_FALSE(shown(caption)) << "rows of this release already subtract the pension fund";
    // prepare() opens a screen of its own, so this one has to be closed first.
    close();

    prepare();
    pickMonth(QStringLiteral("113"), QStringLiteral("01"));
    ASSERT_TRUE(shown(caption)) << "whatever month is picked";
    pick(monthList(), QStringLiteral("05"));
    EXPECT_TRUE(shown(caption)) << "once shown it stays";

    prompt::Script script;
    click(caption); // Cancel, preselected
    ASSERT_EQ(script.asked.size(), 1);
    EXPECT_EQ(script.asked[0].text, QStringLiteral("確認重新計算應稅所得?? 如已修正應稅所得，請勿重複計算!!"));
    EXPECT_EQ(script.asked[0].defaultAnswer, prompt::Answer::Cancel);
    // Cancelling leaves the amount that prepare() stored.
    EXPECT_EQ(amount(k11403, QStringLiteral("00001"), "所得"), 78795);

    script.then(prompt::Answer::Ok);
    click(caption);
    EXPECT_EQ(script.lastText(), QStringLiteral("「應稅所得」計算完畢!!"));
    EXPECT_FALSE(shown(caption));
    // Every row with taxable income and a pension contribution is lowered by it; the tax
    // stays as it was.
    for (const auto& [no, amounts] : expectedMonthRows()) {
        // The expected rows hold the computed 所得, so 00001 starts from the amount prepare() put in
        // its place.
        const int64_t income = no == u"00001" ? 78795 : amounts.value(QStringLiteral("所得"));
        const int64_t pension = amounts.value(QStringLiteral("退自"));
        // A row without positive income or without a pension contribution keeps its amount. The
        // other people's rows are lowered too, although only 00001 was altered: the correction
        // covers the whole month.
        const int64_t want = income > 0 && pension != 0 ? income - pension : income;
        EXPECT_EQ(amount(k11403, no, "所得"), want) << no.toStdString();
        EXPECT_EQ(amount(k11403, no, "稅"), amounts.value(QStringLiteral("稅"))) << no.toStdString();
    }
    // The result written out, 78795 − 4722, does not lean on the formula in the loop.
    EXPECT_EQ(amount(k11403, QStringLiteral("00001"), "所得"), 74073);
    // Picking a month makes the screen decide again whether the button is due.
    pick(monthList(), QStringLiteral("03"));
    EXPECT_FALSE(shown(caption)) << "nothing is due any more";
}

TEST_F(Xb1TaxableCorrection, OnlyWhileTheUnitDeductsThePensionFund) {
    prepare();
    setPensionDeducted(0);
    // The setting is changed before the pick because the pick decides whether the button appears.
    pickMonth(QStringLiteral("114"), QStringLiteral("03"));
    EXPECT_FALSE(shown(caption));

    setPensionDeducted(1);
    // Picking the same month again is enough to have the changed setting noticed.
    pick(monthList(), QStringLiteral("03"));
    ASSERT_TRUE(shown(caption));
    // Switched off after the button was shown: the correction finds no row to lower.
    setPensionDeducted(0);
    prompt::Script script;
    script.then(prompt::Answer::Ok);
    click(caption);
    // When no row is lowered the screen gives the notice for a month not yet computed, although
    // 11403 has rows.
    EXPECT_EQ(script.lastText(), QStringLiteral("應先計算11403薪資!!"));
    EXPECT_EQ(script.asked.last().icon, prompt::Icon::Information);
    // A run that changed nothing does not count as done, so the button stays and the amount is
    // untouched.
    EXPECT_TRUE(shown(caption));
    EXPECT_EQ(amount(k11403, QStringLiteral("00001"), "所得"), 78795);
}

} // namespace
} // namespace lorq::payroll::test
