#pragma once
#include "support/fixture.h"
#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>
#include <QWidget>

namespace lorq::test {

// Saves a picture of a screen the test drove, for a reviewer to look at.
inline void shoot(QWidget* w, const QString& name) {
    QString path = screensDir() + QLatin1Char('/') + name + QStringLiteral(".png");
    EXPECT_TRUE(w->grab().save(path)) << path.toStdString();
}

// Shows a window and makes it the active one, so that focus changes send their events.
inline bool activate(QWidget* w) {
    w->show();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

// Types text into a widget: ASCII as key clicks, other characters as the input method
// commits them.
inline void type(QWidget* w, const QString& text) {
    for (QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClicks(w, QString(c));
        } else {
            QInputMethodEvent e;
            e.setCommitString(QString(c));
            QCoreApplication::sendEvent(w, &e);
        }
    }
}

// Types text where the clerk's keys go: into the widget with the focus.
inline void typeIntoFocus(const QString& text) {
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr) << "no widget has the focus";
    type(w, text);
}

inline void pressKey(Qt::Key k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(QApplication::focusWidget(), k, m); }

} // namespace lorq::test
