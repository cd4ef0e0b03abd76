/*
 * Exercises leaving a screen, by its return button or by a direct call of release(). Leaving runs
 * the screen's own exit step, closes the tables given to track and keep, detaches the grid's table
 * and hides the dialog. SweepingScreen counts that step and lets a test make it fail. The last
 * test covers the Return key in an edit box.
 */
#include "platform/core/error.h"
#include "platform/dbf/table.h"
#include "platform/services/prompt.h"
#include "platform/ui/bound.h"
#include "platform/ui/grid.h"
#include "platform/ui/screen.h"
#include "support/screen.h"
#include <QPushButton>
#include <QVBoxLayout>

using namespace lorq;
using namespace lorq::ui;
using dbf::FieldDef;

namespace {

// A screen with an exit step of its own, as the screens that sweep their tables on leaving.
class SweepingScreen : public Screen {
public:
    using Screen::Screen;
    std::function<void()> sweep;
    int sweeps = 0;

protected:
    // Counts before calling sweep, so that a step that fails is counted too.
    void leaving() override {
        ++sweeps;
        if (sweep) sweep();
    }
};

class ScreenFrame : public test::TempDirFixture {
protected:
    // Each table gets one record holding its own name, so it is a real file on disk and not an
    // empty shell.
    dbf::Table make(const QString& name) {
        dbf::Table t = dbf::Table::create(file(name), {FieldDef::text(QStringLiteral("名"), 10)});
        t.append({{QStringLiteral("名"), name}});
        return t;
    }
};

TEST_F(ScreenFrame, OnlyTheReturnButtonLeavesAndItClosesTheScreensTables) {
    SweepingScreen screen(QStringLiteral("各項薪資扣繳標準"));
    dbf::Table own = make(QStringLiteral("a9"));
    // track takes the address of a table the test goes on owning; keep takes the table itself and
    // hands back a reference. Both kinds must end up closed.
    screen.track(&own);
    dbf::Table& kept = screen.keep(make(QStringLiteral("a1")));
    auto* layout = new QVBoxLayout(&screen);
    auto* grid = new Grid(&screen);
    grid->setColumns({GridColumn(QStringLiteral("名"), QStringLiteral("名稱"))});
    grid->setTable(make(QStringLiteral("支薪")));
    layout->addWidget(grid);
    layout->addWidget(screen.returnButton());
    ASSERT_TRUE(test::activate(&screen));

    // No close box, no minimise or maximise button.
    Qt::WindowFlags f = screen.windowFlags();
    EXPECT_FALSE(f & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(f & Qt::WindowMinMaxButtonsHint);
    EXPECT_TRUE(screen.isModal());
    EXPECT_EQ(screen.windowTitle(), QStringLiteral("各項薪資扣繳標準"));
    EXPECT_EQ(screen.returnButton()->text(), QStringLiteral("回主畫面"));
    // Fixed in size and place.
    EXPECT_EQ(screen.minimumSize(), screen.maximumSize());
    QPoint at = screen.pos();
    screen.move(at + QPoint(40, 40));
    EXPECT_EQ(screen.pos(), at);
    test::shoot(&screen, QStringLiteral("screen_frame"));

    // Escape and the window manager's close leave the screen where it is.
    QTest::keyClick(&screen, Qt::Key_Escape);
    EXPECT_TRUE(screen.isVisible());
    // close() returns false when the dialog ignores the close event.
    EXPECT_FALSE(screen.close());
    EXPECT_TRUE(screen.isVisible());
    EXPECT_TRUE(own.isOpen());

    QTest::mouseClick(screen.returnButton(), Qt::LeftButton);
    EXPECT_FALSE(screen.isVisible());
    EXPECT_EQ(screen.result(), int(QDialog::Accepted));
    EXPECT_EQ(screen.sweeps, 1);
    EXPECT_FALSE(own.isOpen());
    EXPECT_FALSE(kept.isOpen());
    EXPECT_EQ(grid->table(), nullptr);
    // Released once only.
    screen.release();
    EXPECT_EQ(screen.sweeps, 1);
}

TEST_F(ScreenFrame, FailedExitStepIsToldAndTheScreenIsLeftAnyway) {
    prompt::Script script;
    SweepingScreen screen(QStringLiteral("全國待遇支給標準"));
    dbf::Table& a2 = screen.keep(make(QStringLiteral("a2")));
    // Packing needs the table for the screen's exclusive use; a shared handle is refused.
    dbf::Table shared = dbf::Table::open(a2.path());
    // The failure arises inside leaving(), so release() has to turn it into one prompt and still
    // close a2 and hide the screen.
    screen.sweep = [&] { shared.pack(); };
    screen.show();
    screen.release();
    ASSERT_EQ(script.asked.size(), 1);
    EXPECT_EQ(script.asked[0].title, QStringLiteral("薪資管理作業"));
    EXPECT_FALSE(screen.isVisible());
    EXPECT_FALSE(a2.isOpen());
}

TEST_F(ScreenFrame, EnterInABoxMovesOnAndNeverPressesAButton) {
    Screen screen(QStringLiteral("設定單位基本資料"));
    auto* layout = new QVBoxLayout(&screen);
    auto* plain = new QLineEdit(&screen);
    auto* next = new QLineEdit(&screen);
    layout->addWidget(plain);
    layout->addWidget(next);
    layout->addWidget(screen.returnButton());
    ASSERT_TRUE(test::activate(&screen));
    plain->setFocus(Qt::TabFocusReason);
    // A QDialog normally lets Return press its default button, and the one button here would leave
    // the screen.
    QTest::keyClick(plain, Qt::Key_Return);
    EXPECT_TRUE(screen.isVisible());
    EXPECT_TRUE(next->hasFocus());
}

} // namespace
