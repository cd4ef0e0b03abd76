#include "payroll/amount_import.h"
#include "platform/core/big5.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "platform/services/launcher.h"
#include "platform/services/prompt.h"
#include "support/fixture.h"
#include <QFile>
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
    prompt::Script script;
    launcher::Recorder launches;
};

TEST_F(AmountImport, LinesOfOnePersonAddUpAndNamesakesEachGetTheLine) {
    const AmountImportResult r = run(QStringLiteral("姓名,金額\n王小明,300\n王小明,200\n陳大同,1000\n"));
    EXPECT_EQ(r.lines, 4);
    EXPECT_EQ(r.persons, 3);
    EXPECT_EQ(rows.value(QStringLiteral("00001")), 500);
    EXPECT_EQ(rows.value(QStringLiteral("00002")), 1000);
    EXPECT_EQ(rows.value(QStringLiteral("00003")), 1000);
    EXPECT_EQ(order.value(0), QStringLiteral("replace")) << "the replaced rows go before any amount is written";
    ASSERT_EQ(script.asked.size(), 1) << "nothing unread: one message";
    EXPECT_EQ(script.asked[0].text, QStringLiteral("共計讀入 4 筆  /  3 人  資料"));
    EXPECT_EQ(script.asked[0].title, QStringLiteral("薪資管理系統"));
    EXPECT_EQ(script.asked[0].icon, prompt::Icon::Information);
    EXPECT_TRUE(launches.launches.isEmpty());
    EXPECT_FALSE(QFile::exists(root::file(QStringLiteral("未讀.txt"))));
}

TEST_F(AmountImport, AmountsAreReadFromTheirLeadingCharacters) {
    struct Case {
        const char* why;
        const char* amount;
        int64_t read; // 0: the line is skipped
    };
    const Case cases[] = {
        {"a thousands separator ends the number", "\"1,234\"", 1},
        {"blanks before the number", "  250", 250},
        {"a negative amount is added like any other", "-300", -300},
        {"text after the digits is ignored", "700元", 700},
        {"no digits reads 0", "元", 0},
        {"zero", "0", 0},
        {"an empty column", "", 0},
        {"a fraction rounds half away", "12.5", 13},
    };
    for (const Case& c : cases) {
        rows.clear();
        const AmountImportResult r =
            run(QStringLiteral("姓名,金額\n王小明,%1\n").arg(QString::fromUtf8(c.amount)));
        EXPECT_EQ(r.lines, c.read ? 1 : 0) << c.why;
        EXPECT_EQ(rows.value(QStringLiteral("00001")), c.read) << c.why;
        EXPECT_TRUE(r.unread.isEmpty()) << c.why << ": a matched line with amount 0 is not unread";
    }
}

TEST_F(AmountImport, UnreadLinesGoToAFixedWidthFileOpenedInTheTextEditor) {
    // A name of 11 Chinese characters is cut to 20 bytes and matches nobody; a line with an
    // empty name matches nobody; an unmatched line is unread whatever its amount.
    const QString longName = QStringLiteral("王小明王小明王小明王小");
    const AmountImportResult r =
        run(QStringLiteral("姓名,金額\n無此人,0\n%1,100\n,50\n王小明,10\n").arg(longName));
    EXPECT_EQ(r.lines, 1);
    ASSERT_EQ(r.unread.size(), 3);
    ASSERT_EQ(script.asked.size(), 2);
    EXPECT_EQ(script.asked[0].text, QStringLiteral("共計讀入 1 筆  /  1 人  資料"));
    EXPECT_EQ(script.asked[1].text, QStringLiteral("共計未讀入 3 筆  /  1 人  資料，將秀於文字檔畫面"));
    EXPECT_EQ(script.asked[1].title, QStringLiteral("薪資管理系統"));

    QByteArray expected;
    auto line = [&](const QString& name, const QString& amount) {
        expected += big5::fit(big5::encodeOrThrow(name, {}), 20) + big5::fit(amount.toLatin1(), 20) + "\r\n";
    };
    line(QStringLiteral("無此人"), QStringLiteral("0"));
    line(longName.left(10), QStringLiteral("100"));
    line(QString(), QStringLiteral("50"));
    EXPECT_EQ(unreadBytes(), expected);
    ASSERT_EQ(launches.launches.size(), 1);
    EXPECT_EQ(launches.launches[0].arguments.value(0), r.unreadFile);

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
    EXPECT_EQ(script.lastText(), QStringLiteral("共計讀入 0 筆  /  0 人  資料"));
    EXPECT_FALSE(QFile::exists(root::file(QStringLiteral("未讀.txt"))));
}

TEST_F(AmountImport, CountsOfMoreThanFourDigitsShowAsAsterisks) {
    QString csv = QStringLiteral("姓名,金額\n");
    for (int i = 0; i < 10000; ++i) csv += QStringLiteral("王小明,1\n");
    const AmountImportResult r = run(csv);
    EXPECT_EQ(r.lines, 10000);
    EXPECT_EQ(rows.value(QStringLiteral("00001")), 10000);
    EXPECT_EQ(script.lastText(), QStringLiteral("共計讀入 **** 筆  /  1 人  資料"));
}

} // namespace
