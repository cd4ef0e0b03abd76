// The worked examples of the writers' layouts, one row per example: which writer, what the
// run changes in the sample input, and the bytes expected at a place of a line.
#include "bank/media_support.h"
#include "bank/media_layout.h"
#include <QTemporaryDir>
#include "platform/core/big5.h"
#include <functional>

namespace lorq::test::bank {
namespace media = lorq::bank::media;

namespace {

using Change = std::function<void(Input&)>;

// A run of one payee.
Change onePayee(const QString& account, qint64 amount, const QString& name = QStringLiteral("王小明")) {
    // Captures by value, because the change runs later, when the arguments are gone. The count and
    // sum are set along with the list, since a writer takes them from the totals and not from the
    // payees.
    return [=](Input& in) {
        in.payees = {{QStringLiteral("00009"), name, QStringLiteral("A123456789"), account, QString(), amount}};
        in.totals = {1, amount};
    };
}
Change payees(QList<Payee> list) {
    // Replaces the list and adds its amounts up again, so that headers and trailers agree with the
    // details.
    return [list](Input& in) {
        in.payees = list;
        in.totals = {qint64(list.size()), 0};
        for (const Payee& p : list) in.totals.sum += p.amount;
    };
}
Payee payee(const QString& account, qint64 amount, const QString& id = QStringLiteral("A123456789")) {
    // The payees made here share one number and name; tests tell them apart by account and amount.
    return {QStringLiteral("00009"), QStringLiteral("王小明"), id, account, QString(), amount};
}
Change both(Change a, Change b) {
    // Runs a and then b, so b wins where both set the same field. Calls can be nested to join more
    // than two changes.
    return [a, b](Input& in) {
        a(in);
        b(in);
    };
}
Change memo(const QString& m) {
    return [m](Input& in) { in.params.memo = m; };
}
Change code(const QString& c) {
    return [c](Input& in) { in.params.code = c; };
}
Change unit(const QString& unitCode, const QString& unitAccount) {
    return [=](Input& in) {
        in.params.unitCode = unitCode;
        in.params.unitAccount = unitAccount;
    };
}
Change remark(const QString& r) {
    return [r](Input& in) { in.params.remark = r; };
}
Change date(const QString& d) {
    return [d](Input& in) { in.params.date = d; };
}
// Leaves the sample as it is: three payees and the transfer date 2024-01-15.
const Change none = [](Input&) {};

// One expected slice of one output line. The strings are held as plain pointers, so they must live
// until check() returns; temporaries built inside the call, such as a QByteArray of blanks, do.
struct Case {
    const char* key;
    Change change;
    int line; // 1-based; -1 the last line
    // Both ends are 1-based and included, and they count bytes: 16 to 18 is three bytes, and a
    // Chinese character takes two.
    int from;
    int to;
    const char* expected;
    const char* why;
};

// Starts from a fresh sample at each call, so no example sees the changes of another.
QList<QByteArray> run(const char* key, const Change& change) {
    Input in = sampleInput(QStringLiteral("/tmp/"));
    change(in);
    return media::lines(QString::fromUtf8(key), in);
}

void check(const QList<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + ": " + c.why);
        const QList<QByteArray> lines = run(c.key, c.change);
        const int i = c.line < 0 ? int(lines.size()) + c.line : c.line - 1;
        // A line that does not exist ends the whole table here, while a wrong slice below is
        // recorded and the next example still runs.
        ASSERT_TRUE(i >= 0 && i < lines.size());
        EXPECT_EQ(slice(lines[i], c.from, c.to), QString::fromUtf8(c.expected));
    }
}

} // namespace

