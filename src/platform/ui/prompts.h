#pragma once
#include "platform/services/prompt.h"
#include <memory>

class QAbstractButton;
class QMessageBox;
class QWidget;

namespace lorq::ui {

// The prompt handler of the running program: message boxes with the buttons 是 / 否 /
// 確定 / 取消, and the short-lived notice, a frameless window that closes itself.
class MessageBoxes : public prompt::Handler {
public:
    prompt::Answer ask(const prompt::Request& request) override;
    void notice(const QString& text, const QString& title, int msec) override;

    // The box for a request, before it is shown (tests look at it).
    static std::unique_ptr<QMessageBox> makeBox(const prompt::Request& request, QWidget* parent = nullptr);
    // The answer a button of such a box gives (a closed box gives the escape answer).
    static prompt::Answer answerOf(const QMessageBox& box, QAbstractButton* clicked);
    // The notice window (shown, closing itself after `msec`).
    static QWidget* showNotice(const QString& text, const QString& title, int msec);
};

// Installs the message boxes as the prompt handler (the main program calls it once).
void installMessageBoxes();

} // namespace lorq::ui
