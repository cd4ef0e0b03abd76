/*
 * Tests the workbook writer by having two independent programs, xlrd and LibreOffice, read back
 * what it saved. One table of cell cases feeds both readers: each case holds the value written and
 * what each reader should report. Other tests compare a small sheet byte for byte with a stored
 * file, fill a sheet to its row limit, and check that a refused save raises an Error naming the
 * file and leaves the disk as it was. The last test goes through exportRows, from query rows to a
 * sheet.
 */
#include "platform/core/error.h"
#include "platform/xls/workbook.h"
#include "support/fixture.h"
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using lorq::Decimal;
using lorq::dbf::Value;
using lorq::xls::Workbook;

namespace {

QByteArray readAll(const QString& path) { return lorq::test::readFile(path); }

// Every cell as xlrd sees it: [type, value], dates as (y, m, d, h, min, s). xlrd's own
// warnings come back in "log" so that a sloppy container shows up as a failure.
const char* kXlrdDump = R"(
import io, json, sys, xlrd
from xlrd.formatting import FDT
log = io.StringIO()
b = xlrd.open_workbook(sys.argv[1], formatting_info=True, logfile=log, verbosity=0)
s = b.sheet_by_index(0)
wanted = [int(x) for x in sys.argv[2].split(',')] if len(sys.argv) > 2 else range(s.nrows)
rows = {}
for r in wanted:
    row = []
    for c in range(s.ncols):
        cell = s.cell(r, c)
        v = cell.value
        if cell.ctype == xlrd.XL_CELL_DATE:
            v = list(xlrd.xldate_as_tuple(v, b.datemode))
        row.append([cell.ctype, v])
    rows[str(r)] = row
date_formats = sorted({b.format_map[x.format_key].format_str for x in b.xf_list
                       if x.format_key in b.format_map and b.format_map[x.format_key].type == FDT})
print(json.dumps({"biff": b.biff_version, "encoding": b.encoding, "sheets": b.sheet_names(),
                  "nrows": s.nrows, "ncols": s.ncols, "rows": rows, "dateFormats": date_formats,
                  "log": log.getvalue()}))
)";

// The script is passed with -c, so sys.argv[1] is the path and sys.argv[2] the optional rows, a
// comma-separated list of zero-based sheet rows. Without it every row is dumped. If Python fails,
// the exit code check shows its output and the returned object is likely to lack the keys the
// caller looks up.
QJsonObject readWithXlrd(const QString& path, const QString& rows = QString()) {
    QStringList args{QStringLiteral("-c"), QString::fromUtf8(kXlrdDump), path};
    if (!rows.isEmpty()) args << rows;
    QByteArray out;
    EXPECT_EQ(lorq::test::run(QStringLiteral("/usr/bin/python3"), args, &out), 0) << out.toStdString();
    return QJsonDocument::fromJson(out).object();
}

// LibreOffice's own reading of the file, as UTF-8 CSV lines. A private profile keeps
// concurrent runs apart.
QStringList readWithLibreOffice(const QString& path) {
    // Holds both the profile and the CSV and is deleted on return, so the text has to be read into
    // memory before that.
    QTemporaryDir work;
    const QString profile = QUrl::fromLocalFile(work.filePath(QStringLiteral("profile"))).toString();
    QByteArray out;
    const int rc = lorq::test::run(QStringLiteral("soffice"),
                                   {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                                    QStringLiteral("--convert-to"), QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"),
                                    QStringLiteral("--outdir"), work.path(), path},
                                   &out);
    EXPECT_EQ(rc, 0) << out.toStdString();
    // The converter names its output after the input, with the suffix csv, in the folder given by
    // --outdir. The check for content comes on top of the exit code, so that a run that ended
    // without writing a file is reported as such.
    const QByteArray csv = readAll(QDir(work.path()).filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".csv")));
    EXPECT_FALSE(csv.isEmpty()) << "LibreOffice wrote no CSV: " << out.toStdString();
    QStringList lines = QString::fromUtf8(csv).split(u'\n');
    // Lines are split at the line feed alone, so a carriage return may be left at the end of each.
    // A line break inside a quoted cell would also split, so the cases must not contain one.
    for (QString& l : lines)
        if (l.endsWith(u'\r')) l.chop(1);
    // The final line break leaves one empty string behind, which would make the sheet look a row
    // longer than it is.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// xlrd returns numbers as floating point, but JSON has a single number type, so a whole 35000
