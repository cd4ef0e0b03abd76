/*
 * Checks the arithmetic and the storage of a pay recovery, in which part of a person's fixed pay
 * for a month is taken back. The first three tests need no tables: days become a ratio, and the
 * ratio and the labour days become proposed amounts. The rest drive RecoveryWork on the fixture's
 * tables: load fills a Recovery, the test sets its amounts, confirm writes the recovery row and
 * lowers the fixed-pay row, and cancel undoes both. Paid amounts are taken from the fixed-pay row
 * once and then kept with the recovery, so repeated confirmations do not add up and a cancellation
 * is exact.
 */
#include "payroll/recovery_support.h"
#include "platform/core/error.h"
#include "shell/upgrade.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace lorq::payroll::test {
namespace {

// Builds decimals from text, so that values such as 0.322580645 are exact and can be compared with
// EXPECT_EQ.
Decimal dec(const char* s) { return Decimal::fromString(QString::fromUtf8(s)); }

// The days are cut to the length of the month first and divided by it afterwards, so the ratio
// does not pass 1. ROC years run 1911 behind: 113 is 2024, a leap year, and 29.5 days of its
// February become 29 of 29.
TEST(RecoveryDays, CutsToTheMonthAndTakesTheRatioToNineDecimals) {
    struct Case {
        const char* why;
        int rocYear, month;
        const char* days;
        const char* expectedDays;
        const char* expectedRatio; // nullptr: no ratio, nothing else changes
    } cases[] = {
        {"31 days of a 30-day month become 30", 114, 4, "31", "30", "1"},
        {"10 days of a 31-day month", 114, 1, "10", "10", "0.322580645"},
        {"February of a leap year has 29 days", 113, 2, "29.5", "29", "1"},
        {"February of another year has 28", 114, 2, "14", "14", "0.5"},
        {"fractions of a day", 114, 4, "7.5", "7.5", "0.25"},
        {"no days", 114, 4, "0", "0", nullptr},
        {"negative days", 114, 4, "-3", "0", nullptr},
    };
    for (const Case& c : cases) {
        const DaysEntry e = reclaimDays(dec(c.days), PayMonth{c.rocYear, c.month});
        EXPECT_EQ(e.days, dec(c.expectedDays)) << c.why;
        // Zero and negative days come back as 0 without a ratio, which lets the caller leave its
        // old ratio and amounts as they are. A ratio of 0 would mean something else: a new
        // proposal of nothing but the health shares.
        if (c.expectedRatio) {
            ASSERT_TRUE(e.ratio) << c.why;
            EXPECT_EQ(*e.ratio, dec(c.expectedRatio)) << c.why;
        } else {
            EXPECT_FALSE(e.ratio) << c.why;
        }
    }
    // Days entered before a month is chosen.
    const DaysEntry none = reclaimDays(dec("5"), std::nullopt);
    // Without a month there is no length to cut to or divide by, so the 5 days are dropped.
    EXPECT_EQ(none.days, Decimal());
    EXPECT_FALSE(none.ratio);
}

// Four rules meet here. The labour items 勞, 自勞退, 補勞 and 勞退 take paid x labour days / 30, so 600
// paid and 10 days give 200. The health items 健 and 補健 are taken whole, 稅 is 0, and the other pay
// and insurance items take paid x ratio. 得 is worked out from the proposed amounts, not from its
// own paid amount.
TEST(RecoveryProposal, RatioLabourDaysHealthWholeTaxZero) {
    // With true the employer shares are included, which the cases need in order to see 補公, 補勞 and
    // the like proposed.
    const QHash<QString, int64_t> paid = paidFromFixedPay(recoveryFixedRow(QStringLiteral("00001"), 0), true);
    struct Case {
        const char* why;
        const char* ratio;
        const char* labourDays;
        // Laid over the paid amounts of person 00001 to reach values that row does not have. 30001
        // x 0.5 = 15000.5 gives 15001, and -3 x 0.5 = -1.5 gives -2; 得 subtracts that -2 and
        // becomes 15003.
        QHash<QString, int64_t> paidChanges;
        QHash<QString, int64_t> expected; // every item not named proposes 0
    } cases[] = {
        {"ten days of thirty, ten labour days", "0.333333333", "10", {},
         {{"月支", 10000}, {"專業", 6667}, {"主管", 1333}, {"地加", 500}, {"技術", 400}, {"警勤", 300},
          {"公", 433}, {"退", 700}, {"自提", 150}, {"補公", 633}, {"補退", 1400}, {"公提", 317},
          {"勞", 200}, {"自勞退", 167}, {"補勞", 767}, {"勞退", 600},
          {"健", 800}, {"補健", 2500},
          {"得", 10000 + 6667 + 400 + 300 + 500 - 700 - 167}}},
        {"labour items follow the labour days, not the ratio: none without them", "0.322580645", "0", {},
         {{"月支", 9677}, {"專業", 6452}, {"主管", 1290}, {"地加", 484}, {"技術", 387}, {"警勤", 290},
          {"公", 419}, {"退", 677}, {"自提", 145}, {"補公", 613}, {"補退", 1355}, {"公提", 306},
          {"健", 800}, {"補健", 2500},
          {"得", 9677 + 6452 + 387 + 290 + 484 - 677}}},
        {"halves round away from zero, negative paid amounts too", "0.5", "15",
         {{"月支", 30001}, {"勞", 601}, {"退", -3}, {"專業", 0}, {"主管", 0}, {"地加", 0}, {"技術", 0},
          {"警勤", 0}, {"公", 0}, {"自勞退", 0}, {"自提", 0}, {"補公", 0}, {"補勞", 0}, {"補退", 0},
          {"勞退", 0}, {"公提", 0}, {"健", 0}, {"補健", 0}},
         {{"月支", 15001}, {"勞", 301}, {"退", -2}, {"得", 15001 + 2}}},
        {"no ratio and no labour days: only the health shares", "0", "0", {},
         {{"健", 800}, {"補健", 2500}}},
    };
    for (const Case& c : cases) {
        Recovery r;
        r.paid = paid;
        for (auto it = c.paidChanges.begin(); it != c.paidChanges.end(); ++it) r.paid.insert(it.key(), it.value());
        r.ratio = dec(c.ratio);
        r.labourDays = dec(c.labourDays);
        r.reclaimed.insert(QStringLiteral("稅"), 99); // a proposal never keeps a typed tax
        propose(r);
        // Goes through every item, and value() gives 0 for one the case leaves out, so an amount
        // proposed by mistake fails as well.
        for (const RecoveryItem& i : recoveryItems())
            EXPECT_EQ(r.reclaimedOf(i.field), c.expected.value(i.field)) << c.why << ": " << i.field.toStdString();
    }
}

// 主管, 公 and 健 are set to 9000 so that one of them slipping into the sum would show at once. The
// result is 1284 - 67 = 1217.
TEST(RecoveryProposal, TaxableIncomeOfEditedAmounts) {
    // What the screen computes again when the clerk overwrites a pay item.
    const QHash<QString, int64_t> reclaimed = {{"月支", 1000}, {"專業", 200}, {"技術", 30}, {"警勤", 4},
                                               {"地加", 50},   {"退", 60},    {"自勞退", 7}, {"主管", 9000},
                                               {"公", 9000},   {"健", 9000}};
    EXPECT_EQ(reclaimedTaxable(reclaimed), 1000 + 200 + 30 + 4 + 50 - 60 - 7);
    // taxable() covers whatever enters the sum, with either sign: 退 and 自勞退 belong to it although
    // they are deducted.
    for (const char* f : {"月支", "專業", "地加", "技術", "警勤", "退", "自勞退"})
        EXPECT_TRUE(findRecoveryItem(QString::fromUtf8(f))->taxable()) << f;
    for (const char* f : {"主管", "公", "勞", "健", "稅", "得", "補公"})
        EXPECT_FALSE(findRecoveryItem(QString::fromUtf8(f))->taxable()) << f;
}

using RecoveryWorkTest = RecoveryFixture;

// The fixed-pay fields that confirmation lowers, with their recovery items.
const QList<std::pair<const char*, const char*>> kEmployeeLowered = {
    {"月支", "月支薪額"}, {"專業", "專業加給"}, {"主管", "主管加給"}, {"地加", "地域加給"}, {"技術", "技術"},
    {"警勤", "警勤"},     {"得", "所得"},       {"稅", "稅"},         {"公", "公自"},       {"勞", "勞自"},
    {"健", "健自"},       {"退", "退自"},       {"自勞退", "自提勞退"}};
// Kept apart from the employee list because these fields are left alone while the employer items
// are hidden. 公提 and 自提 are in neither list: they are reclaimed in the recovery, but the fixed-pay
// row keeps its amounts for them.
const QList<std::pair<const char*, const char*>> kEmployerLowered = {
    {"補公", "補助公保"}, {"補勞", "補助勞保"}, {"補健", "補助健保"}, {"補退", "補助退撫"}, {"勞退", "公提勞退"}};

// A recovery with every reclaimed amount distinct: item number + 1.
Recovery distinctRecovery(const Recovery& loaded, int base) {
    // Items get base + 1, base + 2 and so on, so two fields swapped on the way to or from the
    // table cannot go unnoticed. The ratio fits the days: 3.5 / 30 = 0.116666667.
    Recovery r = loaded;
    r.days = dec("3.5");
    r.labourDays = dec("4.25");
    r.ratio = dec("0.116666667");
    int n = base;
    for (const RecoveryItem& i : recoveryItems()) r.reclaimed.insert(i.field, ++n);
    return r;
}

TEST_F(RecoveryWorkTest, LoadsPaidAmountsFromTheFixedPayRowWithoutProposing) {
    // The number is passed to load with blanks around it on purpose, since it has to be found in
    // spite of them.
    const FixedPayRow fixed = fixedRow(QStringLiteral("00002"));
    // With the employer items hidden, load gives 0 for them instead of the stored amount; the
    // other items are the same either way.
    for (bool employer : {true, false}) {
        setEmployerShown(employer);
        const Recovery r = work->load(month(), u" 00002 ");
        EXPECT_EQ(r.days, Decimal());
        EXPECT_EQ(r.labourDays, Decimal());
        EXPECT_EQ(r.ratio, Decimal());
        for (const RecoveryItem& i : recoveryItems()) {
            const int64_t expected = i.employer && !employer ? 0 : fixed.amount(i.fixedField);
            EXPECT_EQ(r.paidOf(i.field), expected) << employer << " " << i.field.toStdString();
            EXPECT_EQ(r.reclaimedOf(i.field), 0) << i.field.toStdString();
        }
    }
    // A person without a fixed-pay row of the month shows nothing paid.
    const Recovery none = work->load(u"11405", u"00002");
    // May has no fixed-pay rows. That is not an error: the load succeeds and each paid amount is
    // 0.
    for (const RecoveryItem& i : recoveryItems()) EXPECT_EQ(none.paidOf(i.field), 0);
}

// The second confirmation meets a fixed-pay row that is already lowered. It must still subtract
// from the amounts first read: a lowered item reclaimed at 5 and then at 105 ends 105 below the
// original, not 110.
TEST_F(RecoveryWorkTest, ConfirmTwiceLowersFromStoredPaidAmountsAndCancelRestoresExactly) {
    const QString no = QStringLiteral("00001");
    const FixedPayRow original = fixedRow(no);

    for (int round : {0, 100}) {
        // Loaded anew in each round, so the second round works with the paid amounts that the
        // first one stored.
        const Recovery r = distinctRecovery(work->load(month(), no), round);
        work->confirm(month(), no, r);
        ASSERT_EQ(b5.visibleCount(), 1) << "one row per person and month";

        // The recovery row carries the person and everything shown.
        const int row = work->find(month(), no);
        EXPECT_EQ(b5.trimmed(row, u"姓名"), QStringLiteral("王大明"));
        EXPECT_EQ(b5.trimmed(row, u"支薪"), QStringLiteral("1"));
        EXPECT_EQ(b5.trimmed(row, u"職稱"), QStringLiteral("科員"));
        EXPECT_EQ(b5.number(row, u"天"), dec("3.5"));
        EXPECT_EQ(b5.number(row, u"勞天"), dec("4.25"));
        EXPECT_EQ(b5.number(row, u"比"), dec("0.116666667"));
        // A load after a confirmation has to give back what was confirmed, paid and reclaimed
        // alike.
        const Recovery back = work->load(month(), no);
        EXPECT_EQ(back.paid, r.paid);
        EXPECT_EQ(back.reclaimed, r.reclaimed);
        // The paid amounts stay those of the row as first computed.
        for (const RecoveryItem& i : recoveryItems())
            EXPECT_EQ(back.paidOf(i.field), original.amount(i.fixedField)) << round << i.field.toStdString();

        // The fixed-pay row: paid minus reclaimed, once, whatever the round.
        const FixedPayRow lowered = fixedRow(no);
        // Starts as a copy of the original and changes only the listed fields, so comparing whole
        // rows also catches a change to a field that should have been left alone.
        FixedPayRow expected = original;
        for (const auto& list : {kEmployeeLowered, kEmployerLowered})
            for (const auto& [item, field] : list)
                expected.amount(QString::fromUtf8(field)) =
                    original.amount(QString::fromUtf8(field)) - r.reclaimedOf(QString::fromUtf8(item));
        // The separation savings, the premium and every other field keep their amounts.
        EXPECT_EQ(lowered, expected) << round;
    }

    // One cancellation undoes both rounds, because the row stands just one recovery below the
    // original.
    work->cancel(month(), no, work->load(month(), no));
    EXPECT_EQ(b5.rowCount(), 0) << "deleted and packed";
    EXPECT_EQ(fixedRow(no), original);
}

// A unit that shows last year's standard apart keeps part of the base pay and of the
// allowances in the previous-standard fields: the recovery reclaims those parts too, lowers
// both parts in the same proportion, and a cancellation gives each its own amount back.
TEST_F(RecoveryWorkTest, PreviousStandardPartsAreReclaimedInProportionAndRestored) {
    // Turns on the separate previous-standard fields for the unit. load then adds each of them to
    // its current field to get the paid amount.
    a1.setNumber(a1.visibleRows().first(), u"上", Decimal(1));
    const QString no = QStringLiteral("00003");
    {
        const int row = FixedPayTable(b4).find(month(), no);
        // The base pay of 2000 + 1001 splits unevenly, so a rounding slip would show. 主管加給 has no
        // previous part, which covers a share of zero.
        b4.setValues(row, {{QStringLiteral("月支薪額"), Decimal(2000)}, {QStringLiteral("原月支薪額"), Decimal(1001)},
                           {QStringLiteral("專業加給"), Decimal(20000)}, {QStringLiteral("原專業加給"), Decimal(1000)},
                           {QStringLiteral("主管加給"), Decimal(4000)}, {QStringLiteral("原主管加給"), Decimal(0)}});
    }
    const FixedPayRow original = fixedRow(no);
    Recovery r = work->load(month(), no);
    EXPECT_EQ(r.paidOf(QStringLiteral("月支")), 3001) << "the current and the previous part";
    EXPECT_EQ(r.paidOf(QStringLiteral("專業")), 21000);
    EXPECT_EQ(r.paidOf(QStringLiteral("主管")), 4000);

    struct Case {
        const char* why;
        int64_t base, professional; // reclaimed
        int64_t baseNow, basePrevious, professionalNow, professionalPrevious;
    };
    // The two parts must add up to what was reclaimed. Of the 1500 the previous part gives 500 and
    // the current part the other 1000, leaving 501 and 1000. For the allowance 1000 x 10500 /
    // 21000 = 500, and the current part gives 10000.
    const Case cases[] = {
        // 1001 x 1500 / 3001 = 500.3: 500 of the previous part is reclaimed.
        {"about half", 1500, 10500, 1000, 501, 10000, 500},
        {"everything", 3001, 21000, 0, 0, 0, 0},
        {"nothing", 0, 0, 2000, 1001, 20000, 1000},
    };
    // The cases run on the same row with no cancellation between them. The last one follows
    // "everything", so 2000 and 1001 have to come back from 0 and 0; the split therefore cannot be
    // derived from the lowered row.
    for (const Case& c : cases) {
        Recovery shown = work->load(month(), no);
        shown.reclaimed.insert(QStringLiteral("月支"), c.base);
        shown.reclaimed.insert(QStringLiteral("專業"), c.professional);
        work->confirm(month(), no, shown);
        const FixedPayRow lowered = fixedRow(no);
        EXPECT_EQ(lowered.月支薪額, c.baseNow) << c.why;
        EXPECT_EQ(lowered.原月支薪額, c.basePrevious) << c.why;
        EXPECT_EQ(lowered.專業加給, c.professionalNow) << c.why;
        EXPECT_EQ(lowered.原專業加給, c.professionalPrevious) << c.why;
        EXPECT_EQ(lowered.主管加給, 4000) << c.why;
        EXPECT_EQ(work->load(month(), no).paidOf(QStringLiteral("月支")), 3001) << c.why << ": paid stays as first read";
    }
    work->cancel(month(), no, work->load(month(), no));
    EXPECT_EQ(fixedRow(no), original) << "each part has its own amount back";
}

TEST_F(RecoveryWorkTest, WithoutEmployerItemsTheEmployerSharesAreLeftAlone) {
    setEmployerShown(false);
    const QString no = QStringLiteral("00003");
    const FixedPayRow original = fixedRow(no);
    // The employer amounts are filled in all the same, which shows that confirm does not apply
    // them to the fixed-pay row while they are hidden.
    Recovery r = distinctRecovery(work->load(month(), no), 0);
    work->confirm(month(), no, r);
    FixedPayRow lowered = fixedRow(no);
    for (const auto& [item, field] : kEmployerLowered)
        EXPECT_EQ(lowered.amount(QString::fromUtf8(field)), original.amount(QString::fromUtf8(field))) << field;
    for (const auto& [item, field] : kEmployeeLowered)
        EXPECT_EQ(lowered.amount(QString::fromUtf8(field)),
                  original.amount(QString::fromUtf8(field)) - r.reclaimedOf(QString::fromUtf8(item)))
            << field;

    // A cancellation gives back the employee shares and does not overwrite the employer
    // shares with the 0 shown for them.
    b4.setNumber(FixedPayTable(b4).find(month(), no), u"補助健保", Decimal(1234));
    work->cancel(month(), no, work->load(month(), no));
    FixedPayRow expected = original;
    // Changed by hand between confirmation and cancellation, and expected to survive. A
    // cancellation that wrote back the employer shares as well would lose it.
    expected.補助健保 = 1234;
    EXPECT_EQ(fixedRow(no), expected);
}

TEST_F(RecoveryWorkTest, WithoutAFixedPayRowOnlyTheRecoveryRowChanges) {
    const QString no = QStringLiteral("00002");
    // Loaded while the fixed-pay row is still there, so the recovery carries real paid amounts;
    // the row is removed only afterwards.
    Recovery r = distinctRecovery(work->load(month(), no), 0);
    FixedPayTable(b4).removePerson(month(), no);
    // Read after the removal, so the byte comparison at the end covers confirm and cancel alone.
    const QByteArray before = lorq::test::readFile(root::table(QStringLiteral("dbf/b4")));
    work->confirm(month(), no, r);
    EXPECT_EQ(work->load(month(), no).reclaimed, r.reclaimed);
    work->cancel(month(), no, r);
    EXPECT_EQ(work->find(month(), no), -1);
    EXPECT_EQ(lorq::test::readFile(root::table(QStringLiteral("dbf/b4"))), before);
}

TEST_F(RecoveryWorkTest, AValueThatDoesNotFitChangesNeitherTable) {
    const QString no = QStringLiteral("00001");
    const FixedPayRow original = fixedRow(no);
    // Runs once without a recovery row and once over a confirmed one, as adding a row and changing
    // one must both be all or nothing.
    for (bool existing : {false, true}) {
        Recovery r = distinctRecovery(work->load(month(), no), 0);
        if (existing) work->confirm(month(), no, r);
        const FixedPayRow before = fixedRow(no);
        // This amount fits and would lower the base pay. If confirm wrote the fixed-pay table
        // before it met the 公提 that does not fit, the comparison with before would fail.
        r.reclaimed.insert(QStringLiteral("月支"), 5);
        r.reclaimed.insert(QStringLiteral("公提"), 123456); // five places in the recovery row
        EXPECT_THROW(work->confirm(month(), no, r), Error) << existing;
        EXPECT_EQ(fixedRow(no), before) << existing;
        EXPECT_EQ(b5.visibleCount(), existing ? 1 : 0);
    }
    work->cancel(month(), no, work->load(month(), no));
    EXPECT_EQ(fixedRow(no), original);
}

// Two orders are checked: the grid goes by name alone, the listing by pay class and then by name.
// 00002 is in class 2, so it stands second in the grid and last in the listing.
TEST_F(RecoveryWorkTest, ListingOrdersByClassAndNameAndKeepsMarkedPersons) {
    for (const RecoveryStaff& s : recoveryStaff()) {
        const QString no = QString::fromUtf8(s.no);
        work->confirm(month(), no, distinctRecovery(work->load(month(), no), 0));
    }
    // Another month's row is not listed.
    work->confirm(u"11405", u"00001", distinctRecovery(work->load(u"11405", u"00001"), 0));

    dbf::RowSet grid = work->monthRows(month());
    // One row for each of the three staff; with the May row let in, 00001 would appear twice.
    ASSERT_EQ(grid.size(), 3);
    auto numbers = [](const dbf::RowSet& rows) {
        QStringList n;
        for (int i = 0; i < rows.size(); ++i) n << rows.trimmed(i, u"no");
        return n;
    };
    // By name (Big5 order): 王 A4FD, 李 A7F5, 陳 B3AF.
    EXPECT_EQ(numbers(grid), (QStringList{"00001", "00002", "00003"}));

    const dbf::RowSet all = work->listing(month(), grid);
    EXPECT_EQ(numbers(all), (QStringList{"00001", "00003", "00002"}));
    EXPECT_EQ(all.fields(), data::schema(u"b5").fields) << "every field of the recovery rows";

    // The mark is set in the grid's rows and not in a table; listing takes it from the rows it is
    // handed.
    grid.set(1, u"印", QStringLiteral("*"));
    EXPECT_EQ(numbers(work->listing(month(), grid)), (QStringList{"00002"}));
}

TEST_F(RecoveryWorkTest, ClassStaffAreThoseWithAFixedPayRowOfTheMonth) {
    auto names = [this](const char* key, const char* payClass) {
        QStringList n;
        for (const RecoveryWork::Person& p : work->classStaff(QString::fromUtf8(key), QString::fromUtf8(payClass)))
            n << p.no + u' ' + p.name;
        return n;
    };
    EXPECT_EQ(names(kRecoveryMonth, "1"), (QStringList{"00001 王大明", "00003 陳美玲"}));
    EXPECT_EQ(names(kRecoveryMonth, "2"), (QStringList{"00002 李小華"}));
    EXPECT_EQ(names("11405", "1"), QStringList());
    // Belonging to the class is not enough: once the fixed-pay row is gone, the person is no
    // longer offered.
    FixedPayTable(b4).removePerson(month(), u"00001");
    EXPECT_EQ(names(kRecoveryMonth, "1"), (QStringList{"00003 陳美玲"}));
}

TEST_F(RecoveryWorkTest, LabourDaysOfTenAndMoreAreStoredAndAnOlderNarrowFieldIsWidened) {
    // Labour days run to 30; a field of five places with three decimals held only 9.999.
    const QString no = QStringLiteral("00001");
    Recovery r = work->load(month(), no);
    // Uses two digits before the point and all three decimals, so a field too narrow in either
    // part would fail.
    r.labourDays = dec("29.875");
    work->confirm(month(), no, r);
    EXPECT_EQ(work->load(month(), no).labourDays, dec("29.875"));

    // A table of that older width, with a value it holds, is widened at login, values kept.
    work.reset();
    // work was built on these tables, so it goes first; b5 is then closed because its file is
    // replaced under the same name.
    b5.close();
    QList<dbf::FieldDef> older = data::schema(u"b5").fields;
    // Relies on 勞天 being the last field of the schema. A field added after it would be replaced
    // here instead.
    older.last() = dbf::FieldDef::number(QStringLiteral("勞天"), 5, 3);
    b5 = dbf::Table::create(root::table(QStringLiteral("dbf/b5")), older);
    b5.append({{QStringLiteral("年月"), month()}, {QStringLiteral("no"), no}, {QStringLiteral("勞天"), dec("9.5")}});
    b5.close();
    EXPECT_EQ(shell::upgrade::run(u"b5"), QStringList());
    b5 = dbf::Table::open(root::table(QStringLiteral("dbf/b5")), dbf::OpenMode::Exclusive);
    // Compares the whole field definition with the current schema, not just the width.
    EXPECT_EQ(b5.field(b5.fieldIndex(u"勞天")), data::schema(u"b5").field(u"勞天"));
    EXPECT_EQ(b5.number(0, u"勞天"), dec("9.5"));
}

// Lets a separate DBF reader look at the table, so a mistake made alike in writing and reading
// here cannot hide. Python needs the dbfread package; only a missing python3 skips the test.
TEST_F(RecoveryWorkTest, RecoveryRowReadsBackInAnOutsideReader) {
    if (!lorq::test::have(QStringLiteral("/usr/bin/python3"))) GTEST_SKIP() << "python3 missing";
    const QString no = QStringLiteral("00003");
    Recovery r = work->load(month(), no);
    r.days = dec("10");
    r.ratio = dec("0.333333333");
    r.labourDays = dec("10");
    propose(r);
    work->confirm(month(), no, r);
    // Closed so that the other process reads the finished file, and opened again at the end of the
    // test for the fixture.
    b5.close();
    // cp950 is the Big5 code page in which the Chinese names and text are decoded. default=str
    // turns values that JSON has no form for into text.
    const QString script = QStringLiteral(
        "import dbfread, json, sys\n"
        "t = dbfread.DBF(sys.argv[1], encoding='cp950')\n"
        "print(json.dumps({'fields': t.field_names, 'rows': [dict(r) for r in t]}, default=str))\n");
    QByteArray out;
    ASSERT_EQ(lorq::test::run(QStringLiteral("/usr/bin/python3"), {"-c", script, root::table(QStringLiteral("dbf/b5"))},
                              &out),
              0);
    const QJsonObject doc = QJsonDocument::fromJson(out).object();
    EXPECT_EQ(doc["fields"].toArray().size(), 52);
    const QJsonArray rows = doc["rows"].toArray();
    ASSERT_EQ(rows.size(), 1);
    const QJsonObject o = rows[0].toObject();
    EXPECT_EQ(o["年月"].toString(), month());
    EXPECT_EQ(o["no"].toString(), no);
    EXPECT_EQ(o["姓名"].toString(), QStringLiteral("陳美玲"));
    // The fields with 原 in front hold what was paid, the plain ones what was reclaimed.
    EXPECT_EQ(o["原月支"].toInt(), 30002);
    EXPECT_EQ(o["月支"].toInt(), 10001); // 30002 × 0.333333333 = 10000.66...
    // Health is reclaimed whole, so paid and reclaimed are both 802 in spite of the ratio.
    EXPECT_EQ(o["原健"].toInt(), 802);
    EXPECT_EQ(o["健"].toInt(), 802);
    EXPECT_EQ(o["勞天"].toDouble(), 10.0);
    EXPECT_DOUBLE_EQ(o["比"].toDouble(), 0.333333333);
    b5 = dbf::Table::open(root::table(QStringLiteral("dbf/b5")), dbf::OpenMode::Exclusive);
}

} // namespace
} // namespace lorq::payroll::test
