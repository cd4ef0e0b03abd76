#pragma once
#include <QString>
#include <QStringList>
#include <functional>

namespace lorq::launcher {

// Starts outside programs (text editor, spreadsheet program, word processor, mail client,
// checking and filing programs) detached, with a program and an argument list: never
// through a shell. A configured program that does not exist falls back to the desktop's
// own handler for the file.
struct Launch {
    QString program; // empty: the desktop's handler
    QStringList arguments;
};

// Opens `file` with `program` (a setting; empty means the desktop's handler). Returns false
// when nothing could be started.
bool openWith(const QString& program, const QString& file);
// Opens a file with the desktop's handler; false when the file does not exist or no
// handler could start.
bool openFile(const QString& file);
// Opens a text file in the text editor: the program of the setting LORQ_TEXT_EDITOR (on
// Windows notepad.exe when it is not set), else the desktop's handler. False when neither
// starts, so that the caller can say where the file is.
bool openText(const QString& file);
// Opens a web address; only http and https are accepted.
bool openUrl(const QString& url);
// Starts a program with arguments, detached; false when the program does not exist.
bool start(const QString& program, const QStringList& arguments);

// Tests: while a recorder is installed, launches are recorded and nothing starts. A
// launch is recorded as it would start: the configured program as given (empty when the
// desktop's handler takes over, as for a configured program that does not exist), and
// the arguments (files as absolute paths, web addresses encoded).
class Recorder {
public:
    Recorder();
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;
    QList<Launch> launches;

private:
    Recorder* m_previous = nullptr;
};

} // namespace lorq::launcher
