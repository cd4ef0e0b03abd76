#include "master/address.h"
#include "platform/core/big5.h"

namespace lorq::master::address {

QString normalised(QStringView typed) {
    static const char16_t numerals[10] = {u'○', u'一', u'二', u'三', u'四', u'五', u'六', u'七', u'八', u'九'};
    QString out;
    out.reserve(typed.size());
    for (QChar c : typed) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') out.append(QChar(numerals[u - u'0']));
        else if (u == u'-') out.append(QChar(u'之'));
        else if (u == u'F') out.append(QChar(u'樓'));
        else out.append(c);
    }
    return out;
}

QString stored(QStringView address) {
    // The blanks around the text are padding, not content: they would turn into ideographic
    // spaces that no trimming removes.
    const QString a = lorq::text::trim(address);
    QString out;
    out.reserve(a.size());
    for (QChar c : a) {
        const char16_t u = c.unicode();
        if (u == u' ') out.append(QChar(0x3000));
        else if (u >= 0x21 && u <= 0x7E) out.append(QChar(char16_t(u + 0xFEE0)));
        else out.append(c);
    }
    return out.toUpper();
}

} // namespace lorq::master::address
