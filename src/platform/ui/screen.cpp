#include "platform/ui/screen.h"
#include "platform/core/error.h"
#include "platform/services/prompt.h"
#include "platform/ui/grid.h"
#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace lorq::ui {

Screen::Screen(const QString& caption, QWidget* parent, bool fixed) : QDialog(parent), m_fixed(fixed) {
    setWindowTitle(caption);
    setModal(true);
    // A title bar without close, minimise or maximise buttons.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    setWindowFlags(flags);
    m_return = new QPushButton(QStringLiteral("回主畫面"), this);
    m_return->setObjectName(QStringLiteral("回主畫面"));
    m_return->setAutoDefault(false);
    m_return->setFocusPolicy(Qt::StrongFocus);
    connect(m_return, &QPushButton::clicked, this, &Screen::release);
}

Screen::~Screen() = default;

dbf::Table& Screen::keep(dbf::Table table) {
    m_kept.push_back(std::move(table));
    return m_kept.back();
}

void Screen::track(dbf::Table* table) {
    if (table && !m_tracked.contains(table)) m_tracked.append(table);
}

void Screen::release() {
    if (m_released) return;
    // The box or cell being edited is left first, so that its value is stored: the clerk
    // who types and leaves at once keeps the last entry.
    QWidget* focused = focusWidget();
    if (focused && focused != m_return) {
        if (isActiveWindow()) {
            m_return->setFocus(Qt::OtherFocusReason);
        } else {
            QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
            QCoreApplication::sendEvent(focused, &out);
        }
    }
    const auto grids = findChildren<Grid*>();
    for (Grid* g : grids) g->leaveCell();
    try {
        leaving();
    } catch (const Error& e) {
        prompt::warning(e.message(), prompt::kTitle);
    }
    for (Grid* g : grids) g->closeTable();
    for (dbf::Table* t : std::as_const(m_tracked))
        if (t->isOpen()) t->close();
    for (dbf::Table& t : m_kept)
        if (t.isOpen()) t.close();
    m_released = true;
    done(QDialog::Accepted);
}

// Escape does not leave the screen.
void Screen::reject() {}

void Screen::closeEvent(QCloseEvent* event) {
    if (m_released) event->accept();
    else event->ignore();
}

void Screen::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_fixed && !m_placed) {
        setFixedSize(size());
        m_place = pos();
        m_placed = true;
    }
}

// A fixed screen goes back to its place when it is dragged.
void Screen::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    if (m_fixed && m_placed && isVisible() && pos() != m_place) move(m_place);
}

void Screen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter moves on from a control, never pressing a default button of the dialog;
        // a button with the focus is pressed.
        if (auto* b = qobject_cast<QAbstractButton*>(focusWidget())) {
            b->click();
        } else {
            focusNextChild();
        }
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace lorq::ui