TEST(BankMediaForms, DatesAndAccountsTakeTheirForms) {
    // 2024 is ROC year 113, and the last two digits are kept, giving 13.
    EXPECT_EQ(media::sixDigits(QDate(2024, 1, 15)), QStringLiteral("130115"));
    EXPECT_EQ(media::sixDigits(QDate(2111, 12, 31)), QStringLiteral("001231")); // ROC year 200 wraps
    // Two digits do not tell the century, so the forms below read them as ROC 100 to 199: 13 is
    // 113, or 2024, and 00 is 100, or 2011. Year 200 from the line above would therefore come back
    // as 100.
    EXPECT_EQ(media::forms::rocDate7(QStringLiteral("130115")), QStringLiteral("1130115"));
    EXPECT_EQ(media::forms::rocDate8(QStringLiteral("130115")), QStringLiteral("01130115"));
    EXPECT_EQ(media::forms::gregorianDate8(QStringLiteral("130115")), QStringLiteral("20240115"));
    EXPECT_EQ(media::forms::gregorianDate8(QStringLiteral("001231")), QStringLiteral("20111231"));
    // Skips leading blanks and reads digits up to the first other character, so the part after the
    // dash is lost and the leading zeros go: 0012 becomes 12. Text that starts with a letter gives
    // 0.
    EXPECT_EQ(media::forms::leadingNumber(QStringLiteral("  0012-345678")), 12);
    EXPECT_EQ(media::forms::leadingNumber(QStringLiteral("A12")), 0);
    EXPECT_EQ(media::forms::leadingNumber(QString()), 0);
    // Zero-fills the leading number, not the account's text, to the given width: 12 in 14 digits.
    EXPECT_EQ(media::zeroAccount(QStringLiteral("0012-345678"), 14), QStringLiteral("00000000000012"));
    EXPECT_EQ(media::zeroAccount(QStringLiteral("A0012"), 6), QStringLiteral("000000")) << "a letter first gives zeros";
}

TEST(BankMediaCases, FarmersAssociationsOf71Bytes) {
    // These writers share one line form and differ in the default memo, the bank code and the
    // tail. For 蘇澳農會, account 0012345678 reads as 12345678, is filled to 000012345678 and follows
    // 41. The amount field has two implied decimals: 35000 becomes 3500000 in 13 digits.
    check({
        {"三峽農會", none, 1, 36, 51, "2024011520240115", "the Gregorian date twice"},
        {"台北農會", none, 2, 36, 51, "2024011520240115", "the Gregorian date twice"},
        {"芎林農會", memo(""), 1, 16, 18, "014", "an empty memo takes 014"},
        {"蘇澳農會", memo(""), 1, 16, 18, "014", "an empty memo takes 014"},
        {"三峽農會", memo(""), 1, 16, 18, "   ", "no default memo"},
        {"台北農會", memo(""), 1, 16, 18, "   ", "no default memo"},
        {"蘇澳農會", onePayee("0012345678", 1), 1, 1, 14, "41000012345678", "41 and the account in 12 digits"},
        {"蘇澳農會", none, 1, 65, 71, "0000000", "seven zeros at the end"},
        {"台北農會", none, 1, 65, 71, "000000 ", "six zeros and a blank"},
        {"三峽農會", none, 1, 52, 71, "                   0", "blanks and 0"},
        {"三峽農會", none, 1, 32, 35, "0123", "the bank code"},
        {"芎林農會", onePayee("1234-56789", 1), 1, 1, 14, "00000000001234", "reading stops at the dash"},
        {"台北農會", onePayee("1234-56789", 1), 1, 32, 35, "1234", "the account's first four characters"},
        {"三峽農會", onePayee("1", 35000), 1, 19, 31, "0000003500000", "two implied decimal places"},
    });
}

