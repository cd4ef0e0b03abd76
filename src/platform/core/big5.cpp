#include "platform/core/big5.h"
#include "platform/core/error.h"
#include <QStringDecoder>
#include <QStringEncoder>

namespace lorq::big5 {

namespace {
// ICU's Windows 950 table; the names "CP950"/"cp950" open IBM's table, which differs.
constexpr const char* kCodec = "windows-950";
} // namespace

std::optional<QByteArray> encode(QStringView text) {
    if (text.isEmpty()) return QByteArray();
    bool ascii = true;
    for (QChar c : text)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) return text.toLatin1();
    QStringEncoder enc(kCodec);
    QByteArray out = enc.encode(text);
    if (enc.hasError()) return std::nullopt;
    return out;
}

QByteArray encodeOrThrow(QStringView text, const QString& what) {
    auto b = encode(text);
    if (!b) {
        QString bad;
        for (int i = 0; i < text.size(); ++i) {
            int n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            if (!encode(text.mid(i, n))) {
                bad = text.mid(i, n).toString();
                break;
            }
            i += n - 1;
        }
        throw Error(QStringLiteral("%1：「%2」含有 Big5 字集以外的字「%3」，無法存入").arg(what, text.toString(), bad));
    }
    return *b;
}

QString decode(const QByteArray& bytes) {
    bool ascii = true;
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) return QString::fromLatin1(bytes);
    QStringDecoder dec(kCodec);
    return dec.decode(bytes);
}

std::optional<QString> decodeStrict(const QByteArray& bytes) {
    QStringDecoder dec(kCodec);
    QString s = dec.decode(bytes);
    if (dec.hasError()) return std::nullopt;
    return s;
}

int width(QStringView text) {
    int w = 0;
    for (int i = 0; i < text.size(); ++i) {
        char16_t u = text[i].unicode();
        if (u < 0x80) {
            w += 1;
        } else {
            w += 2;
            if (QChar::isHighSurrogate(u) && i + 1 < text.size()) ++i;
        }
    }
    return w;
}

QByteArray cutBytes(const QByteArray& bytes, int w) {
    if (bytes.size() <= w) return bytes;
    int i = 0;
    while (i < bytes.size()) {
        int n = isLead(static_cast<unsigned char>(bytes[i])) && i + 1 < bytes.size() ? 2 : 1;
        if (i + n > w) break;
        i += n;
    }
    return bytes.left(i);
}

QString cut(QStringView text, int w) {
    QString out;
    int used = 0;
    for (int i = 0; i < text.size(); ++i) {
        char16_t u = text[i].unicode();
        int n = 1, cw = u < 0x80 ? 1 : 2;
        if (QChar::isHighSurrogate(u) && i + 1 < text.size()) n = 2;
        if (used + cw > w) break;
        out += text.mid(i, n);
        used += cw;
        i += n - 1;
    }
    return out;
}

QByteArray fit(const QByteArray& bytes, int w) {
    QByteArray b = cutBytes(bytes, w);
    if (b.size() < w) b.append(QByteArray(w - b.size(), ' '));
    return b;
}

int compare(QStringView a, QStringView b) {
    QByteArray x = encode(a).value_or(a.toUtf8());
    QByteArray y = encode(b).value_or(b.toUtf8());
    int n = std::min(x.size(), y.size());
    for (int i = 0; i < n; ++i) {
        unsigned char p = x[i], q = y[i];
        if (p != q) return p < q ? -1 : 1;
    }
    return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
}

} // namespace lorq::big5

namespace lorq::text {

namespace {
// Stored text is padded with ASCII blanks; ideographic spaces are content (signature lines).
bool isBlank(QChar c) { return c == u' ' || c == u'\0'; }
} // namespace

QString rtrim(QStringView s) {
    int n = s.size();
    while (n > 0 && isBlank(s[n - 1])) --n;
    return s.left(n).toString();
}

QString trim(QStringView s) {
    int b = 0, n = s.size();
    while (n > 0 && isBlank(s[n - 1])) --n;
    while (b < n && isBlank(s[b])) ++b;
    return s.mid(b, n - b).toString();
}

bool beginsWith(QStringView a, QStringView b) { return a.startsWith(b); }
bool exact(QStringView a, QStringView b) { return a == b; }
bool trimmedEqual(QStringView a, QStringView b) { return trim(a) == trim(b); }

} // namespace lorq::text
