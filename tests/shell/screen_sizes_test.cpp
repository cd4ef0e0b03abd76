// Every function screen fits an ordinary office laptop's screen of 1366 x 768 at the
// default font, window frame included, so that "回主畫面" and the save buttons stay in reach.
#include "shell/function_screens.h"
#include "shell/refresh.h"
#include "platform/services/prompt.h"
#include "support/fixture.h"
#include "support/screen.h"
#include <QDialog>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

using namespace lorq;

namespace {

// Room the window manager takes: a title bar of about 30 pixels and a task bar of 40.
constexpr int kWidth = 1366;
constexpr int kHeight = 768 - 30 - 40;

class ScreenSizes : public test::RootFixture {};

TEST_F(ScreenSizes, EveryFunctionScreenFitsALaptopScreen) {
    prompt::Script script;
    shell::refreshAfterLogin(); // a new installation, logged in: every table in place
    int built = 0;
    for (const shell::FunctionScreen& f : shell::functionScreens()) {
        if (!f.make) continue;
        SCOPED_TRACE(f.screen.toStdString());
        std::unique_ptr<QDialog> screen(f.make(nullptr));
        ASSERT_TRUE(test::activate(screen.get()));
        const QSize size = screen->size();
        EXPECT_LE(size.width(), kWidth) << f.screen.toStdString() << " is " << size.width() << " x " << size.height();
        EXPECT_LE(size.height(), kHeight) << f.screen.toStdString() << " is " << size.width() << " x " << size.height();
        // Nothing the layout holds is squeezed below what it needs.
        const QSize needed = screen->minimumSizeHint();
        EXPECT_GE(size.width(), needed.width()) << f.screen.toStdString();
        EXPECT_GE(size.height(), needed.height()) << f.screen.toStdString();
        test::shoot(screen.get(), QStringLiteral("size_") + f.screen);
        ++built;
        QMetaObject::invokeMethod(screen.get(), "release");
    }
    EXPECT_GE(built, 8);
}

} // namespace
