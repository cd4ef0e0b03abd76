// The fixed-pay month screen: choosing, computing and deleting a month, who gets a row, the
// enable and reset rules, the tables it holds and the savings hand-over.
#include "bank/screens/xb11_screen.h"
#include <QLabel>
#include <QPointer>
#include "payroll/handover.h"
#include "platform/core/big5.h"
#include "shell/function_screens.h"
#include "xb1_support.h"

namespace lorq::payroll::test {
namespace {

const QString kCompute = QStringLiteral("計算當月固定薪資");
const QString kDelete = QStringLiteral("刪除當月固定薪資");
const QString kHandOver = QStringLiteral("聘僱儲金讀至台銀");

TEST_F(Xb1Test, MonthKeysAndDayCountsFollowTheChosenYearAndMonth) {
    struct Case {
        QDate today;
        const char* year;
        const char* month;
        const char* key;
        int days;
        const char* why;
    };
    const Case cases[] = {
        {QDate(2011, 6, 1), "99", "12", "9912", 31, "last year of 2011 is ROC 99: a key of four characters"},
        {QDate(2011, 6, 1), "100", "02", "10002", 28, "ROC 100 gives five characters; 2011 is not divisible by 4"},
        {QDate(2025, 3, 15), "113", "02", "11302", 29, "1911 + 113 = 2024 is divisible by 4"},
        {QDate(2025, 3, 15), "114", "02", "11402", 28, "1911 + 114 = 2025 is not"},
        {QDate(2025, 3, 15), "115", "04", "11504", 30, "a month of 30 days, next year"},
    };
    for (const Case& c : cases) {
        roc::Clock::set(QDateTime(c.today, QTime(9, 0)));
        open();
        const int y = roc::rocYear(c.today.year());
        QStringList years;
        for (int i = 0; i < yearList()->count(); ++i) years << yearList()->itemText(i);
        EXPECT_EQ(years, QStringList({QString::number(y - 1), QString::number(y), QString::number(y + 1)})) << c.why;
        EXPECT_EQ(monthList()->count(), 12);
        EXPECT_EQ(monthList()->itemText(0), QStringLiteral("01"));

        computeMonth(QString::fromUtf8(c.year), QString::fromUtf8(c.month));
        EXPECT_EQ(rowsOf(QString::fromUtf8(c.key)), 18) << c.why;
        for (const char* name : {"月天數", "破月", "健保", "離儲"})
            EXPECT_EQ(box(QString::fromUtf8(name))->number(), Decimal(c.days)) << name << ": " << c.why;
        for (const char* name : {"勞工退休", "勞工保險"})
            EXPECT_EQ(box(QString::fromUtf8(name))->number(), Decimal(30)) << name << ": " << c.why;
        close();
    }
    dbf::Table b4 = dbf::Table::open(file(QStringLiteral("dbf/b4")));
    QSet<QString> keys;
    for (int r : b4.visibleRows()) keys.insert(b4.trimmed(r, u"年月"));
    EXPECT_EQ(keys, QSet<QString>({QStringLiteral("9912"), QStringLiteral("10002"), QStringLiteral("11302"),
                                   QStringLiteral("11402"), QStringLiteral("11504")}));
}

TEST_F(Xb1Test, MissingChoicesMoveTheFocusAndComputeNothing) {
    prompt::Script script;
    open();
    // A month alone looks up the key "03", which no row has.
    pick(monthList(), QStringLiteral("03"));
    EXPECT_EQ(screen->focusWidget(), button(kCompute));
    EXPECT_FALSE(button(kDelete)->isEnabled());
    EXPECT_EQ(box(QStringLiteral("破月"))->number(), Decimal(31));
    click(kCompute);
    EXPECT_EQ(screen->focusWidget(), yearList());
    EXPECT_TRUE(script.asked.isEmpty());

    close();
    open();
    pick(yearList(), QStringLiteral("114"));
    click(kCompute);
    EXPECT_EQ(screen->focusWidget(), monthList());
    EXPECT_TRUE(script.asked.isEmpty());
    EXPECT_EQ(rowsOf(QStringLiteral("11403")), 0);

    // Without a year the paid days are not kept.
    close();
    open();
    typeInto(QStringLiteral("破月"), QStringLiteral("10"));
    EXPECT_EQ(box(QStringLiteral("破月"))->number(), Decimal(0));
}

TEST_F(Xb1Test, MonthThroughTheScreenGivesTheRowsWorkedOutByHand) {
    prompt::Script script;
    script.then(prompt::Answer::Ok);
    open();
    pickMonth(QStringLiteral("114"), QStringLiteral("03"));
    click(kCompute);

    ASSERT_EQ(script.asked.size(), 2);
    EXPECT_EQ(script.asked[0].text, QStringLiteral("確認重新計算 114 年 03 月「固定薪資」??"));
    EXPECT_EQ(script.asked[0].icon, prompt::Icon::Question);
    EXPECT_EQ(script.asked[0].buttons, prompt::Buttons::OkCancel);
    EXPECT_EQ(script.asked[1].text, QStringLiteral("當月薪資計算完畢!!"));
    EXPECT_EQ(script.asked[1].icon, prompt::Icon::Information);
    EXPECT_EQ(script.asked[1].title, QStringLiteral("薪資管理作業"));

    // Every person of a paying class with a name and a grade or supervisory key, in the
    // stored order of the staff table: not 00018 (class A), 00019 (no name) or 00020 (no
    // key), but 00021 (empty class, a supervisory key).
    const auto expected = expectedMonthRows();
    dbf::Table b4 = dbf::Table::open(file(QStringLiteral("dbf/b4")));
    ASSERT_EQ(b4.visibleCount(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const auto& [no, amounts] = expected[i];
        const FixedPayRow row = FixedPayRow::fromTable(b4, b4.visibleRows()[i]);
        EXPECT_EQ(row.年月, QStringLiteral("11403"));
        EXPECT_EQ(row.no, no) << "row " << i;
        for (const auto& f : FixedPayRow::amountFields())
            EXPECT_EQ(row.*f.member, amounts.value(f.name, 0)) << no.toStdString() << " " << f.name.toStdString();
        EXPECT_EQ(row.天, Decimal()) << no.toStdString();
        EXPECT_EQ(row.註, QString()) << no.toStdString();
    }

    // The screen ends on the payable view of everybody, ordered by name.
    EXPECT_TRUE(find<QRadioButton>(QStringLiteral("應發"))->isChecked());
    EXPECT_TRUE(picker()->optionButton(ui::GroupOption::Surname)->isChecked());
    EXPECT_TRUE(button(kDelete)->isEnabled());
    EXPECT_TRUE(button(kHandOver)->isEnabled());
    QStringList byName;
    dbf::Table b1 = dbf::Table::open(file(QStringLiteral("dbf/b1")));
    QList<std::pair<QString, QString>> people;
    for (const auto& [no, amounts] : expected)
        for (int r : b1.visibleRows())
            if (b1.trimmed(r, u"no") == no) people.append({b1.trimmed(r, u"姓名"), no});
    std::stable_sort(people.begin(), people.end(),
                     [](const auto& a, const auto& b) { return big5::compare(a.first, b.first) < 0; });
    for (const auto& p : people) byName << p.second;
    EXPECT_EQ(gridNumbers(), byName);
    EXPECT_EQ(headers(), QStringList({"編號", "姓名", "月支", "專業", "主管", "地域加", "技術加", "危險加", "應稅", "所得稅",
                                      "原月支", "原專業", "原主管"}));
    EXPECT_EQ(cell(QStringLiteral("00001"), 2), QStringLiteral("44970"));
    EXPECT_EQ(cell(QStringLiteral("00001"), 6), QString()) << "zero shows as blank";
}

TEST_F(Xb1Test, SecondComputationIsRefusedAndDeletionAllowsAFreshOne) {
    open();
    computeMonth(QStringLiteral("114"), QStringLiteral("02"));
    computeMonth(QStringLiteral("114"), QStringLiteral("03"));
    const QByteArray before = [&] {
        QFile f(file(QStringLiteral("dbf/b4.dbf")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    prompt::Script script;
    click(kCompute);
    ASSERT_EQ(script.asked.size(), 1) << "refused before any question";
    EXPECT_EQ(script.asked[0].text, QStringLiteral("本月份已有資料，應先「刪除當月固定薪資」後方可再計算!!"));
    EXPECT_EQ(script.asked[0].icon, prompt::Icon::Critical);
    QFile f(file(QStringLiteral("dbf/b4.dbf")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);

    // The deletion asks first, with Cancel preselected; Cancel changes nothing.
    script.then(prompt::Answer::Cancel);
    click(kDelete);
    ASSERT_EQ(script.asked.size(), 2);
    EXPECT_EQ(script.asked[1].text, QStringLiteral("確認刪除 114 年 03 月「固定薪資」??"));
    EXPECT_EQ(script.asked[1].icon, prompt::Icon::Critical);
    EXPECT_EQ(script.asked[1].defaultAnswer, prompt::Answer::Cancel);
    EXPECT_EQ(rowsOf(QStringLiteral("11403")), 18);

    script.then(prompt::Answer::Ok);
    click(kDelete);
    EXPECT_EQ(script.asked.size(), 3) << "no message follows the deletion";
    EXPECT_EQ(rowsOf(QStringLiteral("11403")), 0);
    EXPECT_EQ(rowsOf(QStringLiteral("11402")), 18) << "another month keeps its rows";
    dbf::Table b4 = dbf::Table::open(file(QStringLiteral("dbf/b4")));
    EXPECT_EQ(b4.rowCount(), 18) << "the table is packed";
    EXPECT_EQ(yearList()->currentIndex(), -1);
    EXPECT_EQ(monthList()->currentIndex(), -1);
    EXPECT_EQ(screen->focusWidget(), yearList());
    EXPECT_FALSE(button(kDelete)->isEnabled());
    EXPECT_FALSE(button(kHandOver)->isEnabled());
    EXPECT_EQ(grid()->model()->rowCount(), 0);

    // A fresh computation reads the staff records as they are now.
    setStaff(QStringLiteral("00001"), "月支", QStringLiteral("505"));
    computeMonth(QStringLiteral("114"), QStringLiteral("03"));
    EXPECT_EQ(rowsOf(QStringLiteral("11403")), 18);
    EXPECT_EQ(amount(QStringLiteral("11403"), QStringLiteral("00001"), "月支薪額"), 38460);
}

TEST_F(Xb1Test, ControlsOfAComputedMonthOpenOnlyUntilTheNextReset) {
    open();
    for (const QString& name : {kDelete, kHandOver, QStringLiteral("內容"), QStringLiteral("範圍")})
        EXPECT_FALSE(find(name)->isEnabled()) << name.toStdString();
    EXPECT_TRUE(dbf::hideDeleted()) << "opening the screen hides deleted rows";
    computeMonth(QStringLiteral("114"), QStringLiteral("03"));

    // A month with rows: the controls open, the focus is on the payable view, yet nothing is
    // chosen, so the grid stays empty until a view and a picker option are chosen.
    pickMonth(QStringLiteral("114"), QStringLiteral("03"));
    for (const QString& name : {kDelete, kHandOver, QStringLiteral("內容"), QStringLiteral("範圍")})
        EXPECT_TRUE(find(name)->isEnabled()) << name.toStdString();
    EXPECT_EQ(screen->focusWidget(), find(QStringLiteral("應發")));
    EXPECT_EQ(grid()->model()->rowCount(), 0);
    chooseView(QStringLiteral("應扣"));
    EXPECT_EQ(grid()->model()->rowCount(), 0) << "no picker option yet";
    EXPECT_EQ(headers().mid(2), QStringList({"自公保", "補公保", "自勞保", "補勞保", "自健保", "補健保", "自退撫", "補退撫",
                                             "福利金", "", ""}));

    // The class list: classes that staff use, with a name, not A to D.
    chooseOption(QStringLiteral("類別"));
    EXPECT_EQ(picker()->entries(), QStringList({QStringLiteral("1編制內人員")}));
    EXPECT_EQ(grid()->model()->rowCount(), 0) << "a class option waits for its entry";
    chooseEntry(QStringLiteral("1編制內人員"));
    EXPECT_EQ(grid()->model()->rowCount(), 17) << "00021 has an empty class";
    EXPECT_EQ(gridRowOf(QStringLiteral("00021")), -1);

    // A year pick resets everything but the group.
    pick(yearList(), QStringLiteral("114"));
    for (const QString& name : {kDelete, kHandOver, QStringLiteral("內容"), QStringLiteral("範圍")})
        EXPECT_FALSE(find(name)->isEnabled()) << name.toStdString();
    EXPECT_EQ(grid()->model()->rowCount(), 0);
    EXPECT_TRUE(picker()->entries().isEmpty());
    EXPECT_FALSE(find<QRadioButton>(QStringLiteral("應扣"))->isChecked());

    // The month again: the view alone reruns the picker's (empty) choice, which shows nothing;
    // the unit option's list holds the blank unit, and with none of it chosen a view selects
    // the staff whose unit is empty.
    setStaff(QStringLiteral("00001"), "單位", QStringLiteral("人事室"));
    pick(monthList(), QStringLiteral("03"));
    chooseView(QStringLiteral("應發"));
    EXPECT_EQ(grid()->model()->rowCount(), 0);
    chooseOption(QStringLiteral("單位"));
    EXPECT_EQ(picker()->entries(), QStringList({QString()}));
    chooseView(QStringLiteral("其他"));
    EXPECT_EQ(grid()->model()->rowCount(), 17);
    EXPECT_EQ(gridRowOf(QStringLiteral("00001")), -1);
    EXPECT_EQ(headers().mid(2), QStringList({"自提儲", "公提儲", "自勞新", "公勞新", "公勞舊", "補充保費", "健保額", "", "", "",
                                             ""}));
    // "全部" clears the group: everybody.
    chooseOption(QStringLiteral("全部"));
    EXPECT_EQ(grid()->model()->rowCount(), 18);

    close();
    EXPECT_TRUE(dbf::hideDeleted()) << "and they stay hidden after it closes";
}

TEST_F(Xb1Test, HoldsItsTablesForItselfWhileOpen) {
    // The savings program's tables, when the installation has them.
    dbf::Table::create(file(QStringLiteral("台銀/rpmrdb")), {dbf::FieldDef::text(QStringLiteral("x"), 1)}).close();
    open();
    const QString tool = lorq::test::binaryDir() + QStringLiteral("/tests/dbf_tool");
    for (const char* t : {"dbf/b4", "dbf/b2", "台銀/rpmrdb"})
        EXPECT_EQ(lorq::test::run(tool, {QStringLiteral("hold"), root::table(QString::fromUtf8(t))}), 1)
            << t << " is held by the screen";
}

TEST_F(Xb1Test, HandOverGetsTheChosenYearAndMonth) {
    open();
    EXPECT_FALSE(button(kHandOver)->isEnabled());
    computeMonth(QStringLiteral("114"), QStringLiteral("03"));
    click(kHandOver);
    EXPECT_EQ(handOvers, 1);
    EXPECT_EQ(handover::year(), QStringLiteral("114"));
    EXPECT_EQ(handover::month(), QStringLiteral("03"));
    EXPECT_EQ(handover::monthKey(), QStringLiteral("11403"));
    // The screen does not wait: it goes on working.
    chooseView(QStringLiteral("應扣"));
    EXPECT_EQ(grid()->model()->rowCount(), 18);
}

TEST_F(Xb1Test, MainScreenButtonOpensTheScreenAndItsHandOverButtonOpensTheSavingsScreen) {
    const shell::FunctionScreen* f = shell::findFunctionScreen(QStringLiteral("A07"));
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->make);
    prompt::Script script;
    std::unique_ptr<QDialog> made(f->make(nullptr));
    auto* s = dynamic_cast<payroll::Xb1Screen*>(made.get());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->windowTitle(), QStringLiteral("計算、查詢「固定薪資」項目"));
    ASSERT_TRUE(lorq::test::activate(s));
    script.then(prompt::Answer::Ok);
    auto* year = s->findChild<QComboBox*>(QStringLiteral("年"));
    auto* month = s->findChild<QComboBox*>(QStringLiteral("月"));
    pick(year, QStringLiteral("114"));
    pick(month, QStringLiteral("05"));
    click(s->findChild<QPushButton*>(kCompute));
    // The savings screen opens without the month screen waiting for it: the click returns
    // with it shown, and the month screen stays usable under it.
    click(s->findChild<QPushButton*>(kHandOver));
    EXPECT_EQ(handover::monthKey(), QStringLiteral("11405"));
    QPointer<bank::Xb11Screen> x = s->findChild<bank::Xb11Screen*>();
    ASSERT_TRUE(x);
    EXPECT_TRUE(x->isVisible());
    EXPECT_EQ(x->windowModality(), Qt::NonModal);
    EXPECT_EQ(x->findChild<QLabel*>(QStringLiteral("月份"))->text(), QStringLiteral("提存所屬年月：114 年 05 月"));
    pick(month, QStringLiteral("06"));
    EXPECT_FALSE(s->findChild<QPushButton*>(kHandOver)->isEnabled()) << "the month screen went on working";
    // The month deleted under the open savings screen: its reading finds the table as it now is.
    pick(month, QStringLiteral("05"));
    script.then(prompt::Answer::Ok).then(prompt::Answer::Ok);
    click(s->findChild<QPushButton*>(kDelete));
    dbf::Table b4 = dbf::Table::open(file(QStringLiteral("dbf/b4")));
    EXPECT_TRUE(b4.visibleRows().isEmpty());
    b4.close();
    click(x->findChild<QPushButton*>(QStringLiteral("讀入本月聘雇儲金資料")));
    EXPECT_EQ(script.lastText(), QStringLiteral("「聘僱儲金」讀取完畢!!"));
    // Leaving the month screen leaves the savings screen too.
    s->release();
    EXPECT_TRUE(!x || x->isReleased());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(x) << "a released savings screen is gone";
}

TEST_F(Xb1Test, PicturesOfAComputedMonthInEachView) {
    open();
    computeMonth(QStringLiteral("114"), QStringLiteral("03"));
    lorq::test::shoot(screen.get(), QStringLiteral("xb1_應發"));
    chooseView(QStringLiteral("應扣"));
    lorq::test::shoot(screen.get(), QStringLiteral("xb1_應扣"));
    chooseView(QStringLiteral("其他"));
    clickCell(gridRowOf(QStringLiteral("00013")), 1);
    EXPECT_EQ(box(QStringLiteral("補充保費"))->number(), Decimal(618));
    lorq::test::shoot(screen.get(), QStringLiteral("xb1_其他"));
}

} // namespace
} // namespace lorq::payroll::test