// written here still matches.
QJsonArray xlrdCell(int type, const QJsonValue& v) { return QJsonArray{type, v}; }
// xlrd's own cell type codes. A date is stored as a number, and xlrd calls it a date because of
// the cell's number format, so kDate checks the format as well as the value.
constexpr int kEmpty = 0, kText = 1, kNumber = 2, kDate = 3, kBool = 4;

// The two expectations differ where the readers do: a logical true is 1 in the CSV but a cell of
// type kBool for xlrd, and a text with a comma is quoted in the CSV alone.
struct CellCase {
    const char* id;
    Value value;
    QString csv;      // as LibreOffice shows it
    QJsonArray xlrd;  // [type, value] as xlrd reads it
};

// Built from text so that the decimal places are exact; 12.34 given as a double would already be
// rounded.
Decimal dec(const char* s) { return Decimal::fromString(QString::fromLatin1(s)); }

const QString kLong = QString(127, u'薪') + u'A'; // 255 bytes of Big5: the most a cell holds

// One row per case: the case's id in the first column, the value in the second.
QList<CellCase> cellCases() {
    // The compact form holds a signed 30-bit whole number, or such a number of hundredths.
    // 536870911 is 2^29 - 1, the largest that fits, and 5368709.11 fits as the same number of
    // hundredths; 536870912 and 5368709.12 are each one step too far. The three last cases, no
    // value, empty text and a null date, must all come back as empty cells.
    return {
        {"text", QStringLiteral("伺服器位置"), QStringLiteral("伺服器位置"), xlrdCell(kText, QStringLiteral("伺服器位置"))},
        // Codes added to Big5 by the Eten extension, and level-two characters.
        {"eten", QStringLiteral("碁銹裏墻恒粧嫺"), QStringLiteral("碁銹裏墻恒粧嫺"), xlrdCell(kText, QStringLiteral("碁銹裏墻恒粧嫺"))},
        {"level2", QStringLiteral("瑄鈺蓁淯"), QStringLiteral("瑄鈺蓁淯"), xlrdCell(kText, QStringLiteral("瑄鈺蓁淯"))},
        // Second bytes 0x5C and 0x7C, which byte-wise readers take for \ and |.
        {"trail", QStringLiteral("許功蓋琍"), QStringLiteral("許功蓋琍"), xlrdCell(kText, QStringLiteral("許功蓋琍"))},
        {"comma", QStringLiteral("帳號,戶名"), QStringLiteral("\"帳號,戶名\""), xlrdCell(kText, QStringLiteral("帳號,戶名"))},
        {"longest", kLong, kLong, xlrdCell(kText, kLong)},
        {"whole", Decimal(35000), QStringLiteral("35000"), xlrdCell(kNumber, 35000)},
        {"zero", Decimal(0), QStringLiteral("0"), xlrdCell(kNumber, 0)},
        {"negative", Decimal(-1500), QStringLiteral("-1500"), xlrdCell(kNumber, -1500)},
        // The ends of the compact 30-bit forms and the first values past them.
        {"rkmax", Decimal(536870911), QStringLiteral("536870911"), xlrdCell(kNumber, 536870911)},
        {"rkmin", Decimal(-536870912), QStringLiteral("-536870912"), xlrdCell(kNumber, -536870912)},
        {"pastrk", Decimal(536870912), QStringLiteral("536870912"), xlrdCell(kNumber, 536870912)},
        {"big", Decimal(123456789012LL), QStringLiteral("123456789012"), xlrdCell(kNumber, 123456789012.0)},
        {"cents", dec("12.34"), QStringLiteral("12.34"), xlrdCell(kNumber, 12.34)},
        {"negcents", dec("-0.05"), QStringLiteral("-0.05"), xlrdCell(kNumber, -0.05)},
        {"centsmax", dec("5368709.11"), QStringLiteral("5368709.11"), xlrdCell(kNumber, 5368709.11)},
        {"centsmin", dec("-5368709.12"), QStringLiteral("-5368709.12"), xlrdCell(kNumber, -5368709.12)},
        {"pastcents", dec("5368709.12"), QStringLiteral("5368709.12"), xlrdCell(kNumber, 5368709.12)},
        {"trailingzeros", dec("1234.50"), QStringLiteral("1234.5"), xlrdCell(kNumber, 1234.5)},
        {"places", dec("0.125"), QStringLiteral("0.125"), xlrdCell(kNumber, 0.125)},
        {"rate", dec("-1234.5678"), QStringLiteral("-1234.5678"), xlrdCell(kNumber, -1234.5678)},
        {"date", QDate(2023, 7, 15), QStringLiteral("2023/07/15"), xlrdCell(kDate, QJsonArray{2023, 7, 15, 0, 0, 0})},
        // The first day after the 29 February 1900 that Excel's calendar counts.
        {"march1900", QDate(1900, 3, 1), QStringLiteral("1900/03/01"), xlrdCell(kDate, QJsonArray{1900, 3, 1, 0, 0, 0})},
        {"datetime", QDateTime(QDate(2024, 2, 29), QTime(13, 45, 30)), QStringLiteral("2024/02/29 13:45:30"),
         xlrdCell(kDate, QJsonArray{2024, 2, 29, 13, 45, 30})},
        // A logical cell; LibreOffice shows it as 1 or 0 in a General column.
        {"true", true, QStringLiteral("1"), xlrdCell(kBool, 1)},
        {"false", false, QStringLiteral("0"), xlrdCell(kBool, 0)},
        {"nothing", Value(), QString(), xlrdCell(kEmpty, QString())},
        {"blank", QString(), QString(), xlrdCell(kEmpty, QString())},
        {"nulldate", QDate(), QString(), xlrdCell(kEmpty, QString())},
    };
}

