/*
 * Drives the real screen with focus changes, keystrokes and clicks, then reads the dBASE tables
 * behind it to see what was stored. Where a test needs known values it writes them to record 0 of
 * dbf/a1 before it constructs the screen. A typed box reaches the table when it loses the focus,
 * when the level list changes or when release() runs, while checks and order buttons store on the
 * click. The grid test works on dbf/a9 instead and reads the result a second time with a separate
 * dBASE reader.
 */
#include "master/screens/xa3_screen.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "platform/ui/bound.h"
#include "platform/ui/grid.h"
#include "support/fixture.h"
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include "support/screen.h"

using namespace lorq;
using master::Xa3Screen;

namespace {

QByteArray readAll(const QString& path) { return test::readFile(path); }

void keys(const QString& text) { test::typeIntoFocus(text); }

void key(Qt::Key k, Qt::KeyboardModifiers m = {}) { test::pressKey(k, m); }

} // namespace

class Xa3ScreenTest : public test::RootFixture {
protected:
    QString a1File() const { return root::table(QStringLiteral("dbf/a1")); }
    QString a9File() const { return root::table(QStringLiteral("dbf/a9")); }
    // Opens the table anew on each call, so an assertion compares what the screen has written to
    // the table and not what a widget still shows.
    Decimal a1(const QString& field) const { return dbf::Table::open(a1File()).number(0, field); }
    // The exclusive table lives only for this call. Each caller seeds before it constructs the
    // screen, so the exclusive opening does not meet a screen that is using the same table.
    void setA1(const QString& field, const Decimal& v) {
        dbf::Table t = dbf::Table::open(a1File(), dbf::OpenMode::Exclusive);
        t.setNumber(0, field, v);
    }