TEST(BankMediaCases, ShortDetailLayouts) {
    // Pairs of writers show where similar forms part: 太平農會 keeps the account's text with its dash,
    // while 外埔農會 takes the number before the dash. For 台中聯信, 11301 and 1130115 stand side by side
    // and make 113011130115.
    check({
        {"太平農會", onePayee("1234-567", 1), 1, 1, 14, "1234-567      ", "the account as stored"},
        {"外埔農會", onePayee("1234-567", 1), 1, 1, 14, "00000000001234", "the leading digits zero-filled"},
        {"太平農會", none, 1, 48, 82, "薪資        0                      ", "memo, 0 at 60, blanks to 82"},
        {"田中農會", remark(""), 1, 47, 60, "              ", "no remark, blanks"},
        {"田中農會", remark("ABCDEFGHIJKLMNOPQ"), 1, 47, 60, "ABCDEFGHIJKLMN", "a remark cut to 14 bytes"},
        {"台中聯信", none, 1, 28, 39, "113011130115", "year and month, then the seven-digit date"},
        {"新竹五信", memo(""), 1, 22, 23, "27", "an empty memo takes 27"},
        {"新竹五信", memo("12345"), 1, 22, 23, "12", "a memo cut to 2 bytes"},
        {"合作金庫", memo("ABCDEFGHIJKLMNOPQRST"), 1, 29, 80,
         "ABCDEFGHIJKLMNOPQRST                            0123", "a memo of 20 fills 29-48"},
        {"合作金庫", onePayee("1", 1), 1, 1, 15, "010000000000001", "01 and the account in 13 digits"},
        {"中央信託", none, 1, 33, 43, "A123456789 ", "the ID and a blank"},
    });
    // A slice cannot notice surplus bytes behind its end, so the full length of a line is checked
    // here for three of the writers.
    for (auto [key, width] : {std::pair{"外埔農會", 22}, {"台中三信", 23}, {"太平農會", 82}})
        EXPECT_EQ(run(key, none).first().size(), width) << key;
}

TEST(BankMediaCases, CheckDigitAndEightyTwoByteLayouts) {
    // The weight is added to both pairs of the 世華銀行 check value: 14 and 11 with weight 0 become 51
    // and 48 with weight 37. 137 gives the same, as it is taken modulo 100. The details are sorted
    // by account before they are numbered, so account 1 gets number 0001 although it is second in
    // the list. For 二林農會, bytes 1 to 7 hold the account's text, dash included, but bytes 22 to 37
    // its leading number.
    check({
        {"世華銀行", both(onePayee("123456", 35000), unit("123", "0")), 1, 56, 59, "1411", "pairs with weight 0"},
        {"世華銀行", both(onePayee("123456", 35000), unit("123", "37")), 1, 56, 59, "5148", "pairs with weight 37"},
        {"世華銀行", both(onePayee("123456", 35000), unit("123", "137")), 1, 56, 59, "5148", "the weight modulo 100"},
        {"世華銀行", payees({payee("9", 1), payee("1", 2)}), 1, 4, 19, "0001000000000001", "numbered in account order"},
        {"世華銀行", none, 1, 60, 69, "檢查      ", "檢查 and six blanks"},
        {"崙背農會", code(""), 1, 14, 18, "071  ", "an empty code takes 071"},
        {"二林農會", code(""), 1, 14, 18, "     ", "no default code"},
        {"崙背農會", onePayee("1234-567", 1), 1, 22, 37, "1234-567        ", "the account as stored"},
        {"二林農會", onePayee("1234-567", 1), 1, 22, 37, "0000000000001234", "the leading digits zero-filled"},
        {"二林農會", onePayee("1234-567", 35000), 1, 38, 48, "00000035000", "no decimal places"},
        {"二林農會", onePayee("1234-567", 1), 1, 1, 7, "1234-56", "the first seven characters"},
    });
}

TEST(BankMediaCases, OwnDetailLayouts) {
    // Fields of Chinese text are cut at whole characters. In 陽信銀行's eight bytes, A and three
    // characters take seven; the fourth would need bytes 8 and 9, so it is dropped and a blank
    // fills the place. In 第一銀行's memo a blank turns into a two-byte space, so 薪資 入帳 fills the
    // eight bytes after four characters.
    check({
        {"郵政儲金", onePayee("0012-345678", 35000), 1, 32, 65, "0012-345678   A1234567890003500000",
         "the account as stored, the ID, the amount and 00"},
        {"第一銀行", memo(""), 1, 67, 74, "薪資入帳", "an empty memo"},
        {"第一銀行", memo("薪資 入帳"), 1, 67, 74, "薪資　入", "a blank becomes a full-width space"},
        {"陽信銀行", onePayee("1", 1, QStringLiteral("諸葛孔明明")), 1, 1, 8, "諸葛孔明", "a name cut to four characters"},
        {"陽信銀行", onePayee("1", 1, QStringLiteral("A諸葛孔明")), 1, 1, 8, "A諸葛孔 ", "never half a character"},
        {"台中二信", memo(""), 1, 20, 21, "31", "an empty memo takes 31"},
        {"農民銀行", memo(""), 1, 32, 36, "X0001", "an empty memo takes X0001"},
        {"玉山銀行", memo(""), 1, 50, 51, "01", "an empty memo takes 01"},
        {"玉山銀行", none, 1, 13, 22, "12345678  ", "the business number and two blanks"},
    });
}

