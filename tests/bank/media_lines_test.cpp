// Whole lines of one writer of each layout family, written out field by field from the
// institutions' layouts for one payee, so that every byte of a line is pinned here and not
// only by the golden files the writers made themselves.
#include "bank/media_support.h"
#include "platform/core/big5.h"
#include <QTemporaryDir>

namespace lorq::test::bank {
namespace media = lorq::bank::media;

namespace {

// Padding is counted in bytes of the finished line, not in characters. 王小明 takes six bytes in
// Big5, so sp(14) after it fills a field of 20.
QString sp(int n) { return QString(n, u' '); }
QString zero(int n) { return QString(n, u'0'); }

// One line from its fields, in Big5.
QByteArray line(const QStringList& fields) { return *lorq::big5::encode(fields.join(QString())); }

// One payee of 35,000 into the account 1234567, with short unit values whose padding shows.
Input onePayeeRun() {
    // The values are shorter than most of their fields, so a wrong side or a wrong fill character
    // shows at once: the account 1234567 appears as 00000001234567 in one layout and with trailing
    // spaces in another.
    Input in;
    in.params.code = QStringLiteral("050");
    // One date, several forms in the expected lines: 130115 as given, 1130115 and 01130115 with
    // the full year 113 of the Republic, and 20240115, since 113 + 1911 is 2024.
    in.params.date = QStringLiteral("130115");
    in.params.fileName = QStringLiteral("/tmp/SALARY");
    in.params.memo = QStringLiteral("AB");
    in.params.unitAccount = QStringLiteral("4567");
    in.params.unitCode = QStringLiteral("321");
    in.params.businessNo = QStringLiteral("12345678");
    in.params.folder = QStringLiteral("/tmp/");
    in.params.remark = QStringLiteral("RM");
    in.payees = {{QStringLiteral("00001"), QStringLiteral("王小明"), QStringLiteral("A123456789"), QStringLiteral("1234567"),
                  QStringLiteral("w@x.tw"), 35000}};
    // Count and sum are given by hand and not computed from the payees, so they must be changed
    // together with the list above.
    in.totals = {1, 35000};
    in.unitName = QStringLiteral("晏衡國中");
    // A fixed day keeps the result independent of the clock. It shows in 台灣銀行's first line as
    // 130110, ahead of the transfer date.
    in.today = QDate(2024, 1, 10);
    return in;
}

// The expected lines are kept as separate fields, so each width can be compared with the layout;
// joining them gives the whole line without its CR LF.
struct Case {
    const char* key;
    QList<QStringList> lines;
};

} // namespace

TEST(BankMediaLines, OnePayeeGivesTheLinesOfEachLayout) {
    // Amounts follow two conventions. Where the layout counts cents, 35000 becomes 0000003500000,
    // the last two digits being the cents; 台灣銀行 and 兆豐商銀 take whole dollars, as in 000000035000.
    // Mixing them up would be wrong by a factor of 100, so check this first when adding a layout.
    const QList<Case> cases = {
        {"三峽農會",
         {{"00000001234567", "1", "AB ", "0000003500000", "050 ", "20240115", "20240115", sp(13), sp(6), "0"}}},
        {"合作金庫", {{"01", "0000001234567", "0000003500000", "AB" + sp(46), "050 "}}},
        // Account pair: 9·0+2·0+5·0+4·1+3·4+6·5 = 46 leaves 2, s1 9; 2·0+7·0+5·2+6·3+9·6 = 82
        // leaves 5, s2 6; 96 + the weight 67 of 4567 gives 63. Amount pair 11 + 67 = 78.
        {"世華銀行",
         {{"321", "0001", "000001234567", "130115", "0000003500000", "C", sp(16), "63", "78", "檢查" + sp(6),
           "A123456789", " "}}},
        {"郵政儲金",
         {{"033", "050" + sp(4), sp(6), "4567" + sp(4), "1130115", "1234567" + sp(7), "A123456789", "00035000", "00",
           "AB ", sp(12)}}},
        {"亞太銀行",
         {{"00001", "321  ", "130115", "1234-56-7" + sp(6), "0711", "00000035000.00", sp(24), "050" + sp(4)},
          {sp(5), "00001", "999999", sp(19), "00000035000.00", sp(31)}}},
        {"台灣銀行",
         {{"130110", "130115", "050", "12345678", "321", zero(14), "000000035000", "0001", "   9"},
          {sp(3), "00000001234567", "000000035000", sp(4), sp(1), sp(10), sp(15), "9"}}},
        {"兆豐商銀", {{"1234567" + sp(13), "王小明" + sp(14), "     35000"}}},
        {"台銀網銀",
         {{sp(16), "1130115 ", "       35000", "       35000", sp(5), "王小明" + sp(74), "1234567", sp(16), sp(1),
           "RM" + sp(78), "A123456789", "w@x.tw" + sp(44), sp(125)}}},
        {"渣打商銀",
         {{"00001", "1130115", "4567" + sp(10), "DR", "0000003500000", "AB", "12345678  "},
          {"00002", "1130115", "00000001234567", "CR", "0000003500000", "AB", "A123456789"},
          {"11111", "1111111", "11111000000001", "DR", "0000003500000", "**", sp(10)},
          {"11111", "1111111", "11111000000001", "CR", "0000003500000", "**", sp(10)}}},
        {"臺灣銀行",
         {{"1", "321" + sp(4), "AB ", "12345678  ", "1130115", "1", "RM" + sp(14), sp(10), "00", zero(6), zero(13),
           "000001", "0000003500000", zero(6), zero(13), zero(6), zero(13), "9", sp(66)},
          {"2", "000001", sp(4), "1234567" + sp(9), "1", "0000003500000", "1130115", sp(7), "RM" + sp(14), sp(10),
           "A123456789", sp(109)}}},
        {"新光銀行",
         {{"050321 ", "01", "0", "AB", "D", "01130115", "4567" + sp(9), "0000001", "000000003500000", zero(13), sp(16),
           sp(10)},
          {"050321 ", "01", "1", "AB", "C", "01130115", "0000001234567", "0000001", "000000003500000", "4567" + sp(9),
           sp(16), "A123456789"}}},
        {"霧峰農會",
         {{"1", "4567    ", "321     ", "050  ", "1130115", "1", "00", sp(118)},
          {"2", "4567    ", "321     ", "050  ", "1130115", "2", "AB ", "00000001234567", "00000003500000", zero(12),
           "99", "RM" + sp(12), sp(10), " ", sp(10), sp(40)},
          {"3", "4567    ", "321     ", "050  ", "1130115", "0000000001", zero(16), "0000000003500000", zero(43),
           sp(36)}}},
        {"土地銀行",
         {{"1", "321     ", "050     ", "20000", "01130115", "1", sp(169)},
          {"2", "321     ", "050     ", "20000", "01130115", "00000000000001234567", "00000003500000", "12345678",
           "9999" + sp(20), "AAB" + sp(67), "A123456789", sp(24)},
          {"3", "321     ", "050     ", "20000", "01130115", "0000000003500000", "0000000001", zero(16), zero(10),
           sp(118)}}},
        {"彰化銀行",
         {{"1", "321", "F", "050 ", "20240115", "2", "AB ", "CUST ", "1", "12345678  ", "4567" + sp(10), sp(79)},
          {"2", "321", "F", "050 ", "20240115", "2", "AB ", sp(5), "00000001234567", "00000003500000", "99", sp(20),
           "A123456789", sp(20), "Y", sp(23)},
          {"3", "321", "F", "050 ", "20240115", "2", "AB ", sp(5), "0000000003500000", "0000000001", sp(78)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The lines are built in memory, so the /tmp paths of the input are not written to by this
        // test.
        const QList<QByteArray> got = media::lines(QString::fromUtf8(c.key), onePayeeRun());
        // The loop below indexes the expected lines by the number received, so a different count
        // has to stop the test before it reads past the end.
        ASSERT_EQ(got.size(), c.lines.size());
        for (int i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i + 1);
            // The decoded comparison comes first because its failure shows readable text; the
            // comparison after it is the one that holds the exact bytes.
            EXPECT_EQ(lorq::big5::decode(got[i]), lorq::big5::decode(line(c.lines[i])));
            EXPECT_EQ(got[i], line(c.lines[i]));
        }
    }
}

// 彰化銀行's check value for the payee above: 130115 + 12345 (digits 7-12 of 00000001234567) +
// 35000 + 12345.
TEST(BankMediaLines, TheCheckValueOfOnePayee) {
    QTemporaryDir dir;
    Input in = onePayeeRun();
    // Unlike the test above, this one really writes a file, so the fixed /tmp path is replaced by
    // one in a folder that is removed afterwards.
    in.params.fileName = dir.filePath(QStringLiteral("SALARY"));
    // The parts add up to 189805, which is handed back as ten digits with leading zeros. The value
    // comes from the result of the run, not from the lines of the file.
    EXPECT_EQ(media::writeQuietly(QStringLiteral("彰化銀行"), in).checkValue, QStringLiteral("0000189805"));
}

} // namespace lorq::test::bank