    static void open(Xa3Screen& s) {
        s.show();
        s.activateWindow();
        // Focus moves are what make the boxes store, and Qt delivers them properly only in an
        // active window, so the wait comes before any typing. A failed assertion leaves this
        // helper only, not the test that called it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&s));
    }
    template <class W = QWidget>
    static W* find(QWidget& s, const QString& name) {
        // A missing control is recorded as a failure under its name and null is returned, because
        // a fatal assertion cannot stand in a function that returns a value. The default type
        // QWidget serves callers that only want to move the focus.
        W* w = s.findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    // Types over a box and leaves it for another control, as the clerk does.
    static void type(QWidget& s, const QString& box, const QString& text, const QString& next = QStringLiteral("級別")) {
        auto* e = find<QLineEdit>(s, box);
        if (!e) return;
        e->setFocus();
        // With the old content selected, the first key replaces it; otherwise the typed digits
        // would join those already in the box and run into its digit limit.
        e->selectAll();
        keys(text);
        // Taking the focus away is the step that stores the value. By default the focus ends on
        // the level list, which the regional test relies on for its Down key.
        find(s, next)->setFocus();
    }
};

TEST_F(Xa3ScreenTest, BoxesStoreTheirUnitRecordFieldWhenLeft) {
    struct Case {
        const char* box;
        const char* typed;
        const char* stored;
        const char* why;
    };
    // Each box name is also the name of its field in dbf/a1, so one string finds both the widget
    // and the stored value. Typed and stored differ where the format cuts the input: 12345678 in a
    // seven-digit box loses its last digit and is stored as 1234567, not rounded or refused.
    const Case cases[] = {
        {"稅_免額", "1234567", "1234567", "an amount of the tax group"},
        {"稅_標準", "12345678", "1234567", "\"#,###,###\" takes seven digits"},
        {"稅_比", "0.0612", "0.0612", "a rate keeps its four decimals"},
        {"稅_a3", "765432", "765432", "a bracket bound"},
        {"稅_c3", "0.25", "0.25", "a bracket rate"},
        {"稅_d5", "87654", "87654", "a progressive difference"},
        {"公_健自", "0.3", "0.3", "a share of the insurance table"},
        {"勞_就", "0.0123", "0.0123", "the employment-insurance rate"},
        {"撫_倍", "2.5", "2.5", "the pension fund multiple"},
        {"健_上", "4", "4", "the cap on persons charged"},
        {"健_比率", "0.85", "0.85", "the health-insurance base share"},
        {"勞退", "0.065", "0.065", "a rate of three decimals"},
        {"勞退", "0.06543", "0.065", "and no more"},
        {"保下", "1234567", "123456", "\"###,###\" takes six digits"},
        {"保下9", "23456", "23456", "the floor of format 9A"},
        {"補保_比", "0.0345", "0.0345", "the supplementary premium rate"},
    };
    Xa3Screen s;
    open(s);
    for (const Case& c : cases) {
        type(s, QString::fromUtf8(c.box), QString::fromUtf8(c.typed));
        EXPECT_EQ(a1(QString::fromUtf8(c.box)), Decimal::fromString(QString::fromUtf8(c.stored))) << c.box << ": " << c.why;
    }
    // The last box typed into is stored even when the screen is left at once.
    auto* e = find<QLineEdit>(s, QStringLiteral("稅_下"));
    e->setFocus();
    e->selectAll();
    keys(QStringLiteral("2345"));
    // The focus is still in the box here, so the pending 2345 can reach the table only through
    // release() itself.
    s.release();
    EXPECT_EQ(a1(QStringLiteral("稅_下")), Decimal(2345));
}

TEST_F(Xa3ScreenTest, ChecksAndTheRegisterOrderStoreAtOnce) {
    const char* checks[] = {"稅", "撫", "助", "警", "地稅", "主稅", "技稅", "警稅", "含", "上", "政", "尾", "非扣"};
    // All flags start at 0, whatever the table held, so that the first click must store 1 and the
    // second 0.
    for (const char* f : checks) setA1(QString::fromUtf8(f), Decimal(0));
    setA1(QStringLiteral("序"), Decimal(2));
    Xa3Screen s;
    open(s);
    for (const char* f : checks) {
        const QString field = QString::fromUtf8(f);
        auto* b = find<QAbstractButton>(s, field);
        ASSERT_NE(b, nullptr);
        EXPECT_FALSE(b->isChecked()) << f;
        b->click();
        EXPECT_EQ(a1(field), Decimal(1)) << f;
        b->click();
        EXPECT_EQ(a1(field), Decimal(0)) << f;
    }
    // The 2 seeded in 序 must come up as the checked button 序_薪額, which shows that the stored
    // number is read as well as written.
    EXPECT_TRUE(find<QAbstractButton>(s, QStringLiteral("序_薪額"))->isChecked());
    struct Order {
        const char* button;
        int stored;
    };
    // The screen opens on 2, so the sequence 3, 1, 2 changes the stored number at each click, and
    // a click that stored nothing would be noticed.
    for (Order o : {Order{"序_職稱", 3}, Order{"序_姓名", 1}, Order{"序_薪額", 2}}) {
        find<QAbstractButton>(s, QString::fromUtf8(o.button))->click();
        EXPECT_EQ(a1(QStringLiteral("序")), Decimal(o.stored)) << o.button;
    }
}

TEST_F(Xa3ScreenTest, RegionalBoxesWriteToTheLevelShown) {
    // Each level has its own pair of fields: 地 and 地上, 地2 and 地上2, 地3 and 地上3. The six values all
    // differ, so a value shown or stored under the wrong level stands out.
    setA1(QStringLiteral("地"), Decimal(100));
    setA1(QStringLiteral("地上"), Decimal::fromString(QStringLiteral("0.10")));
    setA1(QStringLiteral("地2"), Decimal(200));
    setA1(QStringLiteral("地上2"), Decimal::fromString(QStringLiteral("0.20")));
    setA1(QStringLiteral("地3"), Decimal(300));
    setA1(QStringLiteral("地上3"), Decimal::fromString(QStringLiteral("0.30")));
    Xa3Screen s;
    open(s);
    auto* level = find<QComboBox>(s, QStringLiteral("級別"));
    auto* amount = find<QLineEdit>(s, QStringLiteral("基本數額"));
    auto* cap = find<QLineEdit>(s, QStringLiteral("加成上限"));
    EXPECT_EQ(level->currentText(), QStringLiteral("第一級"));
    EXPECT_EQ(amount->text(), QStringLiteral("100"));
    EXPECT_EQ(cap->text(), QStringLiteral("0.10"));

    // Typed and left for the level list: stored under the level shown, then the next level
    // is chosen.
    type(s, QStringLiteral("基本數額"), QStringLiteral("1234"));
    // The level list has the focus after type(), so Down moves it from the first level to the
    // second. The 1234 must be in 地 by then, and both boxes must be reloaded from the fields of
    // the second level.
    key(Qt::Key_Down);
    EXPECT_EQ(level->currentText(), QStringLiteral("第二級"));
    EXPECT_EQ(a1(QStringLiteral("地")), Decimal(1234));
    EXPECT_EQ(amount->text(), QStringLiteral("200"));
    EXPECT_EQ(cap->text(), QStringLiteral("0.20"));

    type(s, QStringLiteral("加成上限"), QStringLiteral("0.5"));
    EXPECT_EQ(a1(QStringLiteral("地上2")), Decimal::fromString(QStringLiteral("0.5")));
    // The cap of the first level keeps its seeded 0.10, so the write went to the second level
    // alone.
    EXPECT_EQ(a1(QStringLiteral("地上")), Decimal::fromString(QStringLiteral("0.10")));

    // "#,###" takes four digits.
    type(s, QStringLiteral("基本數額"), QStringLiteral("98765"));
    EXPECT_EQ(a1(QStringLiteral("地2")), Decimal(9876));

    // A level changed while a box still has the focus: the typing goes to the level it showed.
    amount->setFocus();
    amount->selectAll();
    keys(QStringLiteral("4321"));
    // Changing the index in code does not move the focus, so no leaving of the box stores the 4321
    // first. The screen has to store it in 地2 before it loads the third level; in the other order
    // the typing would be lost or would land in 地3, which must still hold 300.
    level->setCurrentIndex(2);
    EXPECT_EQ(a1(QStringLiteral("地2")), Decimal(4321));
    EXPECT_EQ(amount->text(), QStringLiteral("300"));
    EXPECT_EQ(a1(QStringLiteral("地3")), Decimal(300));

    level->setCurrentIndex(0);
    // The amounts come back with a thousands separator, and the cap typed as 0.5 comes back below
    // with two decimals, so these checks compare the display format as well as the value.
    EXPECT_EQ(amount->text(), QStringLiteral("1,234")) << "back at the first level, its value again";
    level->setCurrentIndex(1);
    EXPECT_EQ(amount->text(), QStringLiteral("4,321"));
    EXPECT_EQ(cap->text(), QStringLiteral("0.50"));
}

TEST_F(Xa3ScreenTest, AnnuityListShowsTheReleaseRatesAndStoresNothing) {
    const QByteArray before = readAll(a1File());
    {
        Xa3Screen s;
        open(s);
        auto* list = find<QComboBox>(s, QStringLiteral("公年"));
        auto* shown = find<QLineEdit>(s, QStringLiteral("公年_率"));
        // The rate box is blank until an entry of the list is chosen.
        EXPECT_EQ(shown->text(), QString());
        const std::pair<const char*, const char*> rates[] = {
            {"公保年金", "0.0889"}, {"公保年金A", "0.1564"}, {"公保年金F", "0.1633"}, {"公保年金L", "0.1032"}};
        ASSERT_EQ(list->count(), 4);
        for (int i = 0; i < 4; ++i) {
            list->setFocus();
            list->setCurrentIndex(i);
            EXPECT_EQ(list->currentText(), QString::fromUtf8(rates[i].first));
            EXPECT_EQ(shown->text(), QString::fromUtf8(rates[i].second));
        }
        auto* field = find<ui::BoundEdit>(s, QStringLiteral("公年_比"));
        // The bound box 公年_比 exists on the screen but stays hidden; the rate is shown in 公年_率
        // instead.
        EXPECT_TRUE(field->isHidden());
        s.release();
    }
    // The whole file is compared after the screen has been released and destroyed, so a write that
    // left every value equal but changed other bytes would show too.
    EXPECT_EQ(readAll(a1File()), before);
}

TEST_F(Xa3ScreenTest, ClassNamesAreEditedInTheGridAndWrittenIntoThePayClassTable) {
    QStringList codes;
    QList<QByteArray> unpaidBefore;
    {
        // The block closes this table before the screen opens. The raw records of A to D are kept
        // so that the later comparison covers all their fields, while the other codes are
        // collected in the order the grid should list them.
        dbf::Table a9 = dbf::Table::open(a9File());
        for (int r : a9.visibleRows()) {
            const QString code = a9.trimmed(r, u"inx");
            if (QStringList{"A", "B", "C", "D"}.contains(code)) unpaidBefore.append(a9.rawRecord(r));
            else codes.append(code);
        }
    }
    // Without this count, two empty lists would compare equal at the end and prove nothing.
    ASSERT_EQ(unpaidBefore.size(), 4);
    Xa3Screen s;
    open(s);
    auto* g = find<ui::Grid>(s, QStringLiteral("支薪"));
    ASSERT_NE(g, nullptr);
    QStringList shownCodes;
    for (int r = 0; r < g->model()->rowCount(); ++r) shownCodes.append(g->model()->index(r, 0).data().toString());
    EXPECT_EQ(shownCodes, codes) << "the classes other than A to D, in stored order";
    EXPECT_EQ(g->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("代碼"));
    EXPECT_EQ(g->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("支薪分類"));
    EXPECT_FALSE(g->model()->flags(g->model()->index(0, 0)) & Qt::ItemIsEditable) << "the code is read-only";

    // The position in codes serves as the grid row, which holds because the grid was just compared
    // with the same list.
    const int row = int(codes.indexOf(QStringLiteral("2")));
    ASSERT_GE(row, 0);
    g->setFocus();
    g->setCurrentIndex(g->model()->index(row, 1));
    // F2 opens the cell editor, Ctrl+A and Delete clear the old name, and Tab ends the editing.
    // The focus then leaves the grid before the screen is released.
    key(Qt::Key_F2);
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_Delete);
    keys(QStringLiteral("專案人員"));
    key(Qt::Key_Tab);
    find(s, QStringLiteral("級別"))->setFocus();
    s.grab().save(test::screensDir() + QStringLiteral("/xa3_withholding_standards.png"));
    s.release();

