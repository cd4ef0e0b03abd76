#pragma once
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

// The chosen entry's text, empty while nothing is chosen.
inline QString chosen(const QComboBox* c) { return c->currentIndex() < 0 ? QString() : c->currentText(); }

} // namespace lorq::ui