TEST(BankMediaCases, DetailAndTrailerLayouts) {
    // Gives 日盛銀行 two lines with checks 6 and 167. The trailer's check is their sum divided by 11
    // and rounded: 173 / 11 = 15.73, so 16. Its amount is 35000 + 1234567 = 1269567 with two
    // implied decimals, 0000126956700.
    const QList<Payee> two{payee("123456", 35000), payee("98765432", 1234567)};
    check({
        {"日盛銀行", payees(two), 1, 59, 62, "0006", "line check of 123456 and 35,000"},
        {"日盛銀行", payees(two), 2, 59, 62, "0167", "line check of 98765432 and 1,234,567"},
        {"日盛銀行", payees(two), 3, 59, 62, "0016", "173 / 11 is 15.73"},
        {"日盛銀行", payees(two), 3, 1, 40, "01130115123 99999999999999C0000126956700", "trailer"},
        {"亞太銀行", onePayee("1234567890123", 35000), 1, 17, 49, "1234-56-78901230711" "00000035000.00",
         "the account in groups and the amount with a point"},
        {"亞太銀行", onePayee("123456789", 1), 1, 17, 31, "1234-56-789    ", "a short account"},
        {"亞太銀行", none, 4, 1, 16, "     00003999999", "the trailer of three payees"},
    });
    // E = 110,006: 12,222 lines of check 9 and one of 8; 110,006 / 11 = 10000.545...
    QList<Payee> many(12222, payee("9", 0));
    many << payee("8", 0);
    // 10000.545 rounds to 10001, one digit too many for the field, so the last four digits remain.
    // Rounding down would give 0000.
    EXPECT_EQ(slice(run("日盛銀行", payees(many)).last(), 59, 62), QStringLiteral("0001"));
}

TEST(BankMediaCases, TwoDateHeaderLayouts) {
    // Three equal amounts add up to 105000, written as 000000105000 in whole dollars with the
    // count 0003 right behind it.
    const Change three = payees({payee("1", 35000), payee("2", 35000), payee("3", 35000)});
    check({
        {"台灣銀行", none, 1, 1, 12, "130110130115", "made on 2024-01-10 for 2024-01-15"},
        {"星展銀行", three, 1, 41, 56, "0000001050000003", "the total and the count"},
        {"台灣銀行", none, 1, 27, 40, "00000000000000", "fourteen zeros"},
        {"泛亞銀行", unit("123", "0123-456789"), 1, 27, 40, "00000000000123", "the unit account's leading digits"},
        {"台灣銀行", none, 1, 57, 60, "   9", "three blanks and 9"},
        {"台灣銀行", none, 2, 60, 60, "9", "9 ends the detail"},
        {"泛亞銀行", none, 1, 57, 60, "    ", "no tail"},
        {"泛亞銀行", none, 2, 34, 60, "0A123456789                ", "0 before the ID, no memo"},
        {"星展銀行", memo("ABCDEFGHIJKLMNOP"), 2, 34, 60, "2A123456789ABCDEFGHIJKLMNOP", "2, the ID, a 16-byte memo"},
    });
}

