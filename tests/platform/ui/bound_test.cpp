#include "platform/core/error.h"
#include "platform/dbf/table.h"
#include "platform/services/prompt.h"
#include "platform/ui/bound.h"
#include "platform/ui/screen.h"
#include "support/screen.h"
#include <QFormLayout>
#include <QPushButton>

using namespace lorq;
using namespace lorq::ui;
using dbf::FieldDef;

namespace {

struct MaskCase {
    const char* pattern;
    const char* typed;
    bool accepted;      // while typing
    const char* stored; // read() as text, or "" when refused
    const char* shown;  // format() of the stored value
};

// The entry shapes of the forms: digits, separators and decimals each have their limit.
const MaskCase kMasks[] = {
    {"###,###", "123456", true, "123456", "123,456"},
    {"###,###", "1234567", false, "", ""},     // a seventh digit does not fit
    {"###,###", "12,3456", true, "123456", "123,456"}, // separators where the clerk put them are dropped
    {"###,###", "1.5", false, "", ""},         // no decimals in this shape
    {"###,###", "", true, "0", "0"},           // blank reads 0
    {"###,###", "-4500", true, "-4500", "-4,500"},
    {"###,###", "000123", true, "123", "123"}, // leading zeros take no digit place
    {"#,###,###", "9999999", true, "9999999", "9,999,999"},
    {"#,###", "10000", false, "", ""},
    {"##.####", "0.0889", true, "0.0889", "0.0889"},
    {"##.####", "1.23456", false, "", ""},     // a fifth decimal
    {"##.####", "123", false, "", ""},
    {"##.#", "30.5", true, "30.5", "30.5"},
    {"##.#", "30.50", false, "30.5", "30.5"},  // cannot be typed, but reads: a trailing zero is no place
    {"##", "30", true, "30", "30"},
    {"##", "3a", false, "", ""},
};

TEST(NumberMask, ShapesTakeTheirDigitsAndShowSeparators) {
    for (const MaskCase& c : kMasks) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.typed);
        NumberMask m = NumberMask::of(QString::fromUtf8(c.pattern));
        QString typed = QString::fromUtf8(c.typed);
        EXPECT_EQ(m.accepts(typed), c.accepted);
        auto v = m.read(typed);
        if (*c.stored == 0) {
            EXPECT_FALSE(v.has_value());
            continue;
        }
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(v->normalized().toString(), QString::fromUtf8(c.stored));
        // The display keeps the mask's decimals: "##.####" shows four places.
        EXPECT_EQ(m.read(m.format(*v)), v);
        EXPECT_EQ(m.format(*v), QString::fromUtf8(c.shown));
    }
    EXPECT_EQ(NumberMask::of(u"###,###").format(Decimal(0), true), QString());
    EXPECT_EQ(NumberMask::of(u"##.####").format(Decimal::fromString(u"0.0889")), QStringLiteral("0.0889"));
    EXPECT_EQ(NumberMask::of(u"##.#").format(Decimal(30)), QStringLiteral("30.0"));
    EXPECT_EQ(NumberMask::of(u"#,###,###").format(Decimal(1234567)), QStringLiteral("1,234,567"));
    EXPECT_THROW(NumberMask::of(u"##-##"), Error);
}

// The unit record of these tests: a row of text, amount, rate and switch fields.
class BoundBoxes : public test::TempDirFixture {
protected:
    void SetUp() override {
        table = dbf::Table::create(file(QStringLiteral("a1")), {
            FieldDef::text(QStringLiteral("校名"), 10),
            FieldDef::text(QStringLiteral("統一編號"), 8),
            FieldDef::number(QStringLiteral("稅_免額"), 7),
            FieldDef::number(QStringLiteral("地"), 4),
            FieldDef::number(QStringLiteral("稅_比"), 6, 4),
            FieldDef::number(QStringLiteral("稅"), 1),
            FieldDef::text(QStringLiteral("退撫別"), 1),
        });
        table.append({{QStringLiteral("校名"), QStringLiteral("舊名")},
                      {QStringLiteral("稅_免額"), Decimal(92000)},
                      {QStringLiteral("地"), Decimal(0)},
                      {QStringLiteral("稅_比"), Decimal::fromString(u"0.05")},
                      {QStringLiteral("稅"), Decimal(0)},
                      {QStringLiteral("退撫別"), QStringLiteral("C")}});
    }
    dbf::Table table;
};

