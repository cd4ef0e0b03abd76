#pragma once
#include "platform/core/rocdate.h"
#include <QComboBox>
#include <QPushButton>
#include <QString>
#include <QStringList>

namespace lorq::ui {

// A push button named after its caption (the screens and their tests find buttons by it)
// that Enter never presses by default.
inline QPushButton* button(const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(caption);
    b->setAutoDefault(false);
    return b;
}

// A list of fixed entries with nothing chosen yet.
inline QComboBox* combo(const QString& name, const QStringList& entries, QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->addItems(entries);
    c->setCurrentIndex(-1);
    return c;
}

// The year lists of the pay-month screens: the ROC years before, of and after today.
inline QStringList yearEntries() {
    const int y = roc::rocYear(roc::Clock::today().year());
    return {QString::number(y - 1), QString::number(y), QString::number(y + 1)};
}

// The month lists: "01" to "12".
inline QStringList monthEntries() {
    QStringList m;
    for (int i = 1; i <= 12; ++i) m.append(QStringLiteral("%1").arg(i, 2, 10, QChar(u'0')));
    return m;
}

// The chosen entry's text, empty while nothing is chosen.
inline QString chosen(const QComboBox* c) { return c->currentIndex() < 0 ? QString() : c->currentText(); }

} // namespace lorq::ui