TEST(BankMediaCases, WideDetailLayouts) {
    // 台銀網銀 fills its amounts with blanks on the left, twelve bytes apiece, where 華南銀行 uses zeros.
    // The long runs of blanks check that an empty remark or e-mail address keeps its width and
    // does not shift the fields behind it.
    check({
        {"台銀網銀", onePayee("0041234567890", 35000), 1, 17, 48, "1130115        35000       35000",
         "the date and a blank, the amount twice"},
        {"台銀網銀", onePayee("0041234567890", 1), 1, 134, 156, "0041234567890          ", "the account split"},
        {"台銀網銀", remark(""), 1, 158, 237, QByteArray(80, ' ').constData(), "no remark"},
        {"台銀網銀", onePayee("1", 1), 1, 248, 297, QByteArray(50, ' ').constData(), "no e-mail address"},
        {"華南銀行", onePayee("1", 35000), 1, 98, 110, "0000000035000", "no decimal places"},
        {"華南銀行", none, 1, 111, 150, "臺北市立晏衡國民中學                    ", "the unit name in 40 bytes"},
    });
    // Compares whole files: on the sample the two writers must give the same bytes.
    EXPECT_EQ(run("台南企銀", none), run("京城商銀", none));
}

TEST(BankMediaCases, DebitCreditControlLayouts) {
    // 30000 + 45000 gives the 75000 of the control records, written with two implied decimals as
    // 0000007500000, although 新竹企銀's credit records hold whole dollars. The debit control counts
    // one record and the credit control two. In the 20-byte example the date 1130115 is followed
    // by unit code 123 and the unit account joined together, of which 13 digits fit.
    const Change two = payees({payee("1", 30000), payee("2", 45000)});
    check({
        {"渣打商銀", two, 1, 1, 5, "00001", "the debit record"},
        {"渣打商銀", two, 3, 1, 5, "00003", "the second credit record"},
        {"渣打商銀", two, 4, 13, 43, "11111000000001DR0000007500000**", "the debit control record"},
        {"渣打商銀", two, 5, 13, 43, "11111000000002CR0000007500000**", "the credit control record"},
        {"新竹商銀", two, 1, 1, 5, "00001", "no debit record"},
        {"新竹商銀", two, 3, 13, 28, "11111000000002CR", "the count of the credit lines"},
        {"新竹企銀", two, 4, 17, 27, "000000001DR", "the debit control record"},
        {"新竹企銀", two, 5, 17, 40, "000000002CR0000007500000", "the credit control record"},
        {"新竹企銀", both(two, unit("123", "4567890123456")), 1, 6, 25, "11301151234567890123", "cut to 20 bytes"},
        {"新竹企銀", two, 2, 28, 38, "00000030000", "whole dollars in the credit record"},
        {"渣打商銀", both(two, memo("")), 2, 42, 43, "24", "an empty memo takes 24"},
        {"新竹商銀", both(two, memo("")), 1, 42, 43, "24", "an empty memo takes 24"},
    });
    // Two payees make one debit, two credit and two control records, five lines. 新竹商銀 writes no
    // debit side, which leaves two credits and one control.
    EXPECT_EQ(run("渣打商銀", payees({payee("1", 1), payee("2", 2)})).size(), 5);
    EXPECT_EQ(run("新竹商銀", payees({payee("1", 1), payee("2", 2)})).size(), 3);
    EXPECT_EQ(run("新竹企銀", payees({payee("1", 1), payee("2", 2)})).size(), 5);
}

TEST(BankMediaCases, TotalsHeaderLayouts) {
    // 台新銀行 splits its summary: the first three bytes are the code, and the text after it goes into
    // the details for code 901 but not for 123. In 901A一二三四五六 the code, A and five characters take
    // 14 bytes; the sixth would straddle the end at 15 and gives way to a blank. 台灣中小 appends one
    // zero to the amount in a detail, so 35000 becomes 00350000, not an amount in cents.
    check({
        {"大安銀行", onePayee("1", 35000), 2, 15, 28, "00000000035000", "no cents"},
        {"台灣中小", onePayee("1", 35000), 2, 13, 20, "00350000", "the dollars and a zero"},
        {"台灣中小", onePayee("1", 35000), 1, 25, 35, "00000035000", "the header in whole dollars"},
        {"台新銀行", memo("901NOTE-ABCDEFGHIJ"), 2, 42, 56, "901NOTE-ABCDEFG", "901 and the note's first 12 bytes"},
        {"台新銀行", memo("901NOTE"), 1, 27, 29, "901", "the code in the header"},
        {"台新銀行", memo("123NOTE"), 2, 42, 56, "123            ", "another summary leaves the remark blank"},
        {"台新銀行", memo("901A一二三四五六"), 2, 42, 56, "901A一二三四五 ", "a character split at byte 15 is left out"},
        {"台新銀行", memo(""), 1, 27, 29, "900", "an empty summary gives 900"},
        {"台新銀行", memo(""), 2, 42, 44, "900", "in every detail line too"},
        {"中華商銀", memo(""), 1, 23, 34, "011301151101", "01, the date, 1 and 101"},
        {"臺灣銀行", remark("ABCDEFGHIJKLMNOPQRS"), 1, 30, 45, "ABCDEFGHIJKLMNOP", "the remark cut to 16"},
        {"臺灣銀行", remark("ABCDEFGHIJKLMNOPQRS"), 2, 56, 71, "ABCDEFGHIJKLMNOP", "in the details too"},
        {"臺灣銀行", memo(""), 1, 9, 11, "Z04", "an empty summary gives Z04"},
        {"大安銀行", unit("123456789", "1"), 1, 1, 8, "12345678", "a unit code cut at its field"},
    });
    // Runs from byte 38 to the end of the line, so it also pins the length at 50 bytes.
    EXPECT_EQ(run("高雄銀行", none)[1].mid(37), QByteArray(13, ' '));
}

