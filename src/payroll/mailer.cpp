/*
 * Delivers one notice per row of a data set, by mail merge or over SMTP, and reports the result.
 * The run functions hand the unit record and the data to send, which picks the way and collects
 * everything that happened in one Outcome; tellOutcome then turns that into at most one message.
 * On the SMTP way each row passes through decodeTemplate, fill and subject before mail::send. An
 * Error raised while sending becomes a text in the Outcome instead of reaching the screen. Paper
 * suppression stands apart from this and only filters rows for printing.
 */
#include "payroll/mailer.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/core/password.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "platform/mail/smtp.h"
#include "platform/services/launcher.h"
#include "platform/services/prompt.h"
#include "platform/xls/workbook.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

namespace lorq::payroll::mailer {

namespace {

const QString kOpen = QStringLiteral("|+[");
const QString kClose = QStringLiteral("]+|");

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

// The columns are optional, so each is looked up before it is read. When name and staff number are
// both missing or blank, the row's place counted from 1 stands in, so that a report can still
// point at the person.
QString who(const dbf::RowSet& data, int row) {
    QString name;
    if (data.fieldIndex(u"姓名") >= 0) name = data.trimmed(row, u"姓名");
    if (name.isEmpty() && data.fieldIndex(u"no") >= 0) name = data.trimmed(row, u"no");
    if (name.isEmpty()) name = QStringLiteral("第 %1 筆").arg(row + 1);
    return name;
}

// Without the column every address is empty. Such rows are not skipped here; runSmtp still passes
// them to mail::send.
QString address(const dbf::RowSet& data, int row) {
    return data.fieldIndex(u"mail") >= 0 ? data.trimmed(row, u"mail") : QString();
}

// The row whose server failure stopped the run is in failures and not in notSent, so the sum
// counts nobody twice. With 10 rows, three sent and a server failure on the fourth, it reports 3
// sent and 1 + 6 = 7 missed.
QString closingText(const Outcome& o) {
    QStringList lines;
    const int missed = int(o.failures.size() + o.notSent.size());
    lines << QStringLiteral("E-mail 發信未全部完成：寄出 %1 封，%2 位同仁未寄出。").arg(o.sent).arg(missed);
    for (const Failure& f : o.failures) lines << QStringLiteral("%1：%2").arg(f.who, f.reason);
    if (!o.stopReason.isEmpty()) {
        lines << QString();
        lines << QStringLiteral("%1，寄信已停止。").arg(o.stopReason);
        if (!o.notSent.isEmpty()) lines << QStringLiteral("以下同仁的通知都未寄出：%1").arg(o.notSent.join(u"、"));
    }
    return lines.join(u'\n');
}

void runMerge(const dbf::Table& a1, const dbf::RowSet& data, const Notice& notice, Outcome& out) {
    const QString doc = root::file(QStringLiteral("mail/") + notice.stem + QStringLiteral(".doc"));
    const QString xlsPath = root::file(QStringLiteral("mail/") + notice.stem + QStringLiteral(".xls"));
    // Checked before the export, so that a missing document leaves an earlier data file untouched.
    if (!QFileInfo(doc).isFile()) {
        out.problems << QStringLiteral("找不到合併列印文件 %1，未產生合併資料檔。").arg(native(doc));
        return;
    }
    // The data file has to be complete before the word processor opens the document that merges
    // it. If the export fails, neither program is started.
    try {
        xls::exportRows(data, xlsPath);
    } catch (const Error& e) {
        out.problems << QStringLiteral("無法寫出合併資料檔：%1").arg(e.message());
        return;
    }
    // A mail client that is not set or does not start is only noted; the word processor is still
    // opened. The settings come from the first row of a1.
    const QString outlook = a1.trimmed(0, u"outlook");
    if (outlook.isEmpty())
        out.problems << QStringLiteral("未設定郵件程式的路徑，郵件程式沒有啟動。");
    else if (!launcher::start(outlook, {}))
        out.problems << QStringLiteral("無法啟動郵件程式「%1」。").arg(outlook);
    const QString word = a1.trimmed(0, u"word");
    if (!launcher::openWith(word, doc))
        out.problems << QStringLiteral("無法以文書處理程式開啟合併列印文件 %1。").arg(native(doc));
}

// Set-up failures go into problems and end the run before the first row. After that each row ends
// as sent, as a failure or, once the run has stopped, as a name in notSent.
void runSmtp(const dbf::Table& a1, const dbf::RowSet& data, const Notice& notice, Outcome& out,
             const Progress& progress) {
    const QString templatePath = root::file(QStringLiteral("html/") + notice.stem + QStringLiteral(".html"));
    if (!QFileInfo(templatePath).isFile()) {
        out.problems << QStringLiteral("找不到通知範本 %1，未寄出任何 E-mail。").arg(native(templatePath));
        return;
    }
    mail::Server server;
    QString senderName;
    // The settings are read once for all rows. An Error here calls off the whole run, since no row
    // could be sent without them.
    try {
        server.host = a1.trimmed(0, u"伺服器位置");
        server.port = int(a1.integer(0, u"連接埠"));
        server.tls = mail::tlsForPort(server.port);
        server.account = a1.trimmed(0, u"email帳號");
        server.password = password::mail::reveal(a1.text(0, u"email密碼"));
        senderName = a1.trimmed(0, u"寄件者名稱");
    } catch (const Error& e) {
        out.problems << QStringLiteral("無法讀出 E-mail 設定：%1，未寄出任何 E-mail。").arg(e.message());
        return;
    }

    for (int row = 0; row < data.size(); ++row) {
        const QString name = who(data, row);
        const QString to = address(data, row);
        const QString person = QStringLiteral("%1 <%2>").arg(name, to);
        // After a stop the loop goes on only to collect the remaining names; progress is not
        // called for them.
        if (!out.stopReason.isEmpty()) {
            out.notSent << name;
            continue;
        }
        if (progress) progress(row);

        // The template is read afresh for each row, so a read or decoding failure counts against
        // that row alone and the next row tries again.
        QFile file(templatePath);
        if (!file.open(QIODevice::ReadOnly)) {
            out.failures << Failure{row, person, QStringLiteral("無法讀取通知範本 %1").arg(native(templatePath))};
            continue;
        }
        const std::optional<Template> tmpl = decodeTemplate(file.readAll());
        if (!tmpl) {
            out.failures << Failure{row, person,
                                    QStringLiteral("通知範本 %1 不是 UTF-8 或 Big5 文字").arg(native(templatePath))};
            continue;
        }
        const QString html = fill(tmpl->html, data, row, notice.keys);
        mail::Message message;
        message.to = to;
        message.senderName = senderName;
        message.subject = subject(data, row, notice.subject);
        message.charset = tmpl->charset;
        // The filled text is encoded, not the bare template, so a single value with a character
        // outside Big5 fails that person's notice while the others still go out. A UTF-8 template
        // has no such limit.
        if (tmpl->charset == "Big5") {
            const std::optional<QByteArray> bytes = big5::encode(html);
            if (!bytes) {
                out.failures << Failure{row, person, QStringLiteral("通知內容有 Big5 字碼以外的字，無法寄出")};
                continue;
            }
            message.body = *bytes;
        } else {
            message.body = html.toUtf8();
        }
        const mail::Result r = mail::send(server, message);
        if (r.sent) {
            ++out.sent;
        } else if (r.failure == mail::Failure::Server) {
            // Only a failure of the server itself stops the run. Other failures concern one
            // message, and the next row is tried.
            out.failures << Failure{row, person, r.reason};
            out.stopReason = r.reason;
        } else {
            out.failures << Failure{row, person, r.reason};
        }
    }
}

} // namespace

QList<Key> keys(const QStringList& fields) {
    QList<Key> out;
    for (const QString& f : fields) out.append(Key{f, 0});
    return out;
}

// A column the data set lacks gives an empty text, and negative decimals count as 0. With 2
// decimals 12.345 becomes 12.35; with 0 decimals -2.5 becomes -3.
QString keyValue(const dbf::RowSet& data, int row, const Key& key) {
    const int index = data.fieldIndex(key.field);
    if (index < 0) return QString();
    if (data.fields()[index].isNumber()) {
        const int places = std::max(0, key.decimals);
        return data.number(row, key.field).roundHalfAway(places).toString(places);
    }
    return text::trim(dbf::asText(data.value(row, key.field)));
}

// Walks the template once from left to right and builds the result in a separate string, which is
// why inserted values are never searched. Names are compared in lower case on both sides.
QString fill(const QString& html, const dbf::RowSet& data, int row, const QList<Key>& keys) {
    QHash<QString, QString> values;
    for (const Key& k : keys) {
        const QString name = k.field.toLower();
        // A key without a column is left out of the map, so its placeholder stays visible in the
        // notice instead of turning blank.
        if (values.contains(name) || data.fieldIndex(k.field) < 0) continue;
        values.insert(name, keyValue(data, row, k).toHtmlEscaped());
    }
    QString out;
    out.reserve(html.size());
    qsizetype pos = 0;
    while (pos < html.size()) {
        const qsizetype open = html.indexOf(kOpen, pos);
        if (open < 0) break;
        const qsizetype close = html.indexOf(kClose, open + kOpen.size());
        if (close < 0) break;
        // The name runs to the nearest closing mark. In |+[x |+[no]+| it first reads as "x |+[no",
        // which is no key; only the first opening is copied, and the next round finds the key no.
        const QString name = html.mid(open + kOpen.size(), close - open - kOpen.size());
        auto it = values.constFind(name.toLower());
        if (it == values.cend()) {
            // Not a key of this notice: keep the opening and look further on, so that a
            // later placeholder is still found.
            out += QStringView(html).mid(pos, open + kOpen.size() - pos);
            pos = open + kOpen.size();
            continue;
        }
        out += QStringView(html).mid(pos, open - pos);
        out += *it;
        pos = close + kClose.size();
    }
    // Copies what follows the last replacement, or the whole template when there was none.
    out += QStringView(html).mid(pos);
    return out;
}

// Fixed texts are trimmed as well, so a blank at either end of a literal is lost; a separator
// survives only inside a literal. A column the data set lacks adds nothing.
QString subject(const dbf::RowSet& data, int row, const QList<SubjectPart>& parts) {
    QString out;
    for (const SubjectPart& p : parts) {
        if (p.column)
            out += data.fieldIndex(p.text) >= 0 ? text::trim(dbf::asText(data.value(row, p.text))) : QString();
        else
            out += text::trim(p.text);
    }
    return out;
}

// UTF-8 is tried first, so plain ASCII is reported as UTF-8. Big5 gets the original bytes, and
// text that neither decoder accepts gives nullopt.
std::optional<Template> decodeTemplate(const QByteArray& bytes) {
    QByteArray body = bytes;
    if (body.startsWith("\xEF\xBB\xBF")) body.remove(0, 3);
    // Stateless makes a sequence cut off at the end of the file count as an error instead of being
    // held for a later call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The type must stay QString: decode returns a proxy that does its work on conversion, and
    // hasError below is meaningful only after that.
    QString text = utf8.decode(body);
    if (!utf8.hasError()) return Template{text, "UTF-8"};
    if (std::optional<QString> big = big5::decodeStrict(bytes)) return Template{*big, "Big5"};
    return std::nullopt;
}

// mergeOnly decides before the field 新版email is read. A mode other than 0 or 1 leaves the Outcome
// empty with smtp false, for which tellOutcome shows nothing.
Outcome send(const dbf::Table& a1, const dbf::RowSet& data, const Notice& notice, const Progress& progress) {
    Outcome out;
    if (data.isEmpty()) return out;
    try {
        const int mode = notice.mergeOnly ? 0 : int(a1.integer(0, u"新版email"));
        out.smtp = mode == 1;
        if (mode == 0) runMerge(a1, data, notice, out);
        else if (mode == 1) runSmtp(a1, data, notice, out, progress);
    } catch (const Error& e) {
        out.problems << e.message();
    }
    return out;
}

// Problems come first and replace the per-person report. A mail merge without problems ends
// silently.
void tellOutcome(const Outcome& out) {
    if (!out.problems.isEmpty())
        prompt::warning(out.problems.join(u'\n'));
    else if (out.smtp && out.ok())
        prompt::message(QStringLiteral("E-mail發信完成!!"), prompt::kTitle, prompt::Icon::Information);
    else if (out.smtp)
        prompt::warning(closingText(out));
}

static void showRow(int row) {
    prompt::notice(QString::number(row + 1).rightJustified(3), prompt::kTitle);
    // Let the notice paint while the run holds the screen; the clerk's keys and clicks wait
    // until the run is over.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Opening the unit record can fail too; the error then becomes a problem that tellOutcome shows,
// and the caller gets an Outcome rather than an exception.
Outcome run(const dbf::RowSet& data, const Notice& notice) {
    if (data.isEmpty()) return {};
    Outcome out;
    try {
        dbf::Table a1 = dbf::Table::open(root::table(QStringLiteral("dbf/a1")));
        out = send(a1, data, notice, showRow);
    } catch (const Error& e) {
        out.problems << e.message();
    }
    tellOutcome(out);
    return out;
}

Outcome run(const dbf::Table& a1, const dbf::RowSet& data, const Notice& notice) {
    const Outcome out = send(a1, data, notice, showRow);
    if (!data.isEmpty()) tellOutcome(out);
    return out;
}

// A unit record without the field mm counts as no suppression, so everyone stays on paper.
bool paperSuppressed(const dbf::Table& a1, bool htmlCounts) {
    if (!a1.hasField(u"mm") || a1.integer(0, u"mm") != 1) return false;
    if (QFileInfo(root::file(QStringLiteral("mail"))).isDir()) return true;
    return htmlCounts && QFileInfo(root::file(QStringLiteral("html"))).isDir();
}

dbf::RowSet paperNotices(const dbf::RowSet& data, const dbf::Table& a1, const dbf::RowSet& staff, const QString& key,
                         bool htmlCounts) {
    if (!paperSuppressed(a1, htmlCounts)) return data;
    // Holds the trimmed numbers of staff with an address. If a number occurs more than once in
    // staff, one row with an address is enough to take the person off paper.
    QSet<QString> mailed;
    for (int i = 0; i < staff.size(); ++i)
        if (!staff.trimmed(i, u"mail").isEmpty()) mailed.insert(staff.trimmed(i, u"no"));
    return data.filtered([&](const dbf::RowSet::Ref& r) { return !mailed.contains(r.trimmed(key)); });
}

} // namespace lorq::payroll::mailer
