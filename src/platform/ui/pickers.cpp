/*
 * Each picker asks the installed script first and opens Qt's dialog only when there is none.
 */
#include "platform/ui/pickers.h"
#include <QFileDialog>

namespace lorq::ui::pick {

namespace {
Script* g_script = nullptr;
} // namespace

// Scripts nest: the newest answers, and destroying it puts the previous one back in charge.
Script::Script() : m_previous(g_script) { g_script = this; }

Script::~Script() {
    if (g_script == this) g_script = m_previous;
}

QString Script::answer(const Request& request) {
    // Recorded before answering, so requests that end as a cancel are listed too.
    asked.append(request);
    if (!m_answers.isEmpty()) return m_answers.takeFirst();
    return by ? by(request) : QString();
}

QString openFile(QWidget* parent, const QString& caption, const QString& filter, const QString& dir) {
    if (g_script) return g_script->answer({Script::Kind::OpenFile, caption, filter, dir});
    // Qt takes the folder before the filter, the reverse of this function's own order.
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString saveFile(QWidget* parent, const QString& caption, const QString& filter, const QString& dir) {
    if (g_script) return g_script->answer({Script::Kind::SaveFile, caption, filter, dir});
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString folder(QWidget* parent, const QString& caption, const QString& dir) {
    if (g_script) return g_script->answer({Script::Kind::Folder, caption, QString(), dir});
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

} // namespace lorq::ui::pick
