/*
 * Tests national ID numbers and unified business numbers and supplies the Chinese messages for the
 * outcomes. checkNationalId tests the length and the first letter before checkDigit indexes into
 * the text; the digit found there both decides the outcome and builds the corrected number.
 * checkBusinessNumber judges the weighted sum from businessSum by its remainder modulo 5.
 */
#include "master/idcheck.h"
#include "platform/core/big5.h"

namespace lorq::master::idcheck {

namespace {

// Positions count from 1 and must lie within the text.
int digitAt(QStringView s, int position) {
    QChar c = s[position - 1];
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ? c.unicode() - '0' : 0;
}

bool isCapital(QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); }

} // namespace

int letterValue(QChar letter) {
    // The two-digit codes of the letters: A 10 to H 17, J 18 to N 22, P 23 to V 29,
    // X 30, Y 31, W 32, Z 33, I 34, O 35.
    static const int codes[26] = {10, 11, 12, 13, 14, 15, 16, 17, 34, 18, 19, 20, 21,
                                  22, 35, 23, 24, 25, 26, 27, 28, 29, 32, 30, 31, 33};
    if (!isCapital(letter)) return 0;
    int code = codes[letter.unicode() - 'A'];
    return (code / 10 + 9 * (code % 10)) % 10;
}

int checkDigit(QStringView id) {
    int sum = letterValue(id[0]);
    // The weights fall from 8 to 1: A12345678 gives 1 + 120 = 121, and 10 - 1 makes the check
    // digit 9.
    for (int k = 2; k <= 9; ++k) sum += (10 - k) * digitAt(id, k);
    int c = 10 - sum % 10;
    return c == 10 ? 0 : c;
}

NationalIdResult checkNationalId(QStringView text) {
    const QString id = lorq::text::trim(text);
    NationalIdResult r;
    if (id.size() != 10) {
        r.outcome = NationalId::WrongLength;
        return r;
    }
    if (!isCapital(id[0])) {
        r.outcome = NationalId::NoLetter;
        return r;
    }
    const int c = checkDigit(id);
    r.corrected = id.left(9) + QChar(u'0' + c);
    r.outcome = digitAt(id, 10) == c ? NationalId::Valid : NationalId::WrongCheckDigit;
    // A tenth character that is not a digit is never a check digit.
    if (!id[9].isDigit()) r.outcome = NationalId::WrongCheckDigit;
    return r;
}

int businessSum(QStringView number) {
    static const int weights[8] = {1, 2, 1, 2, 1, 2, 4, 1};
    if (number.size() != 8) return -1;
    int sum = 0;
    for (int i = 0; i < 8; ++i) {
        QChar c = number[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return -1;
        int product = (c.unicode() - '0') * weights[i];
        sum += product / 10 + product % 10;
    }
    return sum;
}

BusinessNumber checkBusinessNumber(QStringView text) {
    const QString number = lorq::text::trim(text);
    if (number.size() != 8) return BusinessNumber::WrongLength;
    const int sum = businessSum(number);
    // This test must precede the remainder tests: with -1 and a 7 in seventh place, sum + 1 would
    // be 0 and the text would pass.
    if (sum < 0) return BusinessNumber::Invalid;
    if (sum % 5 == 0) return BusinessNumber::Valid;
    // A 7 in seventh place gives 7 * 4 = 28 and 2 + 8 = 10, which may also count as 1. That lowers
    // the sum by 9, the same as adding 1 modulo 5: 00000074 sums to 14 and passes as 15.
    if (number[6] == QLatin1Char('7') && (sum + 1) % 5 == 0) return BusinessNumber::Valid;
    return BusinessNumber::Invalid;
}

QString nationalIdLengthMessage() { return QStringLiteral("身分證位數應為 10 碼"); }
QString nationalIdLetterMessage() { return QStringLiteral("身分證首碼應為「英文字母」"); }
QString correctedIdQuestion(QStringView corrected) {
    return QStringLiteral("正確之身分證碼應為「") + corrected.toString() + QStringLiteral("」");
}
QString businessLengthMessage() { return QStringLiteral("統一編號位數應為 8 碼"); }
QString businessInvalidMessage() { return QStringLiteral("統一編號檢查有錯誤"); }

} // namespace lorq::master::idcheck