class WorkbookTest : public lorq::test::TempDirFixture {
protected:
    // The sheet of the cases, with headings; the file's stem names the sheet.
    QString writeCases() {
        // The headings take sheet row 0, so case i lies in row i + 1, which both readers' tests
        // rely on. The ids are plain ASCII, which is why fromLatin1 is enough.
        Workbook book;
        book.setHeadings({QStringLiteral("項目"), QStringLiteral("值")});
        for (const auto& c : cellCases()) book.addRow({QString::fromLatin1(c.id), c.value});
        const QString path = file(QStringLiteral("非固定發.xls"));
        book.save(path);
        return path;
    }
};

TEST_F(WorkbookTest, LibreOfficeReadsEveryCell) {
    ASSERT_TRUE(lorq::test::have(QStringLiteral("soffice")));
    const QStringList lines = readWithLibreOffice(writeCases());
    const auto cases = cellCases();
    // Fatal on purpose: the loop below indexes lines[i + 1] and would run past the end of a
    // shorter list.
    ASSERT_EQ(lines.size(), cases.size() + 1);
    EXPECT_EQ(lines[0], QStringLiteral("項目,值"));
    for (int i = 0; i < cases.size(); ++i)
        EXPECT_EQ(lines[i + 1], QString::fromLatin1(cases[i].id) + u',' + cases[i].csv) << cases[i].id;
}

