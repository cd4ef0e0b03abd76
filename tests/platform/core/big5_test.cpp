/*
 * Pins down how text becomes Big5 bytes and back: widths counted in bytes, cuts that never split a
 * character, refusal of characters Big5 lacks, and ordering by bytes. The encoding tests treat
 * encode followed by fit as the reference, and the direct-to-field encodeFitted must produce the
 * same bytes or decline. Qt's windows-950 converter is the second reference, against which decode
 * and encode are compared code by code. A further test covers the plain text comparisons, where
 * ASCII blanks may be trimmed but ideographic ones may not.
 */
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include <QStringDecoder>
#include <QStringEncoder>
#include <gtest/gtest.h>

namespace b5 = lorq::big5;

TEST(Big5, WidthsCountTwoBytesForChinese) {
    EXPECT_EQ(b5::width(u"伺服器位置"), 10);
    EXPECT_EQ(b5::width(u"A1 王"), 5);
    EXPECT_EQ(b5::encode(u"伺服器位置")->size(), 10);
}

TEST(Big5, CutsAtCharacterBoundaries) {
    // Five bytes hold two characters and half of a third, so the cut stops at four bytes and
    // leaves one unused.
    EXPECT_EQ(b5::cut(u"王小明", 5), QStringLiteral("王小"));
    EXPECT_EQ(b5::cut(u"A王小明", 4), QStringLiteral("A王"));
    QByteArray b = *b5::encode(u"A王小明");
    // Bytes of A王小明 run 1+2+2+2. Four bytes would end inside 小, so cutBytes returns three, and fit
    // then pads with one blank to reach the full width.
    EXPECT_EQ(b5::cutBytes(b, 4).size(), 3);
    EXPECT_EQ(b5::fit(b5::cutBytes(b, 4), 4).size(), 4);
}

TEST(Big5, RefusesCharactersOutsideTheCodePage) {
    EXPECT_FALSE(b5::encode(u"é").has_value());
    // The leading 王 encodes well, but one bad character makes the whole result empty; no partial
    // encoding comes back.
    EXPECT_FALSE(b5::encode(QString::fromUtf8("王\xF0\x9F\x98\x80")).has_value());
    try {
        // The second argument says where the text came from. It must reappear in the message, so
        // that a user can find the table and field holding the bad character.
        b5::encodeOrThrow(QString::fromUtf8("王\xC3\xA9"), QStringLiteral("資料表 b1 欄位 姓名"));
        FAIL();
    } catch (const lorq::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("b1"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("姓名")));
    }
}

// Text written straight into a field gives the bytes of encoding, cutting at a character
// boundary and padding; where encoding would refuse, even past the field's end, it declines.
TEST(Big5, FittedEncodingGivesTheBytesOfEncodeAndFit) {
    struct Case {
        QString text;
        int width;
        bool fast;
    } cases[] = {
        {QStringLiteral("王小明"), 10, true},      {QStringLiteral("王小明"), 6, true},
        {QStringLiteral("王小明"), 5, true},       {QStringLiteral("A王小明"), 4, true},
        {QStringLiteral("王A小"), 3, true},        {QStringLiteral("王　"), 4, true}, // ideographic space
        {QString(), 3, true},                       {QStringLiteral("中國信託CTBC"), 12, true},
        {QStringLiteral("王小明"), 0, true},       {b5::decode(QByteArray::fromHex("fa40")), 2, true},
        {QString::fromUtf8("王\xC3\xA9"), 2, false}, // refused past the end as well
        {QString::fromUtf8("王\xF0\x9F\x98\x80"), 8, false},
    };
    for (const Case& c : cases) {
        // One byte more than the field, preset to x, so that a write past the end shows up in the
        // last check.
        QByteArray dst(c.width + 1, 'x');
        const bool fast = b5::encodeFitted(c.text, dst.data(), c.width);
        EXPECT_EQ(fast, c.fast) << c.text.toStdString() << " in " << c.width;
        // When encodeFitted declines, encode has no value to dereference either, and the content
        // of dst is left unchecked.
        if (!fast) continue;
        EXPECT_EQ(dst.left(c.width), b5::fit(*b5::encode(c.text), c.width)) << c.text.toStdString() << " in " << c.width;
        EXPECT_EQ(dst.at(c.width), 'x') << "nothing past the field";
    }
}

