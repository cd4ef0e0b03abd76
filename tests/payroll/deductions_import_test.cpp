// The import of a deduction item's amounts from a CSV file: what it replaces, how lines add
// up and match, what it reports and what it lists as unread.
#include "deductions_support.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"

namespace lorq::payroll::test {
namespace {

const QString kItem = QStringLiteral("互助金");

struct Case {
    const char* why;
    deductions::Mode mode;
    bool byId;
    QStringList lines; // after the heading
    QStringList expectedRows;
    const char* readMessage;
    QStringList unread; // the lines of 未讀.txt, without their CR LF
};

// Pads to a width in Big5 bytes.
QString pad(const QString& s, int width) { return s + QString(width - big5::width(s), u' '); }

class DeductionImport : public DeductionsTest {
protected:
    void run(const Case& c) {
        SCOPED_TRACE(c.why);
        dbf::Table::create(table("b3"), data::schema(u"b3").fields).close(); // each case starts afresh
        addRows({
            {"11403", "00002", kItem, 2, 77}, // replaced in per-month mode
            {"11402", "00002", kItem, 2, 66}, // another month: replaced only in standing mode
            {"", "00003", kItem, 2, 55},      // standing row: replaced only in standing mode
            {"11403", "00002", kItem, 1, 44}, // a payable row of the same name: never replaced
        });
        QByteArray bytes = big5::encodeOrThrow(QStringLiteral("姓名,金額,身分證"), QStringLiteral("csv"));
        for (const QString& l : c.lines) bytes += "\r\n" + big5::encodeOrThrow(l, QStringLiteral("csv"));
        const QString csv = root() + QStringLiteral("/扣款.csv");
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes + "\r\n");
        f.close();
        QFile::remove(root::file(QStringLiteral("未讀.txt")));

