/*
 * Builds an HTML mail message and delivers it to one recipient over SMTP with libcurl. `send`
 * checks the host, port, addresses and charset first, has `compose` build the whole message in
 * memory, and lets curl draw it piece by piece through `readUpload`. Curl's outcome is then sorted
 * into recipient, server or message failures, each with a text for the user. The certificate file
 * set by `setTrustedAuthorities` is shared by all sends and read without a lock, so set it while
 * no send is running.
 */
#include "platform/mail/smtp.h"
#include <QDateTime>
#include <QUuid>
#include <curl/curl.h>
#include <mutex>

namespace lorq::mail {

namespace {

QString g_authorities;

// curl needs its global set-up finished before handles are used; with call_once, a second thread
// sending at the same moment waits until it is done.
void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A host name or an IPv4 address: nothing that could change what the URL says.
bool isPlainHost(QStringView host) {
    // 253 characters is the longest name DNS allows in written form.
    if (host.isEmpty() || host.size() > 253) return false;
    for (QChar c : host) {
        const char16_t u = c.unicode();
        // A colon, slash or '@' fails here, so the text cannot bring its own port, path or user
        // into the URL; IPv6 literals are refused as well.
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' || u == '-';
        if (!ok) return false;
    }
    return host.front() != u'.' && host.front() != u'-';
}

// RFC 2047 encoded words of UTF-8 text, whole characters per word, each word short enough
// for one header line; words after the first go on folded lines.
QByteArray encodedWords(const QString& text) {
    QByteArray out;
    QByteArray chunk;
    auto flush = [&] {
        if (chunk.isEmpty()) return;
        // Readers drop the white space between neighbouring encoded words, so the fold adds no
        // blank to the decoded text.
        if (!out.isEmpty()) out += "\r\n ";
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (int i = 0; i < text.size(); ++i) {
        QString one(text[i]);
        // Both halves of a surrogate pair must be converted together; one half alone has no valid
        // UTF-8 form.
        if (text[i].isHighSurrogate() && i + 1 < text.size()) one += text[++i];
        const QByteArray bytes = one.toUtf8();
        // 45 bytes become 60 base64 characters, and the 12 around them make 72, under the limit of
        // 75 for an encoded word. With three-byte Chinese characters, 15 fill a word and the 16th
        // starts the next.
        if (chunk.size() + bytes.size() > 45) flush();
        chunk += bytes;
    }
    flush();
    return out;
}

// Control characters never reach a header: a line break there would start a new header.
QString oneLine(const QString& text) {
    QString s = text;
    for (QChar& c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = u' ';
    // Text made only of blanks and control characters ends up empty, which `compose` takes as no
    // name or no subject.
    return s.trimmed();
}

// The charset is pasted unencoded into the Content-Type header, so a semicolon or line break in it
// would alter the headers.
bool isCharsetToken(const QByteArray& charset) {
    if (charset.isEmpty()) return false;
    for (char c : charset)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    return true;
}

// Reading position in a message that is borrowed, not owned: the bytes must outlive the transfer.
struct Upload {
    const QByteArray* data;
    qsizetype offset = 0;
};

// curl calls this repeatedly until it returns 0, which marks the end of the message. With 100
// bytes left and room for 64, the calls return 64, 36 and 0.
size_t readUpload(char* buffer, size_t size, size_t count, void* user) {
    auto* up = static_cast<Upload*>(user);
    const qsizetype room = qsizetype(size * count);
    const qsizetype left = up->data->size() - up->offset;
    const qsizetype n = std::min(room, left);
    if (n > 0) {
        memcpy(buffer, up->data->constData() + up->offset, size_t(n));
        up->offset += n;
    }
    return size_t(n);
}

Result failed(Failure f, const QString& reason) { return Result{false, f, reason}; }

} // namespace

bool isPlainAddress(QStringView address) {
    const qsizetype at = address.indexOf(u'@');
    // The first test covers both a missing '@' (-1) and one at the very start (0).
    if (at <= 0 || at == address.size() - 1 || address.indexOf(u'@', at + 1) >= 0) return false;
    static const QString specials = QStringLiteral("<>()[]\\,;:\"");
    for (QChar c : address) {
        const char16_t u = c.unicode();
        // Keeping to printable ASCII also means the later toLatin1 calls lose nothing.
        if (u <= 0x20 || u >= 0x7f || specials.contains(c)) return false;
    }
    return true;
}

// Only the sender name and subject are cleaned here. Account, recipient and charset go in as
// given, so they must have passed the checks that `send` makes.
QByteArray compose(const Server& server, const Message& message) {
    const QString account = server.account.trimmed();
    QByteArray h;
    h += "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    const QString name = oneLine(message.senderName);
    h += "From: ";
    if (!name.isEmpty()) h += encodedWords(name) + " ";
    h += "<" + account.toLatin1() + ">\r\n";
    h += "To: <" + message.to.trimmed().toLatin1() + ">\r\n";
    const QString subject = oneLine(message.subject);
    if (!subject.isEmpty()) h += "Subject: " + encodedWords(subject) + "\r\n";
    const QString domain = account.mid(account.indexOf(u'@') + 1);
    h += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@" + domain.toLatin1() + ">\r\n";
    h += "MIME-Version: 1.0\r\n";
    h += "Content-Type: text/html; charset=" + message.charset + "\r\n";
    // The second line break makes the empty line that ends the headers; a new header has to be
    // added above it.
    h += "Content-Transfer-Encoding: base64\r\n\r\n";
    const QByteArray b64 = message.body.toBase64();
    // MIME allows at most 76 characters on a base64 line. A body of 100 bytes gives 136
    // characters, written as lines of 76 and 60.
    for (qsizetype i = 0; i < b64.size(); i += 76) h += b64.mid(i, 76) + "\r\n";
    return h;
}

Result send(const Server& server, const Message& message) {
    const QString host = server.host.trimmed();
    const QString account = server.account.trimmed();
    const QString to = message.to.trimmed();
    // Server settings are checked before the recipient, so a fault that would stop every message
    // is reported ahead of one that concerns a single address.
    if (!isPlainHost(host)) return failed(Failure::Server, QStringLiteral("郵件伺服器位置「%1」不是有效的主機名稱").arg(host));
    if (server.port < 1 || server.port > 65535)
        return failed(Failure::Server, QStringLiteral("郵件伺服器連接埠 %1 不正確").arg(server.port));
    if (!isPlainAddress(account))
        return failed(Failure::Server, QStringLiteral("E-mail 帳號「%1」不是有效的 E-mail 地址").arg(account));
    if (to.isEmpty()) return failed(Failure::Recipient, QStringLiteral("沒有 E-mail 地址"));
    if (!isPlainAddress(to)) return failed(Failure::Recipient, QStringLiteral("E-mail 地址「%1」不正確").arg(to));
    if (!isCharsetToken(message.charset)) return failed(Failure::Message, QStringLiteral("信件內容的字碼不正確"));

    globalInit();
    CURL* curl = curl_easy_init();
    if (!curl) return failed(Failure::Server, QStringLiteral("無法建立寄信連線"));

    const bool implicitTls = server.tls == Tls::Implicit;
    const QByteArray url = QStringLiteral("%1://%2:%3").arg(implicitTls ? u"smtps" : u"smtp", host).arg(server.port).toLatin1();
    const QByteArray from = "<" + account.toLatin1() + ">";
    const QByteArray user = account.toUtf8();
    const QByteArray pass = server.password.trimmed().toUtf8();
    const QByteArray cafile = g_authorities.toLocal8Bit();
    const QByteArray wire = compose(server, message);
    // curl keeps only the pointer to `upload`, which in turn points at `wire`; both must live
    // until the transfer is over.
    Upload upload{&wire};
    // curl does not copy this list, so it is freed only after the transfer.
    curl_slist* rcpt = curl_slist_append(nullptr, ("<" + to.toLatin1() + ">").constData());
    // Starts empty so that, after a failure, an unused buffer can be told from one holding a
    // message.
    char error[CURL_ERROR_SIZE] = {0};

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(curl, CURLOPT_PROXY, ""); // straight to the server, whatever the environment says
    // Stops curl from using signals for its timeouts, which does not go well with threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(server.connectTimeoutSeconds));
    // A server that stops answering must not hold the clerk's screen for ever.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Works with the limit above: under 1 byte per second for 60 seconds ends the transfer as a
    // timeout.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
    // On a plain `smtp` connection this demands STARTTLS and gives up if the server lacks it,
    // before the password is sent.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 requires the certificate to match the host name.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Replaces curl's default authorities for this handle; without a file the default stays.
    if (!cafile.isEmpty()) curl_easy_setopt(curl, CURLOPT_CAINFO, cafile.constData());
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, pass.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);

    const CURLcode rc = curl_easy_perform(curl);
    long code = 0;
    // Must be read before the handle is cleaned up; it stays 0 when the server never answered.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(curl);

    // The failure kind has no meaning when `sent` is true.
    if (rc == CURLE_OK) return Result{true, Failure::Server, QString()};
    const QString where = QStringLiteral("%1:%2").arg(host).arg(server.port);
    const QString detail = QString::fromUtf8(error[0] ? error : curl_easy_strerror(rc));
    switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return failed(Failure::Server, QStringLiteral("找不到郵件伺服器「%1」").arg(host));
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
        return failed(Failure::Server, QStringLiteral("無法連線到郵件伺服器 %1（%2）").arg(where, detail));
    case CURLE_USE_SSL_FAILED:
        return failed(Failure::Server, QStringLiteral("郵件伺服器 %1 不提供加密連線").arg(where));
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
        return failed(Failure::Server, QStringLiteral("郵件伺服器 %1 的加密連線無法建立或憑證未通過驗證（%2）").arg(where, detail));
    case CURLE_LOGIN_DENIED:
        return failed(Failure::Server, QStringLiteral("郵件伺服器拒絕帳號「%1」登入，請檢查帳號及密碼").arg(account));
    default:
        break;
    }
    // Refused recipients and senders are recognised by the start of curl's error text, not by the
    // result code, so these prefixes must match the library's wording.
    if (detail.startsWith(u"RCPT failed"))
        return failed(Failure::Recipient, QStringLiteral("郵件伺服器拒收這個收件地址（回應碼 %1）").arg(code));
    if (detail.startsWith(u"MAIL failed"))
        return failed(Failure::Server, QStringLiteral("郵件伺服器拒絕寄件者「%1」（回應碼 %2）").arg(account).arg(code));
    // A reply of 400 or above at this point is a refusal of the message itself, so another message
    // may still go out.
    if (rc == CURLE_WEIRD_SERVER_REPLY && code >= 400)
        return failed(Failure::Message, QStringLiteral("郵件伺服器不接受這封信（回應碼 %1）").arg(code));
    return failed(Failure::Server, QStringLiteral("寄信到郵件伺服器 %1 失敗（%2）").arg(where, detail));
}

// Takes effect from the next `send`, since each one builds a new handle and reads the path afresh.
void setTrustedAuthorities(const QString& pemFile) { g_authorities = pemFile; }

} // namespace lorq::mail