TEST_F(WorkbookTest, XlrdReadsEveryCell) {
    const QString path = writeCases();
    const QJsonObject book = readWithXlrd(path);
    // A sheet may read correctly and still draw warnings about its container, so the log has to be
    // empty too.
    EXPECT_EQ(book[u"log"].toString(), QString());
    // xlrd reports BIFF 5 as 50. Text in that format is stored in the code page the file names,
    // here Big5 as cp950, and not in Unicode.
    EXPECT_EQ(book[u"biff"].toInt(), 50);
    EXPECT_EQ(book[u"encoding"].toString(), QStringLiteral("cp950"));
    EXPECT_EQ(book[u"sheets"].toArray(), (QJsonArray{QStringLiteral("非固定發")}));
    // The script collects the date formats from the cell styles, without duplicates and sorted, so
    // an additional date style would fail here even if no cell used it.
    EXPECT_EQ(book[u"dateFormats"].toArray(),
              (QJsonArray{QStringLiteral("yyyy/mm/dd"), QStringLiteral("yyyy/mm/dd hh:mm:ss")}));
    const auto cases = cellCases();
    EXPECT_EQ(book[u"nrows"].toInt(), cases.size() + 1);
    EXPECT_EQ(book[u"ncols"].toInt(), 2);
    const QJsonObject rows = book[u"rows"].toObject();
    EXPECT_EQ(rows[u"0"].toArray(), (QJsonArray{xlrdCell(kText, QStringLiteral("項目")), xlrdCell(kText, QStringLiteral("值"))}));
    for (int i = 0; i < cases.size(); ++i) {
        const QJsonArray row = rows[QString::number(i + 1)].toArray();
        EXPECT_EQ(row, (QJsonArray{xlrdCell(kText, QString::fromLatin1(cases[i].id)), cases[i].xlrd}))
            << cases[i].id << ": " << QJsonDocument(row).toJson(QJsonDocument::Compact).toStdString();
    }
}

// The bank's three-column sheet, byte for byte: pins the container and every record.
TEST_F(WorkbookTest, SmallSheetMatchesTheGoldenBytes) {
    // The account numbers are passed as text and not as Decimal, which keeps their leading zero.
    Workbook book;
    book.setHeadings({QStringLiteral("帳號"), QStringLiteral("姓名"), QStringLiteral("金額")});
    book.addRow({QStringLiteral("0123456789012"), QStringLiteral("王小明"), Decimal(35000)});
    book.addRow({QStringLiteral("0987654321098"), QStringLiteral("許功蓋"), Decimal::fromString(u"1234.56")});
    const QString path = file(QStringLiteral("PAY.TXT.xls"));
    book.save(path);
    const QByteArray actual = readAll(path);
    const QString golden = lorq::test::sourceDir() + QStringLiteral("/tests/platform/xls/pay.txt.xls");
    if (actual != readAll(golden)) {
        const QString copy = lorq::test::binaryDir() + QStringLiteral("/pay.txt.xls");
        // QFile::copy does not overwrite, so a copy from an earlier run has to go first. The copy
        // is put in the build folder, where it can be compared with the stored file after the
        // test.
        QFile::remove(copy);
        QFile::copy(path, copy);
        ADD_FAILURE() << "bytes differ from " << golden.toStdString() << "; this run's file is " << copy.toStdString();
    }
    // Runs after a byte mismatch too, since ADD_FAILURE does not end the test; that tells a file
    // that merely differs from one that cannot be read.
    const QJsonObject read = readWithXlrd(path);
    // Only the last suffix is cut from the file name, so the sheet is called PAY.TXT, dot
    // included.
    EXPECT_EQ(read[u"sheets"].toArray(), (QJsonArray{QStringLiteral("PAY.TXT")}));
    EXPECT_EQ(read[u"rows"].toObject()[u"2"].toArray(),
              (QJsonArray{xlrdCell(kText, QStringLiteral("0987654321098")), xlrdCell(kText, QStringLiteral("許功蓋")),
                          xlrdCell(kNumber, 1234.56)}));
}

