#include "platform/services/launcher.h"
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace lorq::launcher {

namespace {

Recorder* g_recorder = nullptr;

// The one place where anything starts. The program and each argument go to the
// operating system as they are: no shell ever sees them, so a file name cannot turn
// into a command.
bool launch(const Launch& l, const QString& executable) {
    if (g_recorder) {
        g_recorder->launches.append(l);
        return true;
    }
    return QProcess::startDetached(executable, l.arguments);
}

// The full path of a configured program, or empty when there is no such program.
QString findProgram(const QString& program) {
    QString p = program.trimmed();
    if (p.isEmpty()) return {};
    if (p.contains(u'/') || p.contains(u'\\') || QDir::isAbsolutePath(p)) {
        QFileInfo fi(p);
        return fi.isFile() && fi.isExecutable() ? fi.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(p);
}

// The desktop's own handler for files and web addresses, without QtGui.
QString desktopHandler() {
#if defined(Q_OS_WIN)
    return QStandardPaths::findExecutable(QStringLiteral("explorer"));
#elif defined(Q_OS_MACOS)
    return QStandardPaths::findExecutable(QStringLiteral("open"));
#else
    return QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
#endif
}

// Absolute, so that a file name can never be read as an option of the program.
QString argumentFor(const QString& file) { return QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()); }

bool openWithDesktop(const QString& target) {
    Launch l{QString(), {target}};
    if (g_recorder) return launch(l, QString());
    QString handler = desktopHandler();
    if (handler.isEmpty()) return false;
    return launch(l, handler);
}

} // namespace

bool openWith(const QString& program, const QString& file) {
    if (file.isEmpty()) return false;
    QString exe = findProgram(program);
    if (exe.isEmpty()) return openFile(file);
    return launch(Launch{program, {argumentFor(file)}}, exe);
}

bool openFile(const QString& file) {
    if (file.isEmpty() || !QFileInfo::exists(file)) return false;
    return openWithDesktop(argumentFor(file));
}

bool openText(const QString& file) {
    if (file.isEmpty() || !QFileInfo::exists(file)) return false;
    QString editor = qEnvironmentVariable("LORQ_TEXT_EDITOR").trimmed();
#if defined(Q_OS_WIN)
    if (editor.isEmpty()) editor = QStringLiteral("notepad.exe");
#endif
    return openWith(editor, file);
}

bool openUrl(const QString& url) {
    QUrl u(url.trimmed(), QUrl::StrictMode);
    if (!u.isValid() || u.host().isEmpty()) return false;
    QString scheme = u.scheme().toLower();
    if (scheme != u"http" && scheme != u"https") return false;
    return openWithDesktop(u.toString(QUrl::FullyEncoded));
}

bool start(const QString& program, const QStringList& arguments) {
    QString exe = findProgram(program);
    if (exe.isEmpty()) return false;
    return launch(Launch{program, arguments}, exe);
}

Recorder::Recorder() : m_previous(g_recorder) { g_recorder = this; }

Recorder::~Recorder() {
    if (g_recorder == this) g_recorder = m_previous;
}

} // namespace lorq::launcher