TEST(BankMediaCases, MirroredHeaderLayouts) {
    // The expected header can be read off this input: after the 8 come unit code 123, unit account
    // 045123456789 and B5, then 75000 with two decimals as 0000007500000, the date 140115 as
    // 20250115, code 050 and eight zeros.
    const Change example = both(both(date("140115"), unit("123", "045123456789")),
                                both(both(memo("B5"), code("050")),
                                     payees({payee("000012345678", 30000), payee("000087654321", 45000)})));
    // Headers and details use the same places for matching figures, so both are checked: bytes 35
    // to 41 of 新光銀行 hold the count of 3 in the header and 1 in a detail. 富邦銀行 puts the date before
    // the amount in the header and six zeros there in a detail.
    check({
        {"台中商銀", example, 1, 1, 50, "8123045123456789B500000075000002025011505000000000", "the worked header"},
        {"台中商銀", memo(""), 1, 17, 18, "B5", "an empty summary gives B5"},
        {"台中商銀", onePayee("0000123456789999", 1), 2, 5, 16, "000012345678", "the first 12 bytes of the account"},
        {"富邦銀行", onePayee("1", 35000), 1, 26, 45, "11301150000003500000", "the header date and total"},
        {"富邦銀行", onePayee("1", 35000), 2, 26, 44, "0000000000003500000", "six zeros and the amount"},
        {"新光銀行", none, 2, 35, 41, "0000001", "one item a detail"},
        {"新光銀行", none, 1, 35, 41, "0000003", "the count in the header"},
        {"台東企銀", onePayee("1", 35000), 2, 35, 43, "000035000", "no cents"},
    });
}

TEST(BankMediaCases, FarmersAssociationsOf150Bytes) {
    const Change two = payees({payee("1", 30000), payee("2", 45000)});
    // The same form again with differences between the associations: 霧峰農會 prints the remark and
    // fills its trailer with zeros, 溪湖農會 leaves the remark out, and 麥寮農會 has blanks in the
    // trailer. The trailer slice starts with the count 0000000002 and ends with 75000 and two
    // decimals.
    check({
        {"霧峰農會", remark("ABCDEFGHIJKLMNOP"), 2, 76, 89, "ABCDEFGHIJKLMN", "the remark cut to 14"},
        {"溪湖農會", remark("ABCDEFGHIJKLMNOP"), 2, 76, 89, "              ", "the remark ignored"},
        {"麥寮農會", none, 2, 100, 110, "*A123456789", "a star and the ID"},
        {"霧峰農會", onePayee("123-456", 1), 2, 34, 47, "00000000000123", "reading stops at the dash"},
        {"霧峰農會", two, -1, 30, 71, "000000000200000000000000000000000007500000", "count, zeros, total"},
        {"麥寮農會", two, -1, 72, 114, QByteArray(43, ' ').constData(), "blanks in place of zeros"},
        {"溪湖農會", memo(""), 2, 31, 33, "   ", "no summary, blanks"},
        {"霧峰農會", unit("123456789", "1"), 1, 10, 17, "12345678", "a unit code cut at eight"},
    });
}

