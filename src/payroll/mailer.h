#pragma once
#include "platform/dbf/query.h"
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace lorq::dbf {
class Table;
}

// Per-person notices by e-mail. A screen builds its data set (one row per person, in the
// order of sending, with a column `mail`), names its notice stem, its placeholder keys and
// its subject, and hands them to `run`. The unit record decides the way:
//   a1.新版email = 0: the data set is written as the merge data file mail/<stem>.xls, and the
//                    mail client (a1.outlook) and the word processor (a1.word) on the merge
//                    document mail/<stem>.doc are started;
//   a1.新版email = 1: the notice template html/<stem>.html is filled for each person and sent
//                    to the person's address over SMTP with the mail settings of a1;
//   anything else:   nothing is sent.
namespace lorq::payroll::mailer {

// A placeholder `|+[field]+|` and how its value is written: a text column trimmed; a number
// column rounded half away from zero to `decimals` places (whole by default), written with
// exactly that many decimals, no grouping, a leading minus when negative.
struct Key {
    QString field;
    int decimals = 0;
};
// The keys of a screen, each a column of its data set, in order.
QList<Key> keys(const QStringList& fields);

// One part of a subject: a column of the row, trimmed, or a fixed text.
struct SubjectPart {
    QString text;
    bool column = false;
    static SubjectPart field(const QString& name) { return {name, true}; }
    static SubjectPart literal(const QString& text) { return {text, false}; }
};

struct Notice {
    QString stem;                // html/<stem>.html, mail/<stem>.xls, mail/<stem>.doc
    QList<Key> keys;             // in the order of replacement
    QList<SubjectPart> subject;  // joined without separators
    bool mergeOnly = false;      // the mail merge whatever a1.新版email says
};

// The value a key puts into the notice of a row (not yet escaped for HTML).
QString keyValue(const dbf::RowSet& data, int row, const Key& key);
// The template with every placeholder of a key replaced by the row's value, escaped for HTML.
// A placeholder whose key is not in the set stays as written; a value is never read again
// for placeholders. When the set names a key twice, the first one counts.
QString fill(const QString& html, const dbf::RowSet& data, int row, const QList<Key>& keys);
QString subject(const dbf::RowSet& data, int row, const QList<SubjectPart>& parts);

// A notice template as stored: UTF-8 (with or without a byte-order mark) or Big5. The
// message goes out in the template's own code.
struct Template {
    QString html;
    QByteArray charset; // "UTF-8" or "Big5"
};
std::optional<Template> decodeTemplate(const QByteArray& bytes);

// What one run did, for the screens and the tests. Every person who did not get the notice
// is in `failures` or in `notSent`.
struct Failure {
    int row = -1;
    QString who;    // name (or staff number) and address
    QString reason;
};
struct Outcome {
    int sent = 0;
    QList<Failure> failures;  // persons whose notice failed
    QString stopReason;       // the server could not be used: the run stopped here
    QStringList notSent;      // persons after the stop
    QStringList problems;     // mail merge and set-up failures
    bool smtp = false;        // the notices went out over SMTP (not by the mail merge)
    bool ok() const { return failures.isEmpty() && notSent.isEmpty() && problems.isEmpty() && stopReason.isEmpty(); }
};

// Called with each row's number (from 0) before its notice goes out.
using Progress = std::function<void(int row)>;

// Sends the notices with the settings of the unit record and returns what happened; tells
// the clerk nothing itself. An empty data set does nothing.
Outcome send(const dbf::Table& a1, const dbf::RowSet& data, const Notice& notice, const Progress& progress = {});
// What the clerk is told at the end of a run: the problems of a mail merge or of the
// set-up, "E-mail發信完成!!" when every notice went out over SMTP, else who did not get the
// notice and why.
void tellOutcome(const Outcome& out);
// The run as a screen starts it: send, showing each row's number as a transient notice,
// then tellOutcome. Over the unit record dbf/a1 of the installation root, or the one given.
// An empty data set does nothing and shows nothing.
Outcome run(const dbf::RowSet& data, const Notice& notice);
Outcome run(const dbf::Table& a1, const dbf::RowSet& data, const Notice& notice);

// ---- Paper-notice suppression ------------------------------------------------------------
//
// Whether printed notices leave out the staff who get them by e-mail: a1.mm is 1 and the
// folder mail of the installation exists (or the folder html, where `htmlCounts`).
bool paperSuppressed(const dbf::Table& a1, bool htmlCounts = false);
// The rows of a notice print that stay on paper: without every person whose staff record
// (matched on the trimmed key against b1.no) has an e-mail address, when suppression holds.
dbf::RowSet paperNotices(const dbf::RowSet& data, const dbf::Table& a1, const dbf::RowSet& staff,
                         const QString& key = QStringLiteral("no"), bool htmlCounts = false);

} // namespace lorq::payroll::mailer
