#include "platform/services/prompt.h"
#include <cstdio>

namespace lorq::prompt {

namespace {

// With no screen to show them (a batch run, a test without a script), questions take
// their default answer and the texts go to standard error, so nothing is lost silently.
class DefaultHandler : public Handler {
public:
    Answer ask(const Request& request) override {
        std::fprintf(stderr, "[%s] %s\n", request.title.toLocal8Bit().constData(),
                     request.text.toLocal8Bit().constData());
        return request.defaultAnswer;
    }
    void notice(const QString& text, const QString& title, int) override {
        std::fprintf(stderr, "[%s] %s\n", title.toLocal8Bit().constData(), text.toLocal8Bit().constData());
    }
};

DefaultHandler& defaultHandler() {
    static DefaultHandler h;
    return h;
}

Handler* g_handler = nullptr;

// An answer the buttons of a request could give; anything else falls back to the default.
bool offered(Buttons buttons, Answer a) {
    switch (buttons) {
    case Buttons::Ok: return a == Answer::Ok;
    case Buttons::YesNo: return a == Answer::Yes || a == Answer::No;
    case Buttons::OkCancel: return a == Answer::Ok || a == Answer::Cancel;
    case Buttons::YesNoCancel: return a == Answer::Yes || a == Answer::No || a == Answer::Cancel;
    }
    return false;
}

} // namespace

void setHandler(Handler* h) { g_handler = h; }

Handler* handler() { return g_handler ? g_handler : &defaultHandler(); }

Answer ask(const Request& request) { return handler()->ask(request); }

void message(const QString& text, const QString& title, Icon icon) {
    ask(Request{title, text, Buttons::Ok, icon, Answer::Ok});
}

void warning(const QString& text, const QString& title) { message(text, title, Icon::Warning); }

bool yesNo(const QString& text, const QString& title, Answer defaultAnswer) {
    if (defaultAnswer != Answer::Yes && defaultAnswer != Answer::No) defaultAnswer = Answer::Yes;
    return ask(Request{title, text, Buttons::YesNo, Icon::Question, defaultAnswer}) == Answer::Yes;
}

bool okCancel(const QString& text, const QString& title) {
    return ask(Request{title, text, Buttons::OkCancel, Icon::Question, Answer::Ok}) == Answer::Ok;
}

Answer yesNoCancel(const QString& text, const QString& title) {
    return ask(Request{title, text, Buttons::YesNoCancel, Icon::Question, Answer::Yes});
}

void notice(const QString& text, const QString& title, int msec) { handler()->notice(text, title, msec); }

Script::Script() : m_previous(g_handler) { g_handler = this; }

Script::~Script() {
    // Only undo our own installation: a handler installed after us keeps its place.
    if (g_handler == this) g_handler = m_previous;
}

Answer Script::ask(const Request& request) {
    asked.append(request);
    if (onAsk) onAsk(request);
    // Plain messages (an Ok button) never consume a scripted answer: the script lists
    // the answers to questions only.
    if (request.buttons == Buttons::Ok) return Answer::Ok;
    if (m_answers.isEmpty()) return request.defaultAnswer;
    Answer a = m_answers.takeFirst();
    return offered(request.buttons, a) ? a : request.defaultAnswer;
}

void Script::notice(const QString& text, const QString&, int) { notices.append(text); }

} // namespace lorq::prompt
