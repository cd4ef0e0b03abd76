/*
 * Checks the functions that judge ID numbers, business numbers and addresses, using tables of
 * typed text and expected results, with no screen or data table involved. The number checks
 * compare the outcome together with the corrected number or the digit sum behind it. The address
 * test runs two steps in sequence, because what leaving the box produces is the input of the
 * store.
 */
#include "master/address.h"
#include "master/idcheck.h"
#include <gtest/gtest.h>

using namespace lorq;
using namespace lorq::master;

// The letter values as the published national ID rule lists them.
TEST(StaffIdCheck, LetterValuesOfThePublishedRule) {
    const char16_t* letters = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const int values[26] = {1, 0, 9, 8, 7, 6, 5, 4, 9, 3, 2, 2, 1, 0, 8, 9, 8, 7, 6, 5, 4, 3, 1, 3, 2, 0};
    for (int i = 0; i < 26; ++i) EXPECT_EQ(idcheck::letterValue(QChar(letters[i])), values[i]) << char('A' + i);
}

TEST(StaffIdCheck, NationalIdNumbers) {
    using idcheck::NationalId;
    // The letter value and the next eight digits, weighted 8 down to 1, are added, and the check
    // digit fills the sum up to a multiple of ten. A123456789 gives 1 + 120 = 121, so 9 is right;
    // in AB23456789 the B adds 0, the sum is 113 and the digit must be 7.
    const struct {
        const char16_t* typed;
        NationalId outcome;
        // Empty where the length or the first character is wrong, since no check digit is worked
        // out then. For a valid number it is the number itself without the surrounding blanks.
        const char16_t* corrected;
        const char* why;
    } cases[] = {
        {u"A123456789", NationalId::Valid, u"A123456789", "a valid number"},
        {u" A123456789 ", NationalId::Valid, u"A123456789", "blanks around do not count"},
        {u"A123456780", NationalId::WrongCheckDigit, u"A123456789", "the corrected number takes the check digit"},
        {u"AB23456789", NationalId::WrongCheckDigit, u"AB23456787", "a letter in positions 2 to 9 counts as 0"},
        {u"A12345678X", NationalId::WrongCheckDigit, u"A123456789", "a tenth character that is no digit is wrong"},
        {u"A12345678", NationalId::WrongLength, u"", "nine characters"},
        {u"A1234567890", NationalId::WrongLength, u"", "eleven characters"},
        {u"1123456789", NationalId::NoLetter, u"", "no letter first"},
        {u"a123456789", NationalId::NoLetter, u"", "a small letter is no capital"},
        {u"Z100000009", NationalId::WrongCheckDigit, u"Z100000002", "Z counts 0: S = 8, C = 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const idcheck::NationalIdResult r = idcheck::checkNationalId(c.typed);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.corrected, QString::fromUtf16(c.corrected));
    }
    EXPECT_EQ(idcheck::correctedIdQuestion(u"A123456789"), QStringLiteral("正確之身分證碼應為「A123456789」"));
}

TEST(StaffIdCheck, BusinessNumbers) {
    using idcheck::BusinessNumber;
    // The digits are weighted 1, 2, 1, 2, 1, 2, 4, 1 and the digits of each product are added.
    // 12469530 gives 1 + 4 + 4 + 3 + 9 + 1 + 3 + 0 = 25, which divides by 5. A seventh digit 7
    // gives 28, counted as 10, and then a sum one short of a multiple of 5 passes too.
    const struct {
        const char16_t* typed;
        // -1 means that no sum exists. A wrong length and a character that is no digit share it,
        // and only the outcome tells them apart.
        int sum;
        BusinessNumber outcome;
        const char* why;
    } cases[] = {
        {u"12469530", 25, BusinessNumber::Valid, "a weighted digit sum of 25 passes"},
        {u"40361073", 24, BusinessNumber::Valid, "seventh digit 7 and sum 24: 24 + 1 passes"},
        {u"02109672", 29, BusinessNumber::Valid, "seventh digit 7 and sum 29"},
        {u"14060452", 24, BusinessNumber::Invalid, "sum 24 without a seventh digit 7 fails"},
        {u"32560071", 26, BusinessNumber::Invalid, "seventh digit 7, but neither 26 nor 27 divides by 5"},
        {u"04595257", 40, BusinessNumber::Valid, "products of two digits add both digits"},
        {u"1246953", -1, BusinessNumber::WrongLength, "seven characters"},
        {u"124695301", -1, BusinessNumber::WrongLength, "nine characters"},
        {u"1246953A", -1, BusinessNumber::Invalid, "a character that is no digit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(idcheck::businessSum(c.typed), c.sum);
        EXPECT_EQ(idcheck::checkBusinessNumber(c.typed), c.outcome);
    }
}

TEST(StaffAddress, LeavingTheBoxAndStoring) {
    const struct {
        const char16_t* typed;
        const char16_t* left;
        const char16_t* stored;
    } cases[] = {
        {u"3-2F", u"三之二樓", u"三之二樓"},
        {u"中山路10號", u"中山路一○號", u"中山路一○號"},
        {u"1234567890", u"一二三四五六七八九○", u"一二三四五六七八九○"},
        // Only half-width digits, the hyphen and the capital F are rewritten when the box is left;
        // the store turns the rest into full width and upper case.
        {u"ｆ棟 f-b", u"ｆ棟 f之b", u"Ｆ棟　Ｆ之Ｂ"},
        {u"１２號", u"１２號", u"１２號"},
        {u"  a區  ", u"  a區  ", u"Ａ區"},
    };
    for (const auto& c : cases) {
        // The result is passed on to stored() below, as in the program's own order. Digits are
        // replaced one by one, so 10 becomes 一○ and not 十. Outer blanks survive this step and are
        // removed by the store, which keeps an inner blank and makes it full width.
        const QString left = address::normalised(c.typed);
        EXPECT_EQ(left, QString::fromUtf16(c.left)) << QString::fromUtf16(c.typed).toStdString();
        EXPECT_EQ(address::stored(left), QString::fromUtf16(c.stored)) << QString::fromUtf16(c.typed).toStdString();
    }
}
