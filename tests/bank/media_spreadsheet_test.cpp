// 兆豐商銀's list twice: the Excel 5.0 workbook beside the text file, read back by xlrd and
// LibreOffice.
#include "bank/media_support.h"
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>

namespace lorq::test::bank {
namespace media = lorq::bank::media;

namespace {

// Prints one JSON object, so a single parse gives both the file version and the cells. xlrd
// returns numeric cells as floats and text cells as strings, which lets the test tell an amount
// from an account number.
const char* kXlrd = R"(
import json, sys, xlrd
b = xlrd.open_workbook(sys.argv[1])
s = b.sheet_by_index(0)
print(json.dumps({"biff": b.biff_version, "rows": [s.row_values(r) for r in range(s.nrows)]}))
)";

QStringList libreOffice(const QString& path) {
    QTemporaryDir work;
    // A profile of its own inside the temporary folder keeps this run apart from a LibreOffice
    // that is already open under the user's profile, which could otherwise take over the request.
    const QString profile = QUrl::fromLocalFile(work.filePath(QStringLiteral("profile"))).toString();
    QByteArray out;
    EXPECT_EQ(run(QStringLiteral("soffice"),
                  {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                   QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("--outdir"), work.path(), path},
                  &out),
              0);
    // The converter names its output after the source, so PAY.xls becomes PAY.csv in the work
    // folder. The file must be read before `work` goes out of scope and deletes the folder.
    QString csv = QString::fromUtf8(readFile(QDir(work.path()).filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".csv"))));
    csv.remove(u'\r');
    QStringList lines = csv.split(u'\n');
    // A closing line break leaves one empty piece after the split. Dropping it makes the list's
    // size the number of rows.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

} // namespace

TEST(BankMediaSpreadsheet, TheWorkbookHoldsTheListOfTheTextFile) {
    QTemporaryDir dir;
    Input in = sampleInput(dir.path() + u'/');
    in.payees[2].account = QStringLiteral("123456789012345678901234"); // cut to 20 in both files
    in.params.fileName = dir.filePath(QStringLiteral("PAY"));
    const media::Result r = media::writeQuietly(QStringLiteral("兆豐商銀"), in);
    EXPECT_EQ(r.path, dir.filePath(QStringLiteral("PAY.txt")));
    EXPECT_EQ(r.fileName, dir.filePath(QStringLiteral("PAY")));
    ASSERT_EQ(r.others, QStringList{dir.filePath(QStringLiteral("PAY.xls"))});
    const QList<QByteArray> lines = readFile(r.path).split('\n');
    // The amount is right-aligned: five blanks and the five digits of 35000 fill the ten bytes.
    EXPECT_EQ(lines[0].mid(40, 10), QByteArray("     35000"));
    EXPECT_EQ(lines[2].left(20), QByteArray("12345678901234567890"));

    QByteArray out;
    ASSERT_EQ(run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kXlrd), r.others[0]}, &out), 0);
    const QJsonObject book = QJsonDocument::fromJson(out).object();
    EXPECT_EQ(book[QStringLiteral("biff")].toInt(), 50);
    const QJsonArray rows = book[QStringLiteral("rows")].toArray();
    // One heading row and the three sample payees.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].toArray(), (QJsonArray{QStringLiteral("帳號"), QStringLiteral("姓名"), QStringLiteral("金額")}));
    EXPECT_EQ(rows[1].toArray(), (QJsonArray{QStringLiteral("0012-345678"), QStringLiteral("王小明"), 35000.0}));
    EXPECT_EQ(rows[3].toArray()[0].toString(), QStringLiteral("12345678901234567890"));

    // The skip leaves the test here, after the xlrd checks, so those count even where LibreOffice
    // is not installed.
    if (!have(QStringLiteral("soffice"))) GTEST_SKIP() << "LibreOffice is missing";
    const QStringList csv = libreOffice(r.others[0]);
    ASSERT_EQ(csv.size(), 4);
    EXPECT_EQ(csv[0], QStringLiteral("帳號,姓名,金額"));
    EXPECT_EQ(csv[2], QStringLiteral("0041234567,A歐陽大明,45678"));
}

// With an extension already in the name, the text file keeps it as typed, while the workbook adds
// its own behind it instead of replacing .TXT.
TEST(BankMediaSpreadsheet, TheWorkbookNameAlwaysAppendsXls) {
    QTemporaryDir dir;
    Input in = sampleInput(dir.path() + u'/');
    in.params.fileName = dir.filePath(QStringLiteral("PAY.TXT"));
    const media::Result r = media::writeQuietly(QStringLiteral("兆豐商銀"), in);
    EXPECT_EQ(r.path, dir.filePath(QStringLiteral("PAY.TXT")));
    EXPECT_EQ(r.others, QStringList{dir.filePath(QStringLiteral("PAY.TXT.xls"))});
}

} // namespace lorq::test::bank