// A full sheet: 16,384 rows (headings and 16,383 records). Its nine megabytes need more
// allocation-table sectors than the file header can list.
TEST_F(WorkbookTest, FullSheetIsWrittenAndOneMoreRowIsRefused) {
    constexpr int kColumns = 40;
    Workbook book;
    QStringList headings;
    for (int c = 0; c < kColumns; ++c) headings << QStringLiteral("欄%1").arg(c);
    book.setHeadings(headings);
    // The headings use one of the kMaxRows rows, so one record fewer fits. Record r lands in sheet
    // row r + 1, and its cells hold r * 100 + c, so a value tells which row and column it came
    // from.
    for (int r = 0; r < Workbook::kMaxRows - 1; ++r) {
        QList<Value> row;
        for (int c = 0; c < kColumns; ++c) row.append(Decimal(qint64(r) * 100 + c));
        book.addRow(std::move(row));
    }
    const QString path = file(QStringLiteral("full.xls"));
    book.save(path);
    // The header has room for 109 allocation-table sectors. Each holds 128 entries and each entry
    // stands for a 512-byte sector, which makes 7,143,424 bytes; a file beyond that has to list
    // further table sectors elsewhere. If the sheet shrank below this size, the test would no
    // longer reach that case.
    EXPECT_GT(QFileInfo(path).size(), 109LL * 128 * 512);
    // Asks for the last row alone, to spare a dump of 655,360 cells; nrows still counts the whole
    // sheet.
    const QJsonObject read = readWithXlrd(path, QStringLiteral("16383"));
    EXPECT_EQ(read[u"log"].toString(), QString());
    EXPECT_EQ(read[u"nrows"].toInt(), Workbook::kMaxRows);
    const QJsonArray last = read[u"rows"].toObject()[u"16383"].toArray();
    ASSERT_EQ(last.size(), kColumns);
    // The last record has r = 16382, so its first cell is 1638200 and its last, in column 39, is
    // 1638239.
    EXPECT_EQ(last[0], xlrdCell(kNumber, 1638200));
    EXPECT_EQ(last[kColumns - 1], xlrdCell(kNumber, 1638200 + kColumns - 1));
    ASSERT_TRUE(lorq::test::have(QStringLiteral("soffice")));
    const QStringList lines = readWithLibreOffice(path);
    ASSERT_EQ(lines.size(), Workbook::kMaxRows);
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("1638200,1638201,"))) << lines.last().toStdString();
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral(",1638239"))) << lines.last().toStdString();

    // The same book has been saved once and takes another row. addRow accepts it, and the limit is
    // enforced by save, which must name both the 16385 rows and the 16384 allowed.
    book.addRow({Decimal(1)});
    const QString over = file(QStringLiteral("over.xls"));
    try {
        book.save(over);
        ADD_FAILURE() << "a sheet of 16385 rows was written";
    } catch (const lorq::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("16385"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("16384")));
        EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(over)));
    }
    // The refusal must leave nothing at the new path, not even a partial file.
    EXPECT_FALSE(QFileInfo::exists(over));
}

// A refused workbook names the file and the cell, and leaves an earlier file as it was.
TEST_F(WorkbookTest, RefusalsNameTheFileAndKeepTheEarlierFile) {
    // mentions lists the pieces of text that the error message must contain besides the file's
    // path.
    struct Case {
        const char* why;
        QStringList headings;
        QList<QList<Value>> rows;
        QStringList mentions;
    };
    // Rows and columns in messages count from 1, and the headings are row 1 when there are any. So
    // the second record under headings is 第 3 列, while the date case without headings is 第 1 列. A
    // column is named by its heading if it has one, otherwise by number, as is a heading that is
    // itself refused. In the length case, kLong and one more letter make 256 bytes against the 255
    // allowed.
    const QList<Case> cases = {
        {"a character outside Big5", {QStringLiteral("no"), QStringLiteral("姓名")},
         {{QStringLiteral("1"), QStringLiteral("王")}, {QStringLiteral("2"), QStringLiteral("Jos\u00e9")}},
         {QStringLiteral("第 3 列「姓名」欄"), QStringLiteral("「\u00e9」")}},
        {"a heading outside Big5", {QStringLiteral("no"), QStringLiteral("\u00e9")}, {},
         {QStringLiteral("第 1 列第 2 欄")}},
        {"a text longer than a cell holds", {QStringLiteral("備註")}, {{kLong + u'B'}},
         {QStringLiteral("第 2 列「備註」欄"), QStringLiteral("256"), QStringLiteral("255")}},
        {"a date before 1900", {}, {{QStringLiteral("x"), QDate(1899, 12, 31)}},
         {QStringLiteral("第 1 列第 2 欄"), QStringLiteral("1899/12/31")}},
        {"more columns than a sheet has", {}, {QList<Value>(257, Decimal(1))},
         {QStringLiteral("257"), QStringLiteral("256")}},
    };
    for (const auto& c : cases) {
        const QString path = file(QStringLiteral("舊檔.xls"));
        {
            // The inner block closes the file, and so flushes it, before save gets to work on the
            // same path. Each case writes the old content again and so starts from the same state.
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
            old.write("earlier file");
        }
        Workbook book;
        book.setHeadings(c.headings);
        for (const auto& r : c.rows) book.addRow(r);
        try {
            book.save(path);
            ADD_FAILURE() << c.why << ": written";
        } catch (const lorq::Error& e) {
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(path))) << c.why << ": " << e.message().toStdString();
            for (const auto& m : c.mentions)
                EXPECT_TRUE(e.message().contains(m)) << c.why << ": " << e.message().toStdString();
        }
        EXPECT_EQ(readAll(path), QByteArray("earlier file")) << c.why;
        // The folder must hold the old file and nothing else, so a temporary file left beside it
        // by the failed save would show up here.
        EXPECT_EQ(QDir(dir()).entryList(QDir::Files), QStringList{QStringLiteral("舊檔.xls")}) << c.why;
    }
}