TEST(BankMediaCases, ThreeRecordLayouts) {
    // 整批匯款 cuts the account after its seventh character and sets 10 between the parts: 0040123,
    // 10, 12345678901234. An account of seven characters leaves the second part blank. Its batch
    // code is the date, the unit code and 01, cut at ten bytes: unit code 12 leaves room for the
    // 01, 1234 does not. For 安泰銀行, SA, 0123456 and 789 would make twelve bytes, so the 9 is cut
    // off.
    check({
        {"整批匯款", onePayee("004012312345678901234", 1), 2, 26, 48, "00401231012345678901234", "the account split"},
        {"整批匯款", onePayee("0040123", 1), 2, 35, 48, "              ", "a short account"},
        {"整批匯款", remark(QString(60, u'X').toLatin1().constData()), 2, 131, 180,
         QByteArray(50, 'X').constData(), "a remark cut to 50"},
        {"整批匯款", unit("1234", ""), 1, 5, 14, "1301151234", "the batch code cut at 10"},
        {"整批匯款", unit("12", ""), 1, 5, 14, "1301151201", "a two-byte unit code fills it"},
        {"大里農會", onePayee("1234567890123", 1), 2, 27, 40, "1234567890123 ", "a blank at 40"},
        {"大里農會", memo(""), 2, 66, 67, "14", "an empty memo takes 14"},
        {"中國商銀", none, 1, 27, 120, (QByteArray("101") + QByteArray(91, ' ')).constData(), "29 bytes of data"},
        {"安泰銀行", none, -1, 20, 33, "00000000000003", "the count in 14 digits"},
        {"安泰銀行", both(code("0123456"), unit("789", "")), 1, 2, 12, "SA012345678", "code and unit code cut at 11"},
        {"土地銀行", memo(""), 2, 97, 166, (QByteArray("A") + QByteArray(69, ' ')).constData(), "A alone"},
    });
}

TEST(BankMediaCases, VerificationLayouts) {
    // The weight goes into both pairs of the check value: 12 and 01 with weight 0 become 90 and 79
    // with weight 78. Details are sorted by the account's text, so 10 comes before 9 and its
    // amount of 2 stands in the first detail.
    check({
        {"國泰世華", both(onePayee("123456789012", 1500), unit("1", "0")), 2, 127, 130, "1201", "pairs with weight 0"},
        {"國泰世華", both(onePayee("123456789012", 1500), unit("1", "78")), 2, 127, 130, "9079", "weight 78"},
        {"國泰世華", both(onePayee("000012345678", 45678), unit("1", "5")), 2, 127, 130, "6879", "weight 5"},
        {"國泰世華", both(onePayee("000012345678", 45678), unit("1", "0123-45")), 2, 127, 130, "8697",
         "0123-45 reads 123 and weighs 23"},
        {"國泰世華", memo("ABCDEFGHIJKLMNOP"), 2, 95, 114, "ABCDEFGHIJKL    9999", "a summary cut at 12"},
        {"國泰世華", none, 2, 31, 40, "099      2", "the first detail is line 2"},
        {"國泰世華", payees({payee("9", 1), payee("1", 2)}), 2, 41, 53, "0000000000200", "sorted by account"},
        {"國泰世華", payees({payee("9", 1), payee("10", 2)}), 2, 41, 53, "0000000000200", "by the text's bytes, not its number"},
        {"彰化銀行", memo(""), 1, 19, 21, "051", "an empty summary gives 051"},
        {"彰化銀行", memo(""), -1, 19, 21, "051", "in every record"},
    });
    QList<Payee> ten;
    for (int i = 0; i < 10; ++i) ten << payee(QString::number(i), 1);
    EXPECT_EQ(slice(run("國泰世華", payees(ten))[10], 31, 40), QStringLiteral("099     11"));
}

