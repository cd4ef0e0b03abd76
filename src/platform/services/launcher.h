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
// Opens a file with the desktop's handler.
bool openFile(const QString& file);
// Opens a web address; only http and https are accepted.
bool openUrl(const QString& url);
// Starts a program with arguments, detached.
bool start(const QString& program, const QStringList& arguments);

// Tests: while a recorder is installed, launches are recorded and nothing starts.
class Recorder {
public:
    Recorder();
    ~Recorder();
    QList<Launch> launches;
};

} // namespace lorq::launcher
