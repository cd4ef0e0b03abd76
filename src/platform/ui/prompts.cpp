/*
 * Turns prompt requests into Qt message boxes and the clicks back into answers. The button set of
 * a request decides which answers are offered and which one closing the box gives; each button
 * carries its answer as a property, which is read back once the box has finished. Notices take a
 * separate path: a label that does not block the caller and is closed by a timer. Installing
 * registers one shared handler with the prompt service.
 */
#include "platform/ui/prompts.h"
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace lorq::ui {

using prompt::Answer;
using prompt::Buttons;
using prompt::Icon;

namespace {

QMessageBox::Icon iconOf(Icon i) {
    switch (i) {
    case Icon::Information: return QMessageBox::Information;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Critical: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    case Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

QList<Answer> answersOf(Buttons b) {
    switch (b) {
    case Buttons::Ok: return {Answer::Ok};
    case Buttons::YesNo: return {Answer::Yes, Answer::No};
    case Buttons::OkCancel: return {Answer::Ok, Answer::Cancel};
    case Buttons::YesNoCancel: return {Answer::Yes, Answer::No, Answer::Cancel};
    }
    return {Answer::Ok};
}

QMessageBox::StandardButton standardOf(Answer a) {
    switch (a) {
    case Answer::Ok: return QMessageBox::Ok;
    case Answer::Cancel: return QMessageBox::Cancel;
    case Answer::Yes: return QMessageBox::Yes;
    case Answer::No: return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

QString captionOf(Answer a) {
    switch (a) {
    case Answer::Ok: return QStringLiteral("確定");
    case Answer::Cancel: return QStringLiteral("取消");
    case Answer::Yes: return QStringLiteral("是");
    case Answer::No: return QStringLiteral("否");
    }
    return QString();
}

// Closing the box (Escape, the title bar) answers as the most cautious button does.
Answer escapeOf(Buttons b) {
    switch (b) {
    case Buttons::Ok: return Answer::Ok;
    case Buttons::YesNo: return Answer::No;
    case Buttons::OkCancel: return Answer::Cancel;
    case Buttons::YesNoCancel: return Answer::Cancel;
    }
    return Answer::Ok;
}

// Without a given parent the box belongs to the active modal window, so that it opens above it and
// not behind it; the active window comes next, and the result is null when there is none.
QWidget* owner(QWidget* parent) {
    if (parent) return parent;
    if (QWidget* m = QApplication::activeModalWidget()) return m;
    return QApplication::activeWindow();
}

} // namespace

std::unique_ptr<QMessageBox> MessageBoxes::makeBox(const prompt::Request& request, QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(owner(parent));
    box->setWindowTitle(request.title);
    box->setText(request.text);
    // Plain text keeps characters such as "<" in a message from being read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setIcon(iconOf(request.icon));
    const QList<Answer> answers = answersOf(request.buttons);
    // A default that the box does not offer falls back to the first button: Ok asked for with
    // YesNo makes Yes the default.
    Answer fallback = answers.contains(request.defaultAnswer) ? request.defaultAnswer : answers.first();
    Answer escape = escapeOf(request.buttons);
    for (Answer a : answers) {
        QPushButton* b = box->addButton(standardOf(a));
        // Replaces Qt's own caption, so the wording does not depend on Qt's translations.
        b->setText(captionOf(a));
        // The answer travels with the button, so answerOf needs neither caption nor button order.
        b->setProperty("lorqAnswer", int(a));
        if (a == fallback) box->setDefaultButton(b);
        if (a == escape) box->setEscapeButton(b);
    }
    return box;
}

// No clicked button counts as the escape button; Cancel is left for a box without one, or for a
// button that carries no answer.
Answer MessageBoxes::answerOf(const QMessageBox& box, QAbstractButton* clicked) {
    if (!clicked) clicked = box.escapeButton();
    if (clicked) {
        QVariant v = clicked->property("lorqAnswer");
        if (v.isValid()) return Answer(v.toInt());
    }
    return Answer::Cancel;
}

Answer MessageBoxes::ask(const prompt::Request& request) {
    auto box = makeBox(request);
    box->exec();
    // Read while the box still exists, since it owns the clicked button.
    return answerOf(*box, box->clickedButton());
}

QWidget* MessageBoxes::showNotice(const QString& text, const QString& title, int msec) {
    auto* label = new QLabel(text, owner(nullptr), Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Closing deletes the label, so the pointer showNotice returns is good only until then.
    label->setAttribute(Qt::WA_DeleteOnClose);
    // Leaves the focus where it is, so typing goes on under the notice.
    label->setAttribute(Qt::WA_ShowWithoutActivating);
    label->setWindowTitle(title);
    label->setTextFormat(Qt::PlainText);
    label->setMargin(12);
    label->setFrameShape(QFrame::Box);
    label->setStyleSheet(QStringLiteral("QLabel { background: #ffffe0; color: black; }"));
    // The size must be settled before centring: a 200 by 40 notice over a window centred at (500,
    // 400) goes to (400, 380).
    label->adjustSize();
    if (QWidget* w = label->parentWidget()) {
        QPoint c = w->mapToGlobal(w->rect().center());
        label->move(c - QPoint(label->width() / 2, label->height() / 2));
    }
    label->show();
    // The label is the timer's context, so nothing fires if its parent has already destroyed it. A
    // negative time counts as 0 and closes it on the next pass of the event loop.
    QTimer::singleShot(std::max(0, msec), label, &QWidget::close);
    return label;
}

void MessageBoxes::notice(const QString& text, const QString& title, int msec) { showNotice(text, title, msec); }

void installMessageBoxes() {
    // Static, because the prompt service is given only a pointer; a repeated call registers the
    // same object again.
    static MessageBoxes boxes;
    prompt::setHandler(&boxes);
}

} // namespace lorq::ui