// The check values handed back: 台中商銀's and 彰化銀行's worked examples.
TEST(BankMediaCases, CheckValuesOfTheWorkedExamples) {
    QTemporaryDir dir;
    // Unlike lines(), writeQuietly() is given a folder of its own, with the closing slash that the
    // path needs. The same input serves the calls below: a new payee list replaces the payees and
    // totals, while the parameters stay until they are set again.
    Input in = sampleInput(dir.path() + u'/');
    in.params.date = QStringLiteral("140115");
    in.params.unitCode = QStringLiteral("123");
    in.params.unitAccount = QStringLiteral("045123456789");
    in.params.memo = QStringLiteral("B5");
    in.params.code = QStringLiteral("050");
    payees({payee("000012345678", 30000), payee("000087654321", 45000)})(in);
    EXPECT_EQ(media::writeQuietly(QStringLiteral("台中商銀"), in).checkValue, QStringLiteral("13790454"));

    // The value adds the date, the segment and amount of the payee with the largest amount, and
    // the segments of both. A segment is digits 7 to 12 of the account filled to 14: 789012 for
    // the first, 005556 for the second. So 140115 + 5556 + 45000 + 794568 = 985239.
    payees({payee("12345678901234", 30000), payee("555666", 45000)})(in);
    EXPECT_EQ(media::writeQuietly(QStringLiteral("彰化銀行"), in).checkValue, QStringLiteral("0000985239"));
    // Two persons sharing the largest amount: the first in the list gives P2.
    payees({payee("12345678901234", 45000), payee("555666", 45000)})(in);
    // The tie shows in the second term: 789012 from the first payee, where the second would give
    // 5556. The last term is again 789012 + 5556.
    EXPECT_EQ(media::writeQuietly(QStringLiteral("彰化銀行"), in).checkValue,
              QStringLiteral("%1").arg(140115 + 789012 + 45000 + 794568, 10, 10, QChar(u'0')));
    payees({payee("1", 45000)})(in);
    // This writer puts its check value into the detail lines and hands none back.
    EXPECT_TRUE(media::writeQuietly(QStringLiteral("國泰世華"), in).checkValue.isEmpty());
    // Segments come from the zero-filled account, whose reading stops at the dash: 0012-345678
    // gives 00000000000012 and the segment 0, not the digits with the dash taken out.
    in.params.date = QStringLiteral("130115");
    payees({payee("0012-345678", 35000), payee("0041234567", 45678), payee("98765432", 123456)})(in);
    // 98765432 has the largest amount, so its segment 987654 counts twice, once for itself and
    // once in the sum over the three accounts.
    EXPECT_EQ(media::writeQuietly(QStringLiteral("彰化銀行"), in).checkValue,
              QStringLiteral("%1").arg(130115 + 987654 + 123456 + (0 + 412345 + 987654), 10, 10, QChar(u'0')));
}

// An empty transfer detail: detail-only files are empty; headers and trailers carry 0 and 0.
TEST(BankMediaCases, AnEmptyDetailGivesZeroCountsAndTotals) {
    // Runs through the registered writers, so a newly added one is covered without a change here.
    for (const QString& key : media::keys()) {
        SCOPED_TRACE(key.toStdString());
        Input in = sampleInput(QStringLiteral("/tmp/"));
        in.payees.clear();
        // The totals are stored apart from the list and have to be cleared with it; otherwise
        // headers would still show the sample's count and sum.
        in.totals = {};
        const QList<QByteArray> lines = media::lines(key, in);
        const media::Writer* w = media::findWriter(key);
        ASSERT_NE(w, nullptr);
        // Without payees just the header and trailer records remain, which makes zero lines for a
        // writer that has neither.
        EXPECT_EQ(lines.size(), w->head.size() + w->tail.size());
    }
    Input in = sampleInput(QStringLiteral("/tmp/"));
    in.payees.clear();
    in.totals = {};
    // Count and total stay zero-filled at their full width; an empty list must not turn them into
    // blanks.
    EXPECT_EQ(slice(media::lines(QStringLiteral("土地銀行"), in).last(), 31, 56), QStringLiteral("00000000000000000000000000"));
    EXPECT_EQ(slice(media::lines(QStringLiteral("台灣銀行"), in).first(), 41, 56), QStringLiteral("0000000000000000"));
}

} // namespace lorq::test::bank
