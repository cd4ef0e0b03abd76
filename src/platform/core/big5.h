#pragma once
#include <cstring>
#include <QByteArray>
#include <QString>
#include <optional>

namespace lorq::big5 {

// Big5 (Windows code page 950, with user-defined characters mapped to private use).
// Encoding fails, rather than substituting '?', for a character outside the code page.
std::optional<QByteArray> encode(QStringView text);
// Encodes or throws lorq::Error; `what` names the table and field (or file) for the message.
QByteArray encodeOrThrow(QStringView text, const QString& what);
QString decode(const QByteArray& bytes);
// Decodes or reports failure (a byte sequence that is not Big5).
std::optional<QString> decodeStrict(const QByteArray& bytes);

// Width in bytes of the Big5 form (a Chinese character takes two). Characters outside
// the code page count two.
int width(QStringView text);
// Cuts Big5 bytes to at most `width` bytes without splitting a two-byte character.
QByteArray cutBytes(const QByteArray& bytes, int width);
// The text cut to `width` bytes of its Big5 form at a character boundary.
QString cut(QStringView text, int width);
// Pads (with blanks) or cuts Big5 bytes to exactly `width` bytes.
QByteArray fit(const QByteArray& bytes, int width);
// fit(encode(text), width) written straight into `width` bytes at dst, for the common text
// whose every character is in the code page's table; false (dst untouched past what it
// wrote) where the general encoder must decide.
bool encodeFitted(QStringView text, char* dst, int width);
// Is `b` the lead byte of a two-byte character?
inline bool isLead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

// Byte-order comparison of the Big5 forms (the sort order of text keys).
int compare(QStringView a, QStringView b);

} // namespace lorq::big5

namespace lorq::text {

// The comparisons of the pay rules, named for what they do.
// beginsWith: the relaxed `=` (a begins with b; an empty b matches everything).
bool beginsWith(QStringView a, QStringView b);
// exact: `==` on the values as they stand (trailing blanks of fixed-width fields count).
bool exact(QStringView a, QStringView b);
// trimmedEqual: both sides trimmed of blanks first.
bool trimmedEqual(QStringView a, QStringView b);
// Trims the ASCII blanks that pad stored text (ideographic spaces are content).
QString rtrim(QStringView s);
QString trim(QStringView s);
QStringView trimmedView(QStringView s); // trim without a copy: a view into s

// Equality with, and beginning with, a literal whose length is known where it is written:
// the pay rules test codes this way for every person of every month.
template <size_t N>
inline bool isLiteral(const QString& s, const char16_t (&literal)[N]) {
    return s.size() == qsizetype(N - 1) && std::memcmp(s.constData(), literal, (N - 1) * sizeof(char16_t)) == 0;
}
template <size_t N>
inline bool beginsLiteral(const QString& s, const char16_t (&literal)[N]) {
    return s.size() >= qsizetype(N - 1) && std::memcmp(s.constData(), literal, (N - 1) * sizeof(char16_t)) == 0;
}

} // namespace lorq::text