    dbf::Table a9 = dbf::Table::open(a9File());
    for (int r : a9.visibleRows()) {
        if (a9.trimmed(r, u"inx") == u"2") {
            EXPECT_EQ(a9.trimmed(r, u"支薪"), QStringLiteral("專案人員"));
        }
    }
    QList<QByteArray> unpaidAfter;
    for (int r : a9.visibleRows())
        if (QStringList{"A", "B", "C", "D"}.contains(a9.trimmed(r, u"inx"))) unpaidAfter.append(a9.rawRecord(r));
    EXPECT_EQ(unpaidAfter, unpaidBefore) << "the names of A to D are not touched";

    // A reader that shares no code with the program decodes the file as cp950, which shows that
    // the name was written in the encoding other programs expect. The line break in the expected
    // text rules out remains of a longer old name after the new one.
    QByteArray out;
    ASSERT_EQ(test::run(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral("-c"),
                         QStringLiteral("import dbfread,sys\n"
                                        "for r in dbfread.DBF(sys.argv[1],encoding='cp950'):\n"
                                        "  print(r['inx'], r['支薪'])"),
                         a9File()},
                        &out),
              0);
    EXPECT_TRUE(QString::fromUtf8(out).contains(QStringLiteral("2 專案人員\n"))) << out.toStdString();
}
