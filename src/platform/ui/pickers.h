#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace lorq::ui::pick {

// The file and folder pickers of the screens (Qt's dialogs). Each returns the chosen path,
// or an empty text when the clerk cancelled.
QString openFile(QWidget* parent, const QString& caption, const QString& filter, const QString& dir = {});
QString saveFile(QWidget* parent, const QString& caption, const QString& filter, const QString& dir = {});
QString folder(QWidget* parent, const QString& caption, const QString& dir = {});

// Tests: while a script is installed, pickers show nothing; they return the scripted paths
// in order (empty, as a cancel, when the script runs out) and are recorded.
class Script {
public:
    enum class Kind { OpenFile, SaveFile, Folder };
    struct Request {
        Kind kind;
        QString caption;
        QString filter;
        QString dir;
    };
    Script();
    ~Script();
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;
    Script& then(const QString& path) { m_answers.append(path); return *this; }
    QList<Request> asked;
    // When set, answers each request once the scripted paths have run out.
    std::function<QString(const Request&)> by;
    QString answer(const Request& request);

private:
    QStringList m_answers;
    Script* m_previous = nullptr;
};

} // namespace lorq::ui::pick
