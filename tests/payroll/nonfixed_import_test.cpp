#include "payroll/amount_import.h"
#include "payroll/screens/import_report.h"
#include "platform/services/prompt.h"
#include <QDir>
#include "platform/core/big5.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "platform/core/error.h"
#include "support/fixture.h"
#include <QFile>
#include <QTemporaryDir>
#include <QHash>
#include <gtest/gtest.h>

using namespace lorq;
using namespace lorq::payroll;

namespace {

class AmountImport : public test::RootFixture {
protected:
    // Writes the CSV in Big5 (heading line first) and imports it against the staff below;
    // the rows are the amounts per staff number that the import adds up.
    AmountImportResult run(const QString& csv, AmountFileLayout layout = {}) {
        const QString path = file(QStringLiteral("in.csv"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(big5::encodeOrThrow(csv, QStringLiteral("in.csv")));
        f.close();
        order.clear();
        return importAmounts(path, layout, staff, [&] { order.append(QStringLiteral("replace")); },
                             [&](const QString& no, const AmountLine&, int64_t amount) {
                                 order.append(no);
                                 const bool fresh = !rows.contains(no);
                                 rows[no] += amount;
                                 return fresh;
                             });
    }
    QByteArray unreadBytes() const { return test::readFile(root::file(QStringLiteral("未讀.txt"))); }

    QList<StaffMatchKey> staff{
        {QStringLiteral("00001"), QStringLiteral("王小明"), QStringLiteral("A123456789")},
        {QStringLiteral("00002"), QStringLiteral("陳大同"), QStringLiteral("B223456789")},
        {QStringLiteral("00003"), QStringLiteral("陳大同"), QStringLiteral("C123456789")}, // a namesake
        {QStringLiteral("00004"), QStringLiteral("林一"), QString()},
    };
    QHash<QString, int64_t> rows;
    QStringList order;
};

TEST_F(AmountImport, LinesOfOnePersonAddUpAndNamesakesEachGetTheLine) {
    const AmountImportResult r = run(QStringLiteral("姓名,金額\n王小明,300\n王小明,200\n陳大同,1000\n"));
    EXPECT_EQ(r.lines, 4);
    EXPECT_EQ(r.persons, 3);
    EXPECT_EQ(rows.value(QStringLiteral("00001")), 500);
    EXPECT_EQ(rows.value(QStringLiteral("00002")), 1000);
    EXPECT_EQ(rows.value(QStringLiteral("00003")), 1000);
    EXPECT_EQ(order.value(0), QStringLiteral("replace")) << "the replaced rows go before any amount is written";
    EXPECT_EQ(importReadMessage(r), QStringLiteral("共計讀入 4 筆  /  3 人  資料"));
    EXPECT_TRUE(r.unread.isEmpty());
    EXPECT_TRUE(r.unreadFile.isEmpty());
    EXPECT_FALSE(QFile::exists(root::file(QStringLiteral("未讀.txt"))));
}

// An amount is read whole or not at all: a clerk's "12,000" is twelve thousand, and what
// does not read as an amount is listed as unread, never written as some other number.
TEST_F(AmountImport, AmountsReadWholeOrTheLineIsUnread) {
    struct Case {
        const char* why;
        const char* amount;
        int64_t read; // 0: the line is skipped
        bool unread;
    };
    const Case cases[] = {
        {"thousands separators group the digits", "\"12,000\"", 12000, false},
        {"a smaller grouped amount", "\"1,200\"", 1200, false},
        {"several groups", "\"1,234,567\"", 1234567, false},
        {"blanks around the number", "  250 ", 250, false},
        {"a negative amount is added like any other", "-300", -300, false},
        {"a fraction rounds half away", "12.5", 13, false},
        {"zero", "0", 0, false},
        {"an empty column", "", 0, false},
        {"a separator out of place", "\"12,00\"", 0, true},
        {"text after the digits", "700元", 0, true},
        {"no digits", "元", 0, true},
        {"full-width digits", "１２３４", 0, true},
        {"a currency sign", "$1234", 0, true},
        {"beyond the field N(7): it would wrap", "18446744073709552616", 0, true},
        {"eight digits do not fit N(7)", "12345678", 0, true},
    };
    for (const Case& c : cases) {
        rows.clear();
        const AmountImportResult r = run(QStringLiteral("姓名,金額\n王小明,%1\n").arg(QString::fromUtf8(c.amount)));
        EXPECT_EQ(r.lines, c.read ? 1 : 0) << c.why;
        EXPECT_EQ(rows.value(QStringLiteral("00001")), c.read) << c.why;
        EXPECT_EQ(r.unread.size(), c.unread ? 1 : 0) << c.why;
        if (c.unread) {
            EXPECT_EQ(importUnreadMessage(r), QStringLiteral("共計未讀入 1 筆  /  0 人  資料，將秀於文字檔畫面")) << c.why;
        }
    }
}

TEST_F(AmountImport, OddBytesOfAFileAreNeitherDroppedNorMisread) {
    const QString path = file(QStringLiteral("odd.csv"));
    auto importBytes = [&](const QByteArray& bytes) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        rows.clear();
        return importAmounts(path, {}, staff, {}, [&](const QString& no, const AmountLine&, int64_t amount) {
            rows[no] += amount;
            return true;
        });
    };
    const QByteArray name = big5::encodeOrThrow(QStringLiteral("王小明"), {});
    // Lines ended by a lone CR, as old spreadsheet programs write them.
    AmountImportResult r = importBytes("h,h\r" + name + ",10\r" + name + ",20\r");
    EXPECT_EQ(r.lines, 2);
    EXPECT_EQ(rows.value(QStringLiteral("00001")), 30);
    // A NUL inside the amount: unread.
    r = importBytes("h,h\r\n" + name + QByteArray(",1\0" "2\r\n", 6));
    EXPECT_EQ(r.lines, 0);
    EXPECT_EQ(r.unread.size(), 1);
    // 0x80 and 0xFF are no Big5 bytes: the file is refused, not read as something else.
    for (const char* odd : {"\x80", "\xff"})
        EXPECT_THROW(importBytes("h,h\r\n" + name + QByteArray(odd) + ",10\r\n"), Error) << int(odd[0]);
}

// Every line is checked before anything is deleted: a person whose sum does not fit the
// amount field refuses the whole import, and the rows it would replace stay.
TEST_F(AmountImport, ASumBeyondTheFieldRefusesTheImportBeforeAnythingIsDeleted) {
    const QString csv = QStringLiteral("姓名,金額\n林一,100\n王小明,9999999\n王小明,1\n");
    EXPECT_THROW(run(csv), Error);
    EXPECT_TRUE(order.isEmpty()) << "neither the replacement nor any amount ran";
}

TEST_F(AmountImport, UnreadLinesGoToAFixedWidthFile) {
    // A name of 11 Chinese characters is cut to 20 bytes and matches nobody; a line with an
    // empty name matches nobody; an unmatched line is unread whatever its amount.
    const QString longName = QStringLiteral("王小明王小明王小明王小");
    const AmountImportResult r =
        run(QStringLiteral("姓名,金額\n無此人,0\n%1,100\n,50\n王小明,10\n").arg(longName));
    EXPECT_EQ(r.lines, 1);
    ASSERT_EQ(r.unread.size(), 3);
    EXPECT_EQ(importReadMessage(r), QStringLiteral("共計讀入 1 筆  /  1 人  資料"));
    EXPECT_EQ(importUnreadMessage(r), QStringLiteral("共計未讀入 3 筆  /  1 人  資料，將秀於文字檔畫面"));

    QByteArray expected;
    auto line = [&](const QString& name, const QString& amount) {
        expected += big5::fit(big5::encodeOrThrow(name, {}), 20) + big5::fit(amount.toLatin1(), 20) + "\r\n";
    };
    line(QStringLiteral("無此人"), QStringLiteral("0"));
    line(longName.left(10), QStringLiteral("100"));
    line(QString(), QStringLiteral("50"));
    EXPECT_EQ(unreadBytes(), expected);
    EXPECT_EQ(r.unreadFile, root::file(QStringLiteral("未讀.txt")));

    // The work table holds every line read, the heading left out.
    dbf::Table work = dbf::Table::open(root::table(QStringLiteral("sql/讀")));
    ASSERT_EQ(work.rowCount(), 4);
    EXPECT_EQ(work.fieldCount(), 2);
    EXPECT_EQ(work.trimmed(1, u"a"), longName.left(10));
}

TEST_F(AmountImport, MatchingByIdTakesTheIdColumnAfterTheOthers) {
    // Deductions: name, amount, ID.
    AmountImportResult r = run(QStringLiteral("姓名,金額,身分證\n別人,100,A123456789\n王小明,100,a123456789\n王小明,100,\n"),
                               {false, true});
    EXPECT_EQ(rows.value(QStringLiteral("00001")), 100) << "the ID matches though the name differs";
    EXPECT_EQ(r.lines, 1);
    EXPECT_EQ(r.unread.size(), 2) << "a lower-case ID and an empty ID match nobody";
    EXPECT_EQ(unreadBytes().size(), 2 * (20 + 20 + 10 + 2));

    // Payables: name, amount, tax, ID; the tax column lies between.
    rows.clear();
    r = run(QStringLiteral("姓名,金額,稅,身分證\n,700,35,C123456789\n"), {true, true});
    EXPECT_EQ(rows.value(QStringLiteral("00003")), 700);
    EXPECT_TRUE(r.unread.isEmpty());
    dbf::Table work = dbf::Table::open(root::table(QStringLiteral("sql/讀")));
    ASSERT_EQ(work.fieldCount(), 4);
    EXPECT_EQ(work.trimmed(0, u"c"), QStringLiteral("35"));
    EXPECT_EQ(work.trimmed(0, u"d"), QStringLiteral("C123456789"));
}

TEST_F(AmountImport, HeadingOnlyReplacesAndReadsNothing) {
    const AmountImportResult r = run(QStringLiteral("姓名,金額\n"));
    EXPECT_EQ(order, QStringList{QStringLiteral("replace")});
    EXPECT_EQ(r.lines, 0);
    EXPECT_EQ(importReadMessage(r), QStringLiteral("共計讀入 0 筆  /  0 人  資料"));
    EXPECT_FALSE(QFile::exists(root::file(QStringLiteral("未讀.txt"))));
}

TEST_F(AmountImport, CountsOfMoreThanFourDigitsShowInFullOrAsAsterisks) {
    QString csv = QStringLiteral("姓名,金額\n");
    for (int i = 0; i < 10000; ++i) csv += QStringLiteral("王小明,1\n");
    const AmountImportResult r = run(csv);
    EXPECT_EQ(r.lines, 10000);
    EXPECT_EQ(rows.value(QStringLiteral("00001")), 10000);
    EXPECT_EQ(importReadMessage(r, CountForm::Plain), QStringLiteral("共計讀入 10000 筆  /  1 人  資料"))
        << "the payable import writes each count without blanks";
    EXPECT_EQ(importReadMessage(r), QStringLiteral("共計讀入 **** 筆  /  1 人  資料"))
        << "the deductions import writes four places at most";
}

} // namespace

// What the screens tell after an import: the counts, the unread count, and where the file
// of unread lines is when no text editor can be started.
namespace {

TEST(AmountImportReport, WithoutATextEditorTheMessageSaysWhereTheUnreadLinesAre) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("未讀.txt"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x\r\n");
    f.close();
    AmountImportResult r;
    r.lines = 2;
    r.persons = 1;
    r.unread.append({QStringLiteral("無此人"), QStringLiteral("10"), QString(), QString()});
    r.unreadFile = file;
    const QByteArray path = qgetenv("PATH"), editor = qgetenv("LORQ_TEXT_EDITOR");
    qputenv("PATH", "");
    qputenv("LORQ_TEXT_EDITOR", "no-such-editor");
    prompt::Script script;
    reportAmountImport(r);
    qputenv("PATH", path);
    if (editor.isNull()) qunsetenv("LORQ_TEXT_EDITOR");
    else qputenv("LORQ_TEXT_EDITOR", editor);
    ASSERT_EQ(script.asked.size(), 3);
    EXPECT_EQ(script.asked[0].text, QStringLiteral("共計讀入 2 筆  /  1 人  資料"));
    EXPECT_EQ(script.asked[0].title, QStringLiteral("薪資管理系統"));
    EXPECT_EQ(script.asked[1].text, QStringLiteral("共計未讀入 1 筆  /  1 人  資料，將秀於文字檔畫面"));
    EXPECT_TRUE(script.asked[2].text.contains(QDir::toNativeSeparators(file))) << script.asked[2].text.toStdString();
}

} // namespace
