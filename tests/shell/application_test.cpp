// The run-wide setup: Qt's own dialogs speak Traditional Chinese, and no name is added to
// the screens' captions.
#include "shell/application.h"
#include <QApplication>
#include <QFile>
#include <QLibraryInfo>
#include <gtest/gtest.h>

TEST(Application, QtsOwnDialogsSpeakTraditionalChinese) {
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_zh_TW.qm")))
        GTEST_SKIP() << "Qt's translations are not installed (qt6-translations-l10n)";
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    lorq::shell::setUpApplication(*app);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "File &name:"), QStringLiteral("File &name:"));
    // No display name of its own: the window system would append it to every caption.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
}