TEST(Big5, UserDefinedCharactersRoundTrip) {
    QByteArray udc = QByteArray::fromHex("fa40");
    QString s = b5::decode(udc);
    EXPECT_EQ(*b5::encode(s), udc);
}

TEST(Big5, SortsByBytes) {
    // 王 (A4FD) sorts after 李 (A7F5)? No: byte order, A4FD < A7F5.
    EXPECT_LT(b5::compare(u"王", u"李"), 0);
    // A is the single byte 41, below the lead byte A4 of 王. When one text is the beginning of the
    // other, the shorter one sorts first.
    EXPECT_LT(b5::compare(u"A", u"王"), 0);
    EXPECT_EQ(b5::compare(u"王", u"王"), 0);
    EXPECT_LT(b5::compare(u"王", u"王一"), 0);
}

TEST(TextComparisons, BeginsWithExactTrimmed) {
    using namespace lorq::text;
    EXPECT_TRUE(beginsWith(u"公保年A", u"公保"));
    EXPECT_FALSE(beginsWith(u"公", u"公保"));
    // An empty prefix matches whatever the text. exact, by contrast with trimmedEqual, counts a
    // trailing blank as a difference.
    EXPECT_TRUE(beginsWith(u"x", u""));
    EXPECT_FALSE(exact(u"公保 ", u"公保"));
    EXPECT_TRUE(trimmedEqual(u" 800  ", u"800"));
    EXPECT_FALSE(trimmedEqual(u"800", u"80"));
    // Ideographic spaces are content, not padding.
    EXPECT_EQ(trim(QString::fromUtf8("校長\u3000 ")), QString::fromUtf8("校長\u3000"));
}

// The fast tables must agree with the converter on every two-byte code, both ways.
TEST(Big5, TablesAgreeWithTheConverterOnEveryCode) {
    int checked = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            // Second bytes lie in 40–7E or A1–FE. That gives 63 + 94 = 157 per lead byte, and 126
            // lead bytes make 19782 codes.
            if (trail > 0x7E && trail < 0xA1) continue;
            QByteArray code;
            code += char(lead);
            code += char(trail);
            // A new converter for each code, so that no state left by a broken sequence reaches
            // the next one.
            QStringDecoder dec("windows-950");
            QString viaIcu = dec.decode(code);
            ASSERT_EQ(b5::decode(code), viaIcu) << std::hex << lead << trail;
            QStringEncoder enc("windows-950");
            QByteArray back = enc.encode(viaIcu);
            // A code that decodes to something the converter cannot encode is compared in the
            // decoding direction only.
            if (!enc.hasError()) {
                // Compared with back and not with code, because two codes may decode to the same
                // character and only one of them can return. The fallback text turns a refusal
                // into a failed comparison instead of reading an empty optional.
                ASSERT_EQ(b5::encode(viaIcu).value_or("?"), back) << std::hex << lead << trail;
                ++checked;
            }
        }
    // Keeps the test from passing emptily if the converter were to reject most codes.
    EXPECT_GT(checked, 19000);
}

TEST(Big5, StrictDecodingRefusesBrokenBytes) {
    EXPECT_EQ(b5::decodeStrict(QByteArray::fromHex("a4fd")).value_or(QString()), QStringLiteral("王"));
    EXPECT_FALSE(b5::decodeStrict(QByteArray::fromHex("41a4")).has_value()); // lead byte at the end
    // The second pair has lead byte A4, but 20 lies below the range of second bytes. The good 王
    // before it does not rescue the text.
    EXPECT_FALSE(b5::decodeStrict(QByteArray::fromHex("a4fda420")).has_value());
}
