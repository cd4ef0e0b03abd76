/*
 * Starts the program in one of two ways: with `--set-service-code` it reads and stores the code on
 * the console and exits, otherwise it opens the main screen and runs the event loop. Both ways
 * choose the installation root and then ensure it before anything else uses it. An `Error` during
 * setup ends either way with status 1, told on stderr or in a message box. A missing display gives
 * status 2.
 */
#include "master/maintenance.h"
#include "platform/core/error.h"
#include "platform/core/root.h"
#include "platform/ui/prompts.h"
#include "shell/application.h"
#include "shell/after_login.h"
#include "shell/main_screen.h"
#include <QDir>
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// Without a display the program cannot show its screens; say so before Qt gives up less
// clearly.
bool haveDisplay() {
#if defined(Q_OS_LINUX)
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
#else
    return true;
#endif
}
} // namespace

// `--set-service-code`: the installation's service code, read from standard input (never
// from the command line, where other users could see it), is stored as a digest in the
// installation root.
int setServiceCode(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    try {
        lorq::root::choose(QCoreApplication::arguments());
        lorq::root::ensure();
        std::fprintf(stderr, "服務代碼: ");
        char line[256] = {};
        // At most 255 bytes are taken. End of input before the first byte gives null and ends in
        // the handler below with status 1.
        if (!std::fgets(line, sizeof line, stdin)) throw lorq::Error(QStringLiteral("沒有讀到服務代碼"));
        lorq::master::maintenance::setServiceCode(QString::fromLocal8Bit(line).trimmed());
    } catch (const lorq::Error& e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    std::fprintf(stderr, "\n服務代碼已設定\n");
    return 0;
}

int main(int argc, char** argv) {
    // Looked for before the display check and before QApplication exists, so the code can be set
    // on a machine without a desktop.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--set-service-code") == 0) return setServiceCode(argc, argv);
    if (!haveDisplay()) {
        std::fprintf(stderr,
                     "晏衡 needs a display: neither DISPLAY nor WAYLAND_DISPLAY is set.\n"
                     "Run it on a desktop, or under a virtual display:\n"
                     "    xvfb-run %s\n",
                     argc > 0 ? argv[0] : "yanheng");
        return 2;
    }
    QApplication app(argc, argv);
    lorq::shell::setUpApplication(app);

    try {
        lorq::root::choose(QApplication::arguments());
        lorq::root::ensure();
        // The claim comes before `startUp()`, so a second program on the same folder stops before
        // start-up work begins.
        if (!lorq::root::claim())
            throw lorq::Error(QStringLiteral("安裝資料夾 %1 正由另一個薪資管理程式使用中，請先結束該程式")
                                  .arg(QDir::toNativeSeparators(lorq::root::path())));
        lorq::shell::startUp();
    } catch (const lorq::Error& e) {
        QMessageBox::critical(nullptr, QStringLiteral("薪資管理作業"), e.message());
        return 1;
    }

    lorq::ui::installMessageBoxes();
    lorq::shell::MainScreen screen;
    // Queued, so `quit` runs from the event loop after the handler that emitted `ended()` has
    // returned.
    QObject::connect(&screen, &lorq::shell::MainScreen::ended, &app, &QApplication::quit, Qt::QueuedConnection);
    screen.show();
    return app.exec();
}