struct Form {
    Screen screen{QStringLiteral("設定單位基本資料")};
    BoundEdit* name;
    BoundEdit* taxId;
    BoundEdit* exemption;
    BoundEdit* regional;
    BoundEdit* rate;
    BoundCheck* taxed;
    BoundCombo* government;
    QLineEdit* other;

    explicit Form(dbf::Table& t) {
        auto* form = new QFormLayout(&screen);
        name = new BoundEdit(t, QStringLiteral("校名"), &screen);
        taxId = new BoundEdit(&screen);
        taxId->setUpperCase(true);
        taxId->setInputMethod(false);
        taxId->bind(t, QStringLiteral("統一編號"));
        exemption = new BoundEdit(t, QStringLiteral("稅_免額"), NumberMask::of(u"#,###,###"), &screen);
        regional = new BoundEdit(t, QStringLiteral("地"), NumberMask::of(u"#,###"), &screen);
        rate = new BoundEdit(t, QStringLiteral("稅_比"), &screen);
        taxed = new BoundCheck(QStringLiteral("本單位課稅"), t, QStringLiteral("稅"), &screen);
        government = new BoundCombo(&screen);
        government->setEntries({{QStringLiteral("中央政府"), QStringLiteral("A")},
                                {QStringLiteral("省政府"), QStringLiteral("B")},
                                {QStringLiteral("縣市政府"), QStringLiteral("C")}});
        government->bind(t, QStringLiteral("退撫別"));
        other = new QLineEdit(&screen);
        form->addRow(QStringLiteral("單位名稱"), name);
        form->addRow(QStringLiteral("統一編號"), taxId);
        form->addRow(QStringLiteral("免稅額"), exemption);
        form->addRow(QStringLiteral("基本數額"), regional);
        form->addRow(QStringLiteral("薪資外扣取率"), rate);
        form->addRow(taxed);
        form->addRow(QStringLiteral("政府別"), government);
        form->addRow(QStringLiteral("其他"), other);
        form->addRow(screen.returnButton());
    }
};

// Types into a box as the clerk does (Chinese through the input method) and leaves it by Tab.
void typeAndLeave(QLineEdit* box, const QString& text) {
    box->setFocus(Qt::TabFocusReason);
    box->selectAll();
    test::type(box, text);
    QTest::keyClick(box, Qt::Key_Tab);
}

TEST_F(BoundBoxes, BoxShowsItsFieldAndStoresWhenLeft) {
    Form f(table);
    ASSERT_TRUE(test::activate(&f.screen));
    EXPECT_EQ(f.name->text(), QStringLiteral("舊名"));
    EXPECT_EQ(f.exemption->text(), QStringLiteral("92,000"));
    EXPECT_EQ(f.rate->text(), QStringLiteral("0.0500"));
    EXPECT_EQ(f.government->currentText(), QStringLiteral("縣市政府"));

    f.exemption->setFocus(Qt::TabFocusReason);
    f.exemption->selectAll();
    QTest::keyClicks(f.exemption, QStringLiteral("1234567"));
    // The separators follow the digits while typing; nothing is stored before the box is left.
    EXPECT_EQ(f.exemption->text(), QStringLiteral("1,234,567"));
    EXPECT_EQ(table.integer(0, u"稅_免額"), 92000);
    QTest::keyClick(f.exemption, Qt::Key_Tab);
    EXPECT_EQ(table.integer(0, u"稅_免額"), 1234567);

    typeAndLeave(f.name, QStringLiteral("朔禾國小"));
    EXPECT_EQ(table.trimmed(0, u"校名"), QStringLiteral("朔禾國小"));
    typeAndLeave(f.taxId, QStringLiteral("ab12"));
    EXPECT_EQ(table.trimmed(0, u"統一編號"), QStringLiteral("AB12"));
    typeAndLeave(f.rate, QStringLiteral("0.0889"));
    EXPECT_EQ(table.number(0, u"稅_比"), Decimal::fromString(u"0.0889"));

    // Enter leaves the box as well, and never closes the screen.
    f.regional->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(f.regional, QStringLiteral("5300"));
    QTest::keyClick(f.regional, Qt::Key_Return);
    EXPECT_EQ(table.integer(0, u"地"), 5300);
    EXPECT_EQ(f.regional->text(), QStringLiteral("5,300"));
    EXPECT_TRUE(f.screen.isVisible());

    // Check boxes store 1 and 0; lists store the code of the name shown.
    QTest::mouseClick(f.taxed, Qt::LeftButton, {}, QPoint(5, f.taxed->height() / 2));
    EXPECT_EQ(table.integer(0, u"稅"), 1);
    f.taxed->click();
    EXPECT_EQ(table.integer(0, u"稅"), 0);
    f.taxed->click();
    f.government->setFocus();
    f.government->setCurrentIndex(0);
    f.other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(table.trimmed(0, u"退撫別"), QStringLiteral("A"));

    test::shoot(&f.screen, QStringLiteral("bound_boxes"));

    // What was stored is what an outside reader of the file sees.
    f.screen.release();
    QByteArray out;
    ASSERT_EQ(test::run(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral("-c"),
                         QStringLiteral("import dbfread,sys\n"
                                        "r=list(dbfread.DBF(sys.argv[1],encoding='cp950'))[0]\n"
                                        "print(r['稅_免額'],r['地'],r['稅_比'],r['稅'],r['統一編號'],r['退撫別'])"),
                         file(QStringLiteral("a1.dbf"))},
                        &out),
              0);
    EXPECT_EQ(QString::fromUtf8(out).trimmed(), QStringLiteral("1234567 5300 0.0889 1 AB12 A"));
}

