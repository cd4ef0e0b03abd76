#include <QApplication>
#include <gtest/gtest.h>

// Every test program runs with an application object, so that screen tests can make
// widgets (under the offscreen platform) and engine tests can use Qt's core services.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
