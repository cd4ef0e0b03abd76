#include "platform/core/big5.h"
#include "platform/core/error.h"
#include <QStringDecoder>
#include <QStringEncoder>
#include <QHash>

namespace lorq::big5 {

namespace {
// ICU's Windows 950 table; the names "CP950"/"cp950" open IBM's table, which differs.
constexpr const char* kCodec = "windows-950";

// Opening an ICU converter costs more than converting a whole field, and tables are full of
// short Chinese texts. So the code page is read once into two lookup tables, built from the
// converter itself: decoding every two-byte code, and for the few characters that several
// codes decode to, asking the encoder which code it writes. A text the tables do not cover
// goes to the converter as before, so the results are the converter's exactly.
struct Tables {
    QList<char16_t> decode = QList<char16_t>(65536, 0);  // two-byte code -> character, 0: ask ICU
    QList<quint16> encode = QList<quint16>(65536, 0);    // character -> two-byte code, 0: ask ICU

    Tables() {
        QByteArray all;
        QList<quint16> codes;
        for (int lead = 0x81; lead <= 0xFE; ++lead)
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail > 0x7E && trail < 0xA1) continue;
                all += char(lead);
                all += char(trail);
                all += '\n';
                codes.append(quint16(lead << 8 | trail));
            }
        QStringDecoder dec(kCodec);
        const QStringList parts = QString(dec.decode(all)).split(u'\n');
        QHash<char16_t, QList<quint16>> byChar;
        for (int i = 0; i < codes.size() && i < parts.size(); ++i) {
            const QString& p = parts[i];
            if (p.size() != 1) continue;
            char16_t u = p[0].unicode();
            if (u == 0xFFFD || u < 0x80 || QChar::isSurrogate(u)) continue;
            decode[codes[i]] = u;
            byChar[u].append(codes[i]);
        }
        QString shared;
        QList<char16_t> sharedChars;
        for (auto it = byChar.cbegin(); it != byChar.cend(); ++it) {
            if (it.value().size() == 1) {
                encode[it.key()] = it.value().first();
            } else {
                shared += QChar(it.key());
                shared += u'\n';
                sharedChars.append(it.key());
            }
        }
        if (!shared.isEmpty()) {
            QStringEncoder enc(kCodec);
            const QList<QByteArray> back = QByteArray(enc.encode(shared)).split('\n');
            for (int i = 0; i < sharedChars.size() && i < back.size(); ++i)
                if (back[i].size() == 2)
                    encode[sharedChars[i]] =
                        quint16(static_cast<unsigned char>(back[i][0]) << 8 | static_cast<unsigned char>(back[i][1]));
        }
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

std::optional<QByteArray> encodeWithIcu(QStringView text) {
    QStringEncoder enc(kCodec);
    QByteArray out = enc.encode(text);
    if (enc.hasError()) return std::nullopt;
    return out;
}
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
    const Tables& t = tables();
    QByteArray out;
    out.reserve(text.size() * 2);
    for (QChar c : text) {
        char16_t u = c.unicode();
        if (u < 0x80) {
            out += char(u);
            continue;
        }
        quint16 code = t.encode[u];
        if (!code) return encodeWithIcu(text);
        out += char(code >> 8);
        out += char(code & 0xFF);
    }
    return out;
}

bool encodeFitted(QStringView text, char* dst, int width) {
    const Tables& t = tables();
    int at = 0;
    bool full = false; // the field is full: the rest is only checked, as encode() would
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            if (!full && at + 1 <= width)
                dst[at++] = char(u);
            else
                full = true;
            continue;
        }
        const quint16 code = t.encode[u];
        if (!code || !isLead(static_cast<unsigned char>(code >> 8))) return false;
        if (!full && at + 2 <= width) {
            dst[at++] = char(code >> 8);
            dst[at++] = char(code & 0xFF);
        } else {
            full = true;
        }
    }
    std::memset(dst + at, ' ', width - at);
    return true;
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
    const Tables& t = tables();
    QString out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        unsigned char b = bytes[i];
        if (b < 0x80) {
            out += QChar(b);
            continue;
        }
        char16_t u = i + 1 < bytes.size() ? t.decode[b << 8 | static_cast<unsigned char>(bytes[i + 1])] : 0;
        if (!u) {
            QStringDecoder dec(kCodec);
            return dec.decode(bytes);
        }
        out += QChar(u);
        ++i;
    }
    return out;
}

std::optional<QString> decodeStrict(const QByteArray& bytes) {
    // A lead byte with nothing after it is not an error to a streaming decoder (it waits
    // for the rest), but here the bytes are all there is.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // 0x80 and 0xFF are no Big5 byte, though the decoder maps them to characters.
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b == 0x80 || b == 0xFF) return std::nullopt;
        if (isLead(b)) {
            if (i + 1 < bytes.size()) {
                const unsigned char t = static_cast<unsigned char>(bytes[i + 1]);
                if (t == 0x80 || t == 0xFF) return std::nullopt;
            }
            if (i + 1 == bytes.size()) return std::nullopt;
            ++i;
        }
    }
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

QStringView trimmedView(QStringView s) {
    qsizetype b = 0, n = s.size();
    while (n > 0 && isBlank(s[n - 1])) --n;
    while (b < n && isBlank(s[b])) ++b;
    return s.mid(b, n - b);
}

QString trim(QStringView s) { return trimmedView(s).toString(); }

bool beginsWith(QStringView a, QStringView b) { return a.startsWith(b); }
bool exact(QStringView a, QStringView b) { return a == b; }
bool trimmedEqual(QStringView a, QStringView b) { return trim(a) == trim(b); }

} // namespace lorq::text
