#pragma once
#include <QString>

namespace lorq::master::idcheck {

// The national ID number: ten characters, a capital letter and nine digits, the last one a
// check digit over the letter's value and the eight digits before it.
enum class NationalId {
    Valid,
    WrongLength,     // not ten characters (after trimming)
    NoLetter,        // the first character is not a capital A to Z
    WrongCheckDigit, // the tenth character is not the check digit
};

struct NationalIdResult {
    NationalId outcome = NationalId::Valid;
    // The number with the check digit that its first nine characters call for; set when the
    // first two tests passed.
    QString corrected;
};

// The value a first letter stands for in the check sum: the tens digit of the letter's
// two-digit code plus nine times its units digit, modulo 10 (A 1, B 0, C 9, ...).
int letterValue(QChar letter);
// The check digit that the first nine characters call for; a character of positions 2 to 9
// that is not a digit counts as 0. The text must be at least nine characters long and
// begin with a capital letter.
int checkDigit(QStringView id);
// The gender digit in position 2 is not checked.
NationalIdResult checkNationalId(QStringView text);

// The unified business number: eight digits whose weighted digit sum passes the Ministry of
// Finance's test.
enum class BusinessNumber {
    Valid,
    WrongLength, // not eight characters (after trimming)
    Invalid,     // the weighted sum does not pass (or a character is not a digit)
};
// The sum of the tens and units digits of every digit times its weight 1, 2, 1, 2, 1, 2, 4, 1;
// -1 when a character is not a digit. The text must be eight characters long.
int businessSum(QStringView number);
BusinessNumber checkBusinessNumber(QStringView text);

// The messages of the checks.
QString nationalIdLengthMessage();   // 身分證位數應為 10 碼
QString nationalIdLetterMessage();   // 身分證首碼應為「英文字母」
QString correctedIdQuestion(QStringView corrected);
QString businessLengthMessage();     // 統一編號位數應為 8 碼
QString businessInvalidMessage();    // 統一編號檢查有錯誤

} // namespace lorq::master::idcheck
