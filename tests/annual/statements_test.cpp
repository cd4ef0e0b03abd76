/*
 * Checks the yearly income statements, from the ledger rows to the fixed-width file for the tax
 * authority. The fixture writes units, staff, payments in d2 and pension contributions in b4, c6
 * and c9; statementList joins them into an ordered, numbered list, and writeMediaFile writes a
 * Big5 file with a UTF-8 copy. The tests compare whole files with golden ones, read single fields
 * by byte position, and check that refused input leaves the folder empty. The production date is
 * passed in, which keeps the bytes the same on any day.
 */
#include "annual/statements.h"
#include "annual_support.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include <gtest/gtest.h>

using namespace lorq;
using namespace lorq::annual;
using dbf::RowSet;

namespace {

class Statements : public test::AnnualFixture {
protected:
    void SetUp() override {
        AnnualFixture::SetUp();
        unit({{"校名", t("市立示範國民中學")}, {"統一編號", t("12345678")}, {"地址", t("臺北市信義區松仁路1號")},
              {"負責人", t("林校長")}, {"職稱", t("校長")}, {"總分處", t("A03")}, {"媒體", t("A")}});
        // inx gives the unit order: 教務處 comes before 總務處, so 00002 is listed ahead of 00001 within
        // the same pay class.
        put("a7", {{"單位", t("教務處")}, {"inx", t("002")}});
        put("a7", {{"單位", t("總務處")}, {"inx", t("003")}});
        // A name with a user-defined character, an address with a full-width mark and letters.
        staff("00001", "王\xee\x80\x80明", "總務處",
              {{"身分證", t("a123456789")}, {"證號別", t("0")}, {"郵號", t("110")}, {"縣市", t("臺北市")},
               {"鄉鎮", t("信義區")}, {"地址", t("松仁路 3-1號5f[甲棟]")}, {"支薪", t("1")}});
        staff("00002", "李大華", "教務處",
              {{"身分證", t("B223456789")}, {"證號別", t("0")}, {"業別", t("91")}, {"郵號", t("300")},
               {"縣市", t("新竹市")}, {"鄉鎮", t("東區")}, {"地址", t("光復路100號")}, {"支薪", t("1")}});
        staff("00003", "陳無單位", "人事室", {{"身分證", t("C123456789")}}); // unit missing from a7
        staff("00004", "張小芳", "", {{"身分證", t("D223456789")}, {"支薪", t("2")}}); // no unit: kept
        // Adds one payment row of year 113: amount paid in 得, tax withheld in 稅. Seven are added,
        // and five become statements: 00003 drops out for its unit and the row with format 92 for
        // its zero payment.
        const auto rec = [&](const char* no, const char* format, long long paid, long long tax) {
            put("d2", {{"年", t("113")}, {"no", t(no)}, {"格式", t(format)}, {"得", n(paid)}, {"稅", n(tax)}});
        };
        rec("00001", "50", 600000, 12000);
        rec("00001", "9A", 20000, 2000);
        rec("00002", "50", 480000, 0);
        rec("00002", "9B", 1000, 0);
        rec("00003", "50", 400000, 0);
        rec("00004", "50", 1001, 0);
        rec("00004", "92", 0, 0); // no payment: no statement
        put("d2", {{"年", t("112")}, {"no", t("00001")}, {"格式", t("50")}, {"得", n(5)}});
        // Self contributions: the fixed pay, an award's pension difference and back pay.
        put("b4", {{"年月", t("11301")}, {"no", t("00001")}, {"自提勞退", n(1200)}, {"退自", n(2400)}});
        put("b4", {{"年月", t("11302")}, {"no", t("00001")}, {"退自", n(2400)}});
        put("c6", {{"年月", t("11308")}, {"no", t("00001")}, {"前_撫自", n(2400)}, {"後_撫自", n(2500)}, {"月_退", d("1.5")}});
        put("c9", {{"no", t("00001")}, {"年月", t("11302")}, {"退自", n(30)}});
        // January's two amounts cancel within one row, while February and March cancel across
        // rows. The list shows 0 either way, but the media file has to tell a part that nets to 0
        // from no part at all.
        put("b4", {{"年月", t("11301")}, {"no", t("00002")}, {"自提勞退", n(100)}, {"退自", n(-100)}}); // no part
        put("b4", {{"年月", t("11302")}, {"no", t("00002")}, {"退自", n(100)}});  // a part that nets to 0
        put("b4", {{"年月", t("11303")}, {"no", t("00002")}, {"退自", n(-100)}});
        put("c9", {{"no", t("00004")}, {"年月", t("11301")}, {"退自", n(70)}}); // a c9 part without a b4 part
    }
    static QString golden(const char* name) {
        return test::sourceDir() + QStringLiteral("/tests/annual/golden/") + QString::fromUtf8(name);
    }
    QTemporaryDir dir;
};

// Format is the first sort key and serials run on across formats, so a person with two formats
// gets two distant numbers. The contribution belongs to format 50 alone: 00001 shows 6180 there
// and 0 on 9A. 00004 comes last within format 50 because its pay class is 2.
TEST_F(Statements, ListOrdersByFormatPayClassUnitAndNameWithSerialsAndContributions) {
    const RowSet list = statementList(QStringLiteral("113"));
    QStringList got;
    for (int i = 0; i < list.size(); ++i)
        got << QStringLiteral("%1 %2 %3 %4 [%5] %6")
                   .arg(list.trimmed(i, u"號"), list.trimmed(i, u"no"), list.trimmed(i, u"格式"),
                        list.number(i, u"自").normalized().toString(), list.trimmed(i, u"業別"), list.trimmed(i, u"戶籍"));
    EXPECT_EQ(got, (QStringList{
                       "0000001 00002 50 0 [] 300  新竹市東區光復路100號",
                       "0000002 00001 50 6180 [] 110  臺北市信義區松仁路 3-1號5f[甲棟]",
                       "0000003 00004 50 70 [] ",
                       "0000004 00001 9A 0 [] 110  臺北市信義區松仁路 3-1號5f[甲棟]",
                       "0000005 00002 9B 0 [91] 300  新竹市東區光復路100號",
                   }))
        << "pay class, then unit order; the business code shows on other formats only";
    // Title and name are joined by a full-width space, U+3000.
    EXPECT_EQ(list.trimmed(0, u"負責"), QStringLiteral("校長\u3000林校長"));
    EXPECT_EQ(list.trimmed(0, u"統一編號"), QStringLiteral("12345678"));
}

TEST_F(Statements, MediaFileMatchesTheGoldenRecords) {
    // The file is named after the unit's business number, with the year as its extension.
    const MediaFile m = writeMediaFile(QStringLiteral("113"), dir.path(), false, QDate(2025, 1, 9));
    EXPECT_EQ(m.records, 5);
    EXPECT_EQ(QFileInfo(m.big5Path).fileName(), QStringLiteral("12345678.113"));
    const QByteArray big5 = test::readFile(m.big5Path);
    // Fatal, because the position checks below would only repeat a mismatch in the golden bytes.
    ASSERT_EQ(big5, test::readFile(golden("12345678.113"))) << big5.toStdString();
    EXPECT_EQ(test::readFile(m.utf8Path), test::readFile(golden("12345678.113.u8")));
    // Every record is 352 bytes with its separators where the format has them.
    for (const QByteArray& rec : big5.split('\n')) {
        // The text after the last line feed is an empty piece, not a record.
        if (rec.isEmpty()) continue;
        ASSERT_EQ(rec.size(), 353) << "352 bytes and the CR";
        // Positions count from 1, as in a record layout, hence the minus one.
        for (int at : {4, 13, 22, 24, 27, 38, 40, 51, 62, 73, 78, 80, 88, 90, 92, 96, 147, 248, 259, 270, 281, 292, 303,
                       304, 306, 308, 310, 313, 316, 317, 322})
            EXPECT_EQ(rec[at - 1], '|') << at;
    }
    // The message separates its lines with bare carriage returns, names the .U8 copy and ends in
    // character 7, the bell.
    EXPECT_EQ(m.message, QStringLiteral("         「所得稅媒體磁片」製作完畢\r") + QString(54, u'-') +
                             QStringLiteral("\r    媒體檔案名稱：") + QDir::toNativeSeparators(m.big5Path) +
                             QStringLiteral(".U8\r") + QString(54, u'-') +
                             QStringLiteral("\r  請進入「財政部所得稅申報軟體」審核\r") + QString(54, u'-') + QChar(7));
    // Writing the file also leaves its data behind in sql/資料, one row per record.
    const RowSet data = RowSet::load(root::table(QStringLiteral("sql/資料")));
    EXPECT_EQ(data.fields().size(), 61);
    EXPECT_EQ(data.size(), 5);
}

// An empty folder argument means the data root. The message then drops the path, while big5Path
// still leads to the real place.
TEST_F(Statements, WithoutAFolderTheFilesGoToTheRootAndTheMessageShowsTheNameAlone) {
    const MediaFile m = writeMediaFile(QStringLiteral("113"), QString(), false, QDate(2025, 1, 9));
    EXPECT_EQ(QFileInfo(m.big5Path).absoluteFilePath(), QDir(root::path()).absoluteFilePath(QStringLiteral("12345678.113")));
    EXPECT_TRUE(QFileInfo::exists(m.utf8Path));
    EXPECT_TRUE(m.message.contains(QStringLiteral("\r    媒體檔案名稱：12345678.113.U8\r"))) << m.message.toStdString();
}

// Fields read by byte position, as the tax authority's program reads them.
TEST_F(Statements, BusinessCodeAndContributionFieldsByFormat) {
    // A third payment for 00002, so one person covers formats 50, 90 and 9B with the same stored
    // business code, 91.
    put("d2", {{"年", t("113")}, {"no", t("00002")}, {"格式", t("90")}, {"得", n(3000)}, {"稅", n(0)}});
    // A half-dollar of pension difference rounds away from zero: 0 + 2.5 gives 3.
    put("c6", {{"年月", t("11307")}, {"no", t("00002")}, {"前_撫自", n(0)}, {"後_撫自", n(2)}, {"月_退", d("1.25")}});
    const MediaFile m = writeMediaFile(QStringLiteral("113"), dir.path(), false, QDate(2025, 12, 31));
    QHash<QByteArray, QByteArray> got; // ID and format -> fields 11 and 20 and the date
    for (const QByteArray& rec : test::readFile(m.big5Path).split('\n'))
        if (!rec.isEmpty()) got.insert(rec.mid(27, 10) + rec.mid(24, 2), rec.mid(73, 4) + '|' + rec.mid(259, 10) + '|' + rec.mid(317, 4));
    const struct {
        const char* key;
        const char* fields;
    } cases[] = {
        {"B22345678950", "91  |0000000003|1231"}, // the stored code; the parts that exist
        {"B22345678990", "D   |          |1231"}, // format 90 always D; no contribution outside 50
        {"B2234567899B", "98  |          |1231"}, // format 9B always 98
        {"A1234567899A", "    |          |1231"}, // an empty code stays empty
        {"D22345678950", "    |          |1231"}, // a back-pay part without a fixed-pay part
    };
    for (const auto& c : cases) EXPECT_EQ(got.value(c.key), QByteArray(c.fields)) << c.key;
}

// The limit is exclusive: the 9B payment of exactly 1000 goes, the one of 1001 stays, and the
// serials still run from 1 without a gap.
TEST_F(Statements, OverAThousandLeavesOutSmallStatementsAndNumbersAfresh) {
    const MediaFile m = writeMediaFile(QStringLiteral("113"), dir.path(), true, QDate(2025, 1, 9));
    const QList<QByteArray> recs = test::readFile(m.big5Path).split('\n');
    ASSERT_EQ(m.records, 4) << "1,000 is left out, 1,001 is written";
    for (int i = 0; i < 4; ++i) EXPECT_EQ(recs[i].mid(4, 8), QByteArray("0000000") + char('1' + i));
}

// No payment rows exist for 111. The Big5 file is still created, with no bytes, and the copy holds
// just the byte order mark and a line feed.
TEST_F(Statements, EmptyYearGivesAnEmptyFileAndACopyWithTheMarkAndALineEnd) {
    const MediaFile m = writeMediaFile(QStringLiteral("111"), dir.path(), false, QDate(2025, 1, 9));
    EXPECT_EQ(m.records, 0);
    EXPECT_EQ(test::readFile(m.big5Path), QByteArray());
    EXPECT_EQ(test::readFile(m.utf8Path), QByteArray("\xEF\xBB\xBF\n"));
    EXPECT_EQ(QFileInfo(m.big5Path).fileName(), QStringLiteral("12345678.111"));
}

TEST_F(Statements, RefusalsNameTheCauseAndWriteNothing) {
    struct Case {
        const char* why;
        // Each case spoils one value that the others leave valid. Row 0 of d2 is the format 50
        // payment of 00001: 600000 paid, 12000 withheld, so a tax of 700000 exceeds it.
        std::function<void()> setUp;
        const char* says;
    } cases[] = {
        {"a business number with a letter", [&] { unit({{"統一編號", t("1234567X")}}); }, "統一編號"},
        {"a short business number", [&] { unit({{"統一編號", t("1234567")}}); }, "統一編號"},
        {"a negative tax", [&] { table("d2").setNumber(0, u"稅", Decimal(-1)); }, "王"},
        {"a tax above the payment", [&] { table("d2").setNumber(0, u"稅", Decimal(700000)); }, "給付淨額"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A new folder for each case, so that a file left by one can't fail the next.
        QTemporaryDir out;
        c.setUp();
        try {
            writeMediaFile(QStringLiteral("113"), out.path(), false, QDate(2025, 1, 9));
            ADD_FAILURE() << "not refused";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << e.message().toStdString();
        }
        // Empty even after a refusal caused by a single payment row: no partial file may remain.
        EXPECT_TRUE(QDir(out.path()).isEmpty());
        // Restore the fixture.
        unit({{"統一編號", t("12345678")}});
        // All values are put back whichever case ran; otherwise the next case could be refused for
        // the previous cause.
        table("d2").setNumber(0, u"稅", Decimal(12000));
        table("d2").setNumber(0, u"得", Decimal(600000));
    }
}

TEST(FullWidth, HalfWidthBecomesFullWidthUpperCaseAndStaysInBig5) {
    EXPECT_EQ(fullWidth(u"3-1號 5f"), QStringLiteral("３－１號\u3000５Ｆ"));
    // These marks don't get the form at the fixed offset that letters and digits have: the
    // straight double quote, for one, becomes ” and not U+FF02.
    const QString marks = fullWidth(u"\"'[]^`~\\");
    EXPECT_EQ(marks, QStringLiteral("”’〔〕︿‵～＼"));
    EXPECT_TRUE(big5::encode(marks).has_value());
    QString all;
    // From the exclamation mark to the tilde, 0x21 to 0x7E. The space is covered above.
    for (char16_t c = 0x21; c < 0x7F; ++c) all += QChar(c);
    EXPECT_TRUE(big5::encode(fullWidth(all)).has_value()) << "every printable ASCII character has a Big5 form";
}

} // namespace
