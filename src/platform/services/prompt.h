#pragma once
#include <QList>
#include <QString>
#include <functional>

namespace lorq::prompt {

inline const QString kTitle = QStringLiteral("薪資管理作業");

enum class Icon { None, Information, Warning, Critical, Question };
enum class Buttons { Ok, YesNo, OkCancel, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

struct Request {
    QString title;
    QString text;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    Answer defaultAnswer = Answer::Ok;
};

// Whoever shows message boxes: the screens install one over QMessageBox, tests a script.
class Handler {
public:
    virtual ~Handler() = default;
    virtual Answer ask(const Request& request) = 0;
    // A short-lived notice window that goes away by itself after `msec`.
    virtual void notice(const QString& text, const QString& title, int msec) = 0;
};

// Installs the handler (not owned); nullptr restores the default, which answers every
// question with its default answer and prints the text on standard error.
void setHandler(Handler* handler);
Handler* handler();

Answer ask(const Request& request);
void message(const QString& text, const QString& title = kTitle, Icon icon = Icon::Information);
void warning(const QString& text, const QString& title = kTitle);
bool yesNo(const QString& text, const QString& title = kTitle, Answer defaultAnswer = Answer::Yes);
bool okCancel(const QString& text, const QString& title = kTitle);
Answer yesNoCancel(const QString& text, const QString& title = kTitle);
void notice(const QString& text, const QString& title = kTitle, int msec = 1000);

// Tests: answers given in order (a question with no scripted answer takes its default),
// and every request and notice recorded. Plain messages (an Ok button alone) are recorded
// but take no scripted answer; a scripted answer that the question's buttons do not offer
// gives the question's default.
class Script : public Handler {
public:
    Script();  // installs itself
    ~Script() override; // restores the previous handler
    Script& then(Answer a) { m_answers.append(a); return *this; }
    Answer ask(const Request& request) override;
    void notice(const QString& text, const QString& title, int msec) override;

    QList<Request> asked;
    QList<QString> notices;
    // Last message text, or empty.
    QString lastText() const { return asked.isEmpty() ? QString() : asked.last().text; }
    // Called for each question before it is answered (to look at a screen, say).
    std::function<void(const Request&)> onAsk;

private:
    QList<Answer> m_answers;
    Handler* m_previous = nullptr;
};

} // namespace lorq::prompt