TEST_F(BoundBoxes, ValueThatDoesNotFitIsRefusedWithAMessage) {
    prompt::Script script;
    Form f(table);
    ASSERT_TRUE(test::activate(&f.screen));

    // "#,###,###" takes seven digits and a sign; the field N(7) has no room for the sign.
    typeAndLeave(f.exemption, QStringLiteral("-1234567"));
    ASSERT_EQ(script.asked.size(), 1);
    EXPECT_EQ(script.asked[0].title, QStringLiteral("薪資管理作業"));
    EXPECT_TRUE(script.asked[0].text.contains(QStringLiteral("稅_免額"))) << script.asked[0].text.toStdString();
    EXPECT_EQ(table.integer(0, u"稅_免額"), 92000); // never stored cut
    EXPECT_EQ(f.exemption->text(), QStringLiteral("92,000")); // the box shows the stored value again

    // A character outside the code page is refused the same way.
    f.name->setFocus(Qt::TabFocusReason);
    f.name->setText(QStringLiteral("😀"));
    f.other->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(script.asked.size(), 2);
    EXPECT_EQ(table.trimmed(0, u"校名"), QStringLiteral("舊名"));
    EXPECT_EQ(f.name->text(), QStringLiteral("舊名"));

    // A text longer than its field cannot be typed: C(10) holds five Chinese characters.
    typeAndLeave(f.name, QStringLiteral("薪資管理作業系統"));
    EXPECT_EQ(table.trimmed(0, u"校名"), QStringLiteral("薪資管理作"));
    EXPECT_EQ(script.asked.size(), 2);
}

TEST_F(BoundBoxes, InputMethodIsSwitchedPerBox) {
    Form f(table);
    EXPECT_TRUE(f.name->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_FALSE(f.taxId->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_TRUE(f.taxId->inputMethodHints() & Qt::ImhLatinOnly);
    EXPECT_FALSE(f.exemption->testAttribute(Qt::WA_InputMethodEnabled));
}

TEST_F(BoundBoxes, LeavingTheScreenRightAfterTypingKeepsTheLastEntry) {
    Form f(table);
    ASSERT_TRUE(test::activate(&f.screen));
    f.name->setFocus(Qt::TabFocusReason);
    f.name->selectAll();
    test::type(f.name, QStringLiteral("新名"));
    // The return button pressed from the keyboard shortcut path: no focus change first.
    f.screen.returnButton()->click();
    EXPECT_TRUE(f.screen.isReleased());
    EXPECT_FALSE(f.screen.isVisible());
    dbf::Table again = dbf::Table::open(file(QStringLiteral("a1")));
    EXPECT_EQ(again.trimmed(0, u"校名"), QStringLiteral("新名"));
}

} // namespace