        const QString key = c.mode == deductions::Mode::PerMonth ? QStringLiteral("11403") : QString();
        AmountImportResult r;
        {
            dbf::Table b3 = dbf::Table::open(table("b3"), dbf::OpenMode::Exclusive);
            dbf::Table b1 = dbf::Table::open(table("b1"));
            r = deductions::importFile(csv, c.byId, b3, b1, c.mode, key, kItem);
        }
        EXPECT_EQ(rows(), c.expectedRows);
        EXPECT_EQ(importReadMessage(r), QString::fromUtf8(c.readMessage));
        // The work table keeps only the lines that were not read, at its column widths.
        const dbf::RowSet work = dbf::RowSet::load(root::table(QStringLiteral("sql/讀")));
        QStringList kept;
        for (int i = 0; i < work.size(); ++i) {
            QString line;
            for (const char* col : {"a", "b", "c"})
                if (work.fieldIndex(QString::fromUtf8(col)) >= 0)
                    line += pad(work.trimmed(i, QString::fromUtf8(col)), work.fields()[work.fieldIndex(QString::fromUtf8(col))].width);
            kept << line;
        }
        EXPECT_EQ(kept, c.unread);
        const QString unreadPath = root::file(QStringLiteral("未讀.txt"));
        if (c.unread.isEmpty()) {
            EXPECT_FALSE(QFile::exists(unreadPath));
            EXPECT_TRUE(r.unreadFile.isEmpty());
        } else {
            EXPECT_TRUE(importUnreadMessage(r).startsWith(QStringLiteral("共計未讀入 %1 筆  /  ").arg(c.unread.size())))
                << importUnreadMessage(r).toStdString();
            QByteArray expected;
            for (const QString& l : c.unread) expected += big5::encodeOrThrow(l, QStringLiteral("txt")) + "\r\n";
            EXPECT_EQ(lorq::test::readFile(unreadPath), expected);
            EXPECT_EQ(r.unreadFile, unreadPath);
        }
    }
};

TEST_F(DeductionImport, ReplacesAddsUpMatchesAndListsTheUnreadLines) {
    const Case cases[] = {
        {"a file of its heading alone: nothing read, the rows of the working key are gone",
         deductions::Mode::PerMonth, false, {},
         {"11402|00002|互助金|2|66", "|00003|互助金|2|55", "11403|00002|互助金|1|44"},
         "共計讀入 0 筆  /  0 人  資料", {}},
        {"two lines of one person add up; a negative amount is added like any other",
         deductions::Mode::PerMonth, false, {"李小華,300", "李小華,200", "陳一,-50"},
         {"11402|00002|互助金|2|66", "|00003|互助金|2|55", "11403|00002|互助金|1|44", "11403|00002|互助金|2|500",
          "11403|00003|互助金|2|-50"},
         "共計讀入 3 筆  /  2 人  資料", {}},
        {"namesakes each get the line's amount: two lines, two persons",
         deductions::Mode::PerMonth, false, {"王大明,120"},
         {"11402|00002|互助金|2|66", "|00003|互助金|2|55", "11403|00002|互助金|1|44", "11403|00001|互助金|2|120",
          "11403|00004|互助金|2|120"},
         "共計讀入 2 筆  /  2 人  資料", {}},
        {"a matched line of amount 0 is neither read nor unread; an unmatched one is unread whatever its amount; "
         "thousands separators group the digits; an amount that does not read is unread",
         deductions::Mode::PerMonth, false, {"陳一,0", "無此人,0", "李小華,\"1,234\"", "陳一,１２"},
         {"11402|00002|互助金|2|66", "|00003|互助金|2|55", "11403|00002|互助金|1|44", "11403|00002|互助金|2|1234"},
         "共計讀入 1 筆  /  1 人  資料", {pad("無此人", 20) + pad("0", 20), pad("陳一", 20) + pad("１２", 20)}},
        {"by ID: a matching ID is read whatever the name; lower case and empty IDs match nobody",
         deductions::Mode::PerMonth, true, {"別名,10,B234567890", "陳一,20,c123456789", "陳一,30,"},
         {"11402|00002|互助金|2|66", "|00003|互助金|2|55", "11403|00002|互助金|1|44", "11403|00002|互助金|2|10"},
         "共計讀入 1 筆  /  1 人  資料",
         {pad("陳一", 20) + pad("20", 20) + pad("c123456789", 10), pad("陳一", 20) + pad("30", 20) + pad("", 10)}},
        {"standing mode replaces the item's rows under every key and writes them with an empty key",
         deductions::Mode::Standing, false, {"李小華,40"},
         {"11403|00002|互助金|1|44", "|00002|互助金|2|40"},
         "共計讀入 1 筆  /  1 人  資料", {}},
        {"a name longer than 20 bytes is cut and then matches nobody",
         deductions::Mode::PerMonth, false, {"王大明王大明王大明王大明,5"},
         {"11402|00002|互助金|2|66", "|00003|互助金|2|55", "11403|00002|互助金|1|44"},
         "共計讀入 0 筆  /  0 人  資料", {pad("王大明王大明王大明王", 20) + pad("5", 20)}},
    };
    for (const Case& c : cases) run(c);
}

// An amount too wide for the amount field once a person's lines add up refuses the whole
// import before the item's rows are deleted: no deduction is lost.
TEST_F(DeductionImport, ASumTooWideForTheAmountFieldChangesNothing) {
    addRows({{"11403", "00002", kItem, 2, 77}});
    const QString csv = root() + QStringLiteral("/寬.csv");
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(big5::encodeOrThrow(QStringLiteral("姓名,金額\r\n陳一,5\r\n李小華,9000000\r\n李小華,1000000\r\n"), {}));
    f.close();
    dbf::Table b3 = dbf::Table::open(table("b3"), dbf::OpenMode::Exclusive);
    dbf::Table b1 = dbf::Table::open(table("b1"));
    EXPECT_THROW(deductions::importFile(csv, false, b3, b1, deductions::Mode::PerMonth, QStringLiteral("11403"), kItem),
                 Error);
    b3.close();
    EXPECT_EQ(rows(), QStringList({"11403|00002|互助金|2|77"}));
}

} // namespace
} // namespace lorq::payroll::test