TEST_F(WorkbookTest, UnwritableFolderIsReported) {
    // The folder in this path does not exist, and save is expected to report that, not to create
    // it.
    const QString path = file(QStringLiteral("沒有這個資料夾/a.xls"));
    Workbook book;
    book.addRow({QStringLiteral("x")});
    try {
        book.save(path);
        FAIL() << "written into a missing folder";
    } catch (const lorq::Error& e) {
        EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(path))) << e.message().toStdString();
    }
}

// A query's rows: field names head the columns, omitted fields are left out whatever their
// letter case, and the blanks that pad text fields are gone.
TEST_F(WorkbookTest, RowsOfAQueryBecomeASheet) {
    using lorq::dbf::FieldDef;
    lorq::dbf::RowSet rows({FieldDef::text(QStringLiteral("no"), 5), FieldDef::text(QStringLiteral("姓名"), 10),
                            FieldDef::number(QStringLiteral("金額"), 8), FieldDef::date(QStringLiteral("日期")),
                            FieldDef::text(QStringLiteral("mail"), 20)});
    // Values follow the order of the fields. The names are padded by hand to the field's width in
    // Big5 bytes: three characters make 6, and four blanks fill up to 10.
    rows.append({QStringLiteral("00012"), QStringLiteral("王小明    "), Decimal(-35000), QDate(2023, 7, 15),
                 QStringLiteral("a@b.tw              ")});
    rows.append({QStringLiteral("00013"), QStringLiteral("　許功蓋  "), Decimal::fromString(u"12.5"), QDate(),
                 QStringLiteral("                    ")});
    const QString path = file(QStringLiteral("考.xls"));
    // The name to omit is given in capitals while the field is "no", which tests that letter case
    // does not matter.
    lorq::xls::exportRows(rows, path, {QStringLiteral("NO")});
    const QJsonObject read = readWithXlrd(path);
    EXPECT_EQ(read[u"sheets"].toArray(), (QJsonArray{QStringLiteral("考")}));
    // One row of headings and two records.
    EXPECT_EQ(read[u"nrows"].toInt(), 3);
    const QJsonObject r = read[u"rows"].toObject();
    EXPECT_EQ(r[u"0"].toArray(), (QJsonArray{xlrdCell(kText, QStringLiteral("姓名")), xlrdCell(kText, QStringLiteral("金額")),
                                             xlrdCell(kText, QStringLiteral("日期")), xlrdCell(kText, QStringLiteral("mail"))}));
    // With "no" left out, 姓名 moves into the first column, and the values have to shift along with
    // their headings.
    EXPECT_EQ(r[u"1"].toArray(), (QJsonArray{xlrdCell(kText, QStringLiteral("王小明")), xlrdCell(kNumber, -35000),
                                             xlrdCell(kDate, QJsonArray{2023, 7, 15, 0, 0, 0}),
                                             xlrdCell(kText, QStringLiteral("a@b.tw"))}));
    // The leading ideographic space is content; the blank field leaves an empty cell.
    EXPECT_EQ(r[u"2"].toArray(), (QJsonArray{xlrdCell(kText, QStringLiteral("　許功蓋")), xlrdCell(kNumber, 12.5),
                                             xlrdCell(kEmpty, QString()), xlrdCell(kEmpty, QString())}));
}

} // namespace
