/*
 * Checks report printing from layout text to finished pages: parsing, pagination, number
 * formatting, PDF output, printer copies, the print dialog and the preview. A test builds a row
 * set, puts it into a Job with a layout, records and run values, and then either inspects the
 * drawings paginate returns or writes a PDF. PDFs are read back with the command line tools
 * pdftotext and pdfinfo, so these must be installed, and their text is normalised before patterns
 * are matched in order. The dialog and preview tests swap in a printer factory that writes
 * numbered PDF files, and arm a timer that operates the dialog once it is open.
 */
#include "platform/core/error.h"
#include "platform/core/root.h"
#include "platform/report/layout.h"
#include "platform/report/output.h"
#include "platform/report/render.h"
#include "support/fixture.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <gtest/gtest.h>

using namespace lorq;
using namespace lorq::report;
using dbf::FieldDef;
using dbf::RowSet;
using dbf::Value;

namespace {

QString fixture(const QString& name) { return test::sourceDir() + QStringLiteral("/tests/platform/report/fixtures/") + name; }

// Rows keep the order given, which the in-order checks depend on. An empty list still yields the
// three fields, so a job over no rows can resolve its field names and sums.
RowSet staff(const QList<std::tuple<QString, QString, int>>& rows) {
    RowSet s({FieldDef::text(QStringLiteral("單位"), 20), FieldDef::text(QStringLiteral("姓名"), 20),
              FieldDef::number(QStringLiteral("金額"), 10)});
    for (const auto& [unit, name, amount] : rows) s.append({Value(unit), Value(name), Value(Decimal(amount))});
    return s;
}

// Makes a record of exactly one row, to be set on a job as "a1". A record without a row is refused
// when the job is paginated, so even an unused notice gets a value here.
RowSet unitRecord(const QString& name, const QString& period, const QString& notice = QString()) {
    RowSet a1({FieldDef::text(QStringLiteral("校名"), 60), FieldDef::text(QStringLiteral("年月"), 60),
               FieldDef::text(QStringLiteral("通知"), 120)});
    // Stored texts are blank-padded; the writer prints them without the padding.
    a1.append({Value(name + QStringLiteral("   ")), Value(period), Value(notice)});
    return a1;
}

// The CJK font draws some ideographs with the glyph of a radical (民 and ⺠, 長 and ⻑), and
// the PDF's text map then gives the radical back. The font's own character map says which
// ideograph each radical stands for.
QString foldRadicals(const QString& s) {
    // Built on the first call and kept, because it looks up a glyph for some 21,000 ideographs.
    // QRawFont needs a running QGuiApplication, so the first call must not happen during static
    // initialisation.
    static const QHash<char32_t, char32_t> fold = [] {
        QHash<char32_t, char32_t> out;
        QRawFont font = QRawFont::fromFont(QFont(QStringLiteral("Noto Sans CJK TC")));
        // Gives 0 when the font has no glyph. Index 0 is also the font's "missing glyph", so
        // callers can treat both cases alike.
        auto glyph = [&font](char32_t c) {
            auto g = font.glyphIndexesForString(QString::fromUcs4(&c, 1));
            return g.isEmpty() ? 0u : g.first();
        };
        QMultiHash<quint32, char32_t> radicals; // one glyph may serve several radicals
        // Skipping glyph 0 matters: if radicals the font lacks were stored under 0, each ideograph
        // it also lacks would look like their twin and the fold would rewrite unrelated text.
        for (char32_t c = 0x2E80; c <= 0x2FDF; ++c)
            if (quint32 g = glyph(c)) radicals.insert(g, c);
        // Goes up by code point and keeps the first match, so when several ideographs share a
        // radical's glyph the lowest one wins and the result does not depend on hash order.
        for (char32_t c = 0x4E00; c <= 0x9FFF; ++c)
            for (char32_t r : radicals.values(glyph(c)))
                if (!out.contains(r)) out.insert(r, c);
        return out;
    }();
    // Works on whole code points, so characters outside the basic plane are not split into
    // surrogates. Whatever has no entry in the map passes through unchanged.
    QString r;
    for (char32_t c : s.toUcs4()) {
        char32_t f = fold.value(c, c);
        r += QString::fromUcs4(&f, 1);
    }
    return r;
}

// The text of a PDF as poppler reads it, after NFKC and the radical fold above, one entry
// per non-empty line. Poppler's layout mode drops some narrow spaces inside a text, so the
// patterns allow for that (\s*) and insist on the gaps between columns (\s+).
QStringList pdfLines(const QString& path) {
    // The "-" argument sends the text to standard output, where it is captured. NFKC runs before
    // the fold: it turns full-width forms into ASCII, which is why patterns use a plain ":", and
    // it already resolves the Kangxi radicals. Many radicals of the supplement block have no NFKC
    // mapping and are left to the fold.
    QByteArray out;
    // EXPECT rather than ASSERT, since gtest's fatal checks return without a value and cannot be
    // used in a function that returns one. After a failure the caller goes on with whatever text
    // arrived.
    EXPECT_EQ(test::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")}, &out), 0);
    QStringList lines;
    for (const QString& l : foldRadicals(QString::fromUtf8(out).normalized(QString::NormalizationForm_KC)).split(u'\n')) {
        QString t = l.trimmed();
        t.remove(u'\f');
        if (!t.isEmpty()) lines << t;
    }
    return lines;
}

// Returns -1 when pdfinfo prints no page count, for example because the file does not exist, so a
// comparison with a real count fails instead of passing by chance.
int pdfPages(const QString& path) {
    QByteArray out;
    EXPECT_EQ(test::run(QStringLiteral("pdfinfo"), {path}, &out), 0);
    auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(out));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Each pattern matches a line after the line that matched the one before.
void expectInOrder(const QStringList& lines, const QStringList& patterns) {
    // The position moves forward and is not reset between patterns. Lines between two matches are
    // skipped, so the patterns need not cover the whole page, but a line that appears too early
    // counts as not found.
    qsizetype at = 0;
    for (const QString& p : patterns) {
        QRegularExpression re(p);
        while (at < lines.size() && !re.match(lines[at]).hasMatch()) ++at;
        // A fatal failure here leaves this helper only; the calling test carries on with its next
        // statement.
        ASSERT_LT(at, lines.size()) << "not found in order: " << p.toStdString() << "\n"
                                    << lines.join(u'\n').toStdString();
        // Steps past the matched line, so one line cannot satisfy two patterns and a repeated
        // pattern needs a repeated line.
        ++at;
    }
}

// Keeps the order of the page's drawing list and leaves out other kinds of drawing. Tests that
// compare the whole list therefore also check that no extra text was drawn.
QStringList texts(const Page& page) {
    QStringList out;
    for (const Drawing& d : page.drawings)
        if (d.kind == Drawing::Kind::Text) out << d.text;
    return out;
}

const QString kSignature = QStringLiteral("承辦人　　　　人事主任　　　　會計主任　　　　校長　　　　");

// Supplies the school name, the month and the signature line that the register tests look for. A
// name the layout uses but the job lacks is refused, so a new run value in the register fixture
// has to be set here too.
Job registerJob(RowSet rows) {
    Job job(loadLayoutFile(fixture(QStringLiteral("register.layout"))), std::move(rows));
    job.setRecord(QStringLiteral("a1"), unitRecord(QStringLiteral("晏衡國民小學"), QStringLiteral("113 年 05 月")));
    job.setValue(QStringLiteral("印"), kSignature);
    return job;
}

class Report : public test::TempDirFixture {};

TEST_F(Report, GroupedRegisterPrintsRowsGroupSumsTotalAndSignatureInOrder) {
    // The sums to expect are 12,345 + 1,000,000 = 1,012,345 for the first unit and 0 + 45,800 + 7
    // = 45,807 for the second, together 1,058,152. The row with amount 0 must print as "0" and
    // still count as a person, giving 3 in the second unit and 5 in all.
    RowSet rows = staff({{QStringLiteral("總務處"), QStringLiteral("王小明"), 12345},
                         {QStringLiteral("總務處"), QStringLiteral("李大華"), 1000000},
                         {QStringLiteral("人事室"), QStringLiteral("陳美玲"), 0},
                         {QStringLiteral("人事室"), QStringLiteral("林志強"), 45800},
                         {QStringLiteral("人事室"), QStringLiteral("張雅婷"), 7}});
    QString pdf = file(QStringLiteral("register.pdf"));
    writePdf({registerJob(rows)}, pdf);
    ASSERT_EQ(pdfPages(pdf), 1);
    QStringList lines = pdfLines(pdf);
    // The signature's ideographic spaces read back as plain spaces after NFKC.
    expectInOrder(lines, {
        QStringLiteral("^晏衡國民小學\\s*薪資清冊\\s*113\\s*年\\s*05\\s*月$"),
        QStringLiteral("^單位\\s+姓名\\s+金額$"),
        QStringLiteral("^單位:總務處$"),
        QStringLiteral("^王小明\\s+12,345$"),
        QStringLiteral("^李大華\\s+1,000,000$"),
        QStringLiteral("^小計\\s*2\\s*人\\s+1,012,345$"),
        QStringLiteral("^單位:人事室$"),
        QStringLiteral("^陳美玲\\s+0$"),
        QStringLiteral("^林志強\\s+45,800$"),
        QStringLiteral("^張雅婷\\s+7$"),
        QStringLiteral("^小計\\s*3\\s*人\\s+45,807$"),
        QStringLiteral("^總計\\s*5\\s*人\\s+1,058,152$"),
        QStringLiteral("^承辦人\\s+人事主任\\s+會計主任\\s+校長$"),
        QStringLiteral("^第\\s*1\\s*頁$"),
    });
}

TEST_F(Report, NoRowsStillPrintsTheHeadingsAndAZeroTotal) {
    QString pdf = file(QStringLiteral("empty.pdf"));
    writePdf({registerJob(staff({}))}, pdf);
    ASSERT_EQ(pdfPages(pdf), 1);
    QStringList lines = pdfLines(pdf);
    expectInOrder(lines, {QStringLiteral("薪資清冊"), QStringLiteral("^單位\\s+姓名\\s+金額$"), QStringLiteral("^總計\\s*0\\s*人\\s+0$"),
                          QStringLiteral("^承辦人"), QStringLiteral("^第\\s*1\\s*頁$")});
    // With no rows no group is ever opened, so there must be no subtotal line, while the grand
    // total still prints with 0 people and 0.
    EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("小計")));
}

TEST_F(Report, RunValuesAloneMakeOnePage) {
    // This job gets no row set at all. Its content comes from the record and the run values, and
    // that is enough for one page. The copy number prints as 1 when no copies are asked for.
    Job job(loadLayoutFile(fixture(QStringLiteral("notice.layout"))));
    job.setRecord(QStringLiteral("a1"), unitRecord(QStringLiteral("晏衡國民小學"), QStringLiteral("113 年 05 月"),
                                                   QStringLiteral("本月起調整加給")));
    job.setValues({{QStringLiteral("備"), QStringLiteral("ABC")}});
    EXPECT_EQ(paginate({job}).size(), 1);
    QString pdf = file(QStringLiteral("notice.pdf"));
    writePdf({job}, pdf);
    ASSERT_EQ(pdfPages(pdf), 1);
    expectInOrder(pdfLines(pdf), {QStringLiteral("^晏衡國民小學\\s*113\\s*年\\s*05\\s*月$"), QStringLiteral("^本月起調整加給$"),
                                  QStringLiteral("^備註:ABC$"), QStringLiteral("^第\\s*1\\s*聯$")});
}

TEST_F(Report, ThreeAcrossLabelsOverSevenRowsMakeThreeRowsOfLabels) {
    RowSet rows({FieldDef::text(QStringLiteral("姓名"), 20), FieldDef::text(QStringLiteral("地址"), 60)});
    const QStringList names{QStringLiteral("甲一"), QStringLiteral("乙二"), QStringLiteral("丙三"), QStringLiteral("丁四"),
                            QStringLiteral("戊五"), QStringLiteral("己六"), QStringLiteral("庚七")};
    // Seven names at three across fill rows of 3, 3 and 1, which gives the three distinct tops and
    // three distinct lefts counted below. The last label stands alone on its line.
    for (int i = 0; i < names.size(); ++i) rows.append({Value(names[i]), Value(QStringLiteral("台北市%1號").arg(i + 1))});
    Job job(loadLayoutFile(fixture(QStringLiteral("labels3.layout"))), rows);

    QList<Page> pages = paginate({job});
    ASSERT_EQ(pages.size(), 1);
    // The sets compare doubles exactly, so labels in one row must get the very same top, and
    // labels in one column the very same left. Positions that differ by a rounding error would
    // raise the counts.
    QSet<double> tops, lefts;
    for (const Drawing& d : pages[0].drawings)
        if (names.contains(d.text)) {
            tops.insert(d.rect.top());
            lefts.insert(d.rect.left());
        }
    EXPECT_EQ(tops.size(), 3);
    EXPECT_EQ(lefts.size(), 3);

    QString pdf = file(QStringLiteral("labels.pdf"));
    writePdf({job}, pdf);
    expectInOrder(pdfLines(pdf), {QStringLiteral("^甲一\\s+乙二\\s+丙三$"), QStringLiteral("^台北市1號\\s+台北市2號\\s+台北市3號$"),
                                  QStringLiteral("^丁四\\s+戊五\\s+己六$"), QStringLiteral("^庚七$"),
                                  QStringLiteral("^台北市7號$")});
}

TEST_F(Report, LabelsFillANewSheetAfterAcrossTimesDown) {
    RowSet rows({FieldDef::text(QStringLiteral("姓名"), 20), FieldDef::text(QStringLiteral("地址"), 60)});
    // 25 labels take two sheets as long as a sheet holds 13 to 24 of them. Changing the fixture's
    // columns or rows beyond that range changes the expected page count.
    for (int i = 0; i < 25; ++i) rows.append({Value(QStringLiteral("N%1").arg(i)), Value(QString())});
    EXPECT_EQ(paginate({Job(loadLayoutFile(fixture(QStringLiteral("labels3.layout"))), rows)}).size(), 2);
    // Labels over no rows print nothing: that is an error, never a blank sheet.
    RowSet none({FieldDef::text(QStringLiteral("姓名"), 20), FieldDef::text(QStringLiteral("地址"), 60)});
    EXPECT_THROW(paginate({Job(loadLayoutFile(fixture(QStringLiteral("labels3.layout"))), none)}), Error);
}

TEST_F(Report, LongReportRepeatsHeadingsAndNumbersItsPages) {
    QList<std::tuple<QString, QString, int>> many;
    // The names run from 員0 to 員99; their first character is how the loop below recognises detail
    // rows. Each amount is 1, so the grand total is 100.
    for (int i = 0; i < 100; ++i) many.append({QStringLiteral("總務處"), QStringLiteral("員%1").arg(i), 1});
    QList<Page> pages = paginate({registerJob(staff(many))});
    ASSERT_GT(pages.size(), 1);
    int details = 0;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        QStringList t = texts(pages[p]);
        // Comparing with p == 0 checks both directions: the title must be on the first page and
        // must be absent from the later ones. The single space after the school name also shows
        // that the record's blank padding was dropped.
        EXPECT_EQ(t.contains(QStringLiteral("晏衡國民小學 薪資清冊 113 年 05 月")), p == 0) << p;
        EXPECT_TRUE(t.contains(QStringLiteral("姓名"))) << "column header on page " << p;
        EXPECT_TRUE(t.contains(QStringLiteral("第 %1 頁").arg(p + 1)));
        // Nothing is drawn over the page footer.
        for (const Drawing& d : pages[p].drawings)
            if (d.text.startsWith(QStringLiteral("員"))) {
                // The limit works out at 276, so a row 6 high may start no lower than 270. The
                // small tolerance absorbs floating-point error in positions reached by adding up
                // row heights.
                EXPECT_LE(d.rect.top() + 6, 297 - 15 - 6 + 1e-6);
                ++details;
            }
    }
    // Counted over all pages, so a row lost or printed twice at a page break shows up here.
    EXPECT_EQ(details, 100);
    EXPECT_TRUE(texts(pages.last()).contains(QStringLiteral("100")));
}

TEST_F(Report, GroupPageBreakStartsEachLaterGroupOnItsOwnPage) {
    // In a text item a quoted part is printed literally and a bare name is looked up as a field.
    // Hence the page header repeats 頁首 on each page while 單位 and 姓名 change with the rows.
    QString text = QString::fromUtf8(R"(
[pageheader]
height = 6
text = 0, 0, 50, 6 | "頁首"
[group]
by = 單位
pagebreak = yes
[groupheader]
height = 6
text = 0, 0, 50, 6 | 單位
[detail]
height = 6
text = 0, 0, 50, 6 | 姓名
)");
    Job job(parseLayout(text, QStringLiteral("break.layout")),
            staff({{QStringLiteral("甲"), QStringLiteral("a"), 1}, {QStringLiteral("甲"), QStringLiteral("b"), 1},
                   {QStringLiteral("乙"), QStringLiteral("c"), 1}, {QStringLiteral("丙"), QStringLiteral("d"), 1}}));
    // Units 甲, 甲, 乙, 丙 make three groups and three pages. The break comes before the second and
    // third group but not before the first, which would otherwise leave a page with nothing but
    // its header.
    QList<Page> pages = paginate({job});
    ASSERT_EQ(pages.size(), 3);
    EXPECT_EQ(texts(pages[0]), (QStringList{QStringLiteral("頁首"), QStringLiteral("甲"), QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(texts(pages[1]), (QStringList{QStringLiteral("頁首"), QStringLiteral("乙"), QStringLiteral("c")}));
    EXPECT_EQ(texts(pages[2]), (QStringList{QStringLiteral("頁首"), QStringLiteral("丙"), QStringLiteral("d")}));
}

TEST_F(Report, SeveralLayoutsGoIntoOneDocumentEachOnItsOwnSheet) {
    Job notice(loadLayoutFile(fixture(QStringLiteral("notice.layout"))));
    notice.setRecord(QStringLiteral("a1"), unitRecord(QStringLiteral("晏衡國民小學"), QStringLiteral("113 年 05 月")));
    // An empty run value still counts as set. Without this call the job would be refused, because
    // the notice prints $備.
    notice.setValue(QStringLiteral("備"), QString());
    QString pdf = file(QStringLiteral("both.pdf"));
    writePdf({registerJob(staff({{QStringLiteral("甲"), QStringLiteral("王"), 5}})), notice}, pdf);
    ASSERT_EQ(pdfPages(pdf), 2);
    QByteArray info;
    // Without a page range pdfinfo reports the size of the first page only; with -f and -l it
    // prints one size line per page.
    test::run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("2"), pdf}, &info);
    QString i = QString::fromUtf8(info);
    // The two sheets must keep their own paper in one document: A4 upright, about 595 x 842
    // points, then A3 on its side, about 1191 x 842. The patterns allow for sizes rounded either
    // way.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Page\\s+1 size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)")).match(i).hasMatch()) << i.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Page\\s+2 size:\\s+119[01](\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A3\\)")).match(i).hasMatch()) << i.toStdString();
}

TEST(ReportNumbers, FormatsAmounts) {
    struct Case {
        Decimal value;
        NumberFormat format;
        QString shown;
    };
    // The members are, in order, thousands separators, number of decimal places, and whether zero
    // prints as blank. The default has no separators, no decimals and shows zero.
    const NumberFormat plain{}, commas{true, 0, false}, commasBlank{true, 0, true}, twoPlaces{true, 2, false};
    // Decimals are padded as well as rounded: 1234.5 with two places gives 1,234.50. The -0.125
    // case tells the rounding rules apart, since rounding half to even would give -0.12.
    const Case cases[] = {
        {Decimal(1234567), commas, QStringLiteral("1,234,567")},
        {Decimal(-1234567), commas, QStringLiteral("-1,234,567")}, // the sign is not a digit group
        {Decimal(123), commas, QStringLiteral("123")},
        {Decimal(123456), commas, QStringLiteral("123,456")},     // no leading comma
        {Decimal(0), commas, QStringLiteral("0")},                 // zero shown by default
        {Decimal(0), commasBlank, QString()},                      // zero blank
        {Decimal::fromString(u"0.004"), NumberFormat{false, 2, true}, QString()}, // zero once rounded
        {Decimal(5), commasBlank, QStringLiteral("5")},
        {Decimal::fromString(u"1234.5"), twoPlaces, QStringLiteral("1,234.50")},
        {Decimal::fromString(u"-0.125"), twoPlaces, QStringLiteral("-0.13")}, // half away from zero
        {Decimal(9876543), plain, QStringLiteral("9876543")},
    };
    for (const Case& c : cases) EXPECT_EQ(formatNumber(c.value, c.format), c.shown) << c.value.toString().toStdString();
}

// Every fault in a layout is reported with the layout's name, and where it can, its line.
TEST(ReportLayout, BrokenLayoutsAreRefusedNamingTheFileAndLine) {
    // `says` is a fragment the error message must contain: a line number, the offending word or
    // part of the explanation. The layout's name is checked separately for each case.
    struct Case {
        const char* text;
        const char* says;
    };
    const Case cases[] = {
        {"", "沒有任何列印內容"},
        {"# only a comment\n[page]\npaper = A4\n", "沒有任何列印內容"},
        {"[page]\npaper = B5\n", "第 2 行"},
        {"[page]\norientation = sideways\n", "第 2 行"},
        {"[page]\nmargins = 10, 10, 10\n", "第 2 行"},
        {"[page]\nmargins = 200, 10, 20, 10\n[detail]\nheight=5\ntext=0,0,5,5|\"x\"\n", "邊界超過紙張大小"},
        {"[detail]\ntext = 0, 0, 10, 5 | 姓名\n", "[detail] 缺少 height"},
        {"[detail]\nheight = 5\ntext = 0, 0, 10 | 姓名\n", "第 3 行"},
        {"[detail]\nheight = 5\ntext = 0, 0, 10, 5 | \"abc\n", "引號沒有結束"},
        {"[detail]\nheight = 5\ntext = 0, 0, 10, 5 | 姓名 + \n", "第 3 行"},
        {"[detail]\nheight = 5\ntext = 0, 0, 10, 5 | 姓名 | huge\n", "huge"},
        {"[detail]\nheight = 5\ntext = 0, 0, 10, 5 | 金額 | format=abc\n", "abc"},
        {"[detail]\nheight = 5\ntext = 0, 0, 10, 5 | sum()\n", "第 3 行"},
        {"[detail]\nheight = 5\ntext = 0, 0, 10, 5 | total(金額)\n", "total"},
        {"[groupheader]\nheight = 5\n", "之前沒有 [group]"},
        {"[group]\npagebreak = yes\n[groupheader]\nheight=5\ntext=0,0,5,5|\"x\"\n", "缺少 by"},
        {"[detail]\nheight = 5\n[detail]\nheight = 5\n", "重複"},
        {"[footer]\nheight = 5\n", "[footer]"},
        {"height = 5\n", "不在任何區段之內"},
        {"[detail]\nheight 5\n", "第 2 行"},
        {"[label]\nacross = 3\ndown = 2\nwidth = 60\nheight = 30\n[title]\nheight=5\ntext=0,0,5,5|\"x\"\n"
         "[detail]\nheight = 30\ntext=0,0,5,5|姓名\n", "標籤格式只有"},
        {"[label]\nacross = 0\n", "第 2 行"},
        {"[label]\nacross = 3\ndown = 2\nwidth = 60\nheight = 30\n[detail]\nheight = 31\ntext=0,0,5,5|姓名\n", "高於一張標籤"},
    };
    for (const Case& c : cases) {
        // None of the checks in the loop is fatal, so an accepted layout or a wrong message is
        // recorded and the remaining cases still run.
        try {
            parseLayout(QString::fromUtf8(c.text), QStringLiteral("paper/壞.layout"));
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("paper/壞.layout"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << c.text << " -> " << e.message().toStdString();
        }
    }
}

class ReportRoot : public test::RootFixture {};

TEST_F(ReportRoot, LayoutsAreFoundUnderPaperIgnoringCaseAndAMissingOneIsNamed) {
    // QFile::copy does not create folders, so this must come first. The paths built with
    // root::file below rely on it being the same folder.
    QDir().mkpath(file(QStringLiteral("paper")));
    // Stored with a capital R and loaded in lower case. On a case-sensitive file system this
    // succeeds only if the lookup itself ignores case.
    ASSERT_TRUE(QFile::copy(fixture(QStringLiteral("register.layout")), root::file(QStringLiteral("paper")) + QStringLiteral("/Register.layout")));
    EXPECT_EQ(loadLayout(QStringLiteral("register")).groups.size(), 1);
    try {
        loadLayout(QStringLiteral("清冊_不存在"));
        ADD_FAILURE() << "a missing layout was accepted";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("找不到報表格式檔"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("paper/清冊_不存在.layout"))) << e.message().toStdString();
    }
    QFile bad(root::file(QStringLiteral("paper")) + QStringLiteral("/latin1.layout"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The byte E9 followed by a quote is not valid UTF-8. The rest of the layout is well formed,
    // so the refusal must come from the encoding.
    bad.write("[title]\nheight = 5\ntext = 0, 0, 5, 5 | \"\xE9\"\n");
    // Closing flushes QFile's buffer; loading before that could read an empty file.
    bad.close();
    EXPECT_THROW(loadLayout(QStringLiteral("latin1")), Error);
}

// Whatever the layout names must be there: the job is refused before any page is made.
TEST_F(Report, NamesTheLayoutMeetsNothingAndWritesNoFile) {
    struct Case {
        const char* expression;
        const char* says;
    };
    // The cases cover each kind of name: a bare field of the row set, a sum over a text field, a
    // `$` run value, a table that was not supplied, and a field lacking in a table that was.
    const Case cases[] = {
        {"職稱", "資料表沒有欄位「職稱」"},
        {"sum(姓名)", "不是數值"},
        {"$備", "沒有設定「$備」"},
        {"b9.校名", "沒有提供資料表「b9」"},
        {"a1.電話", "資料表「a1」沒有欄位「電話」"},
    };
    for (const Case& c : cases) {
        // The expression lands on the third line of the layout, which is the line the error has to
        // name.
        QString text = QStringLiteral("[detail]\nheight = 5\ntext = 0, 0, 50, 5 | %1\n").arg(QString::fromUtf8(c.expression));
        Job job(parseLayout(text, QStringLiteral("paper/查.layout")), staff({{QStringLiteral("甲"), QStringLiteral("王"), 1}}));
        // With a1 present, the a1.電話 case gets as far as the field lookup, while b9 fails on the
        // table itself.
        job.setRecord(QStringLiteral("a1"), unitRecord(QStringLiteral("x"), QStringLiteral("y")));
        QString pdf = file(QStringLiteral("never.pdf"));
        try {
            writePdf({job}, pdf);
            ADD_FAILURE() << "printed: " << c.expression;
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("paper/查.layout 第 3 行"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << e.message().toStdString();
        }
        EXPECT_FALSE(QFile::exists(pdf)) << c.expression;
    }
    // A group key that names no field, with the line of its "by".
    Job grouped(parseLayout(QStringLiteral("[group]\nby = 職稱\n[detail]\nheight = 5\ntext = 0, 0, 50, 5 | 姓名\n"),
                            QStringLiteral("paper/查.layout")),
                staff({}));
    try {
        paginate({grouped});
        ADD_FAILURE() << "an unknown group key was accepted";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("paper/查.layout 第 2 行：資料表沒有欄位「職稱」"))) << e.message().toStdString();
    }
    // A PDF that cannot be written names its file.
    Job plain(parseLayout(QStringLiteral("[title]\nheight = 5\ntext = 0, 0, 50, 5 | \"x\"\n"), QStringLiteral("t")));
    try {
        writePdf({plain}, file(QStringLiteral("missing/x.pdf")));
        ADD_FAILURE() << "wrote into a missing folder";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(file(QStringLiteral("missing/x.pdf")))) << e.message().toStdString();
    }
    // A unit record without its row is refused as well.
    Job job(parseLayout(QStringLiteral("[title]\nheight = 5\ntext = 0, 0, 50, 5 | a1.校名\n"), QStringLiteral("t")));
    job.setRecord(QStringLiteral("a1"), RowSet({FieldDef::text(QStringLiteral("校名"), 10)}));
    EXPECT_THROW(paginate({job}), Error);
}

// The printer for the output tests: PDF files, one per print, in the test's folder.
class ReportPrinting : public test::TempDirFixture {
protected:
    void SetUp() override {
        // The factory holds this fixture's pointer and numbers each printer it hands out, whether
        // or not anything is printed on it. A printer that is cancelled therefore uses up a number
        // without leaving a file.
        setPrinterFactory([this] {
            auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(file(QStringLiteral("print%1.pdf").arg(++m_prints)));
            return p;
        });
    }
    // Replaces the lambda before the fixture is destroyed; a later print would otherwise call it
    // through a dangling pointer.
    void TearDown() override { setPrinterFactory({}); }
    int m_prints = 0;
};

TEST_F(ReportPrinting, CopiesGoToThePrinterEachWithItsNumber) {
    Job job(loadLayoutFile(fixture(QStringLiteral("notice.layout"))));
    job.setRecord(QStringLiteral("a1"), unitRecord(QStringLiteral("晏衡國民小學"), QStringLiteral("113 年 05 月")));
    job.setValue(QStringLiteral("備"), QString());
    // Each copy asks the factory for its own printer, so three copies give print1.pdf to
    // print3.pdf, and file number c must carry copy number c.
    printCopies({job}, 3);
    ASSERT_EQ(m_prints, 3);
    for (int c = 1; c <= 3; ++c) {
        QString pdf = file(QStringLiteral("print%1.pdf").arg(c));
        ASSERT_EQ(pdfPages(pdf), 1);
        expectInOrder(pdfLines(pdf), {QStringLiteral("^第\\s*%1\\s*聯$").arg(c)});
    }
}

// Runs `drive` on the first visible dialog of type T once it is up.
template <class T> void whenShown(std::function<void(T*)> drive) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, drive] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<T*>(w); d && d->isVisible()) {
                // Stopped before `drive` runs, because the callback may process events and a
                // second timeout would drive the dialog again. deleteLater is needed since this
                // lambda belongs to the timer's connection and is still running.
                timer->stop();
                timer->deleteLater();
                drive(d);
                return;
            }
    });
    timer->start(20);
}

TEST_F(ReportPrinting, PrinterDialogThenPrinterAndCancelPrintsNothing) {
    Job job = registerJob(staff({{QStringLiteral("甲"), QStringLiteral("王大同"), 5}}));
    whenShown<QPrintDialog>([](QPrintDialog* d) { d->reject(); });
    EXPECT_FALSE(printWithDialog({job}));
    // The printer is created before the dialog is answered, so the cancelled run has used number
    // 1. That is why the accepted run below is looked for in print2.pdf.
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("print1.pdf"))));

    whenShown<QPrintDialog>([](QPrintDialog* d) {
        d->grab().save(test::screensDir() + QStringLiteral("/report_print_dialog.png"));
        d->accept();
    });
    EXPECT_TRUE(printWithDialog({job}));
    QString pdf = file(QStringLiteral("print2.pdf"));
    ASSERT_TRUE(QFile::exists(pdf));
    expectInOrder(pdfLines(pdf), {QStringLiteral("^王大同\\s+5$"), QStringLiteral("^承辦人")});
}

TEST_F(ReportPrinting, PreviewShowsEveryPageOfEveryLayout) {
    QList<std::tuple<QString, QString, int>> many;
    for (int i = 0; i < 60; ++i) many.append({QStringLiteral("總務處"), QStringLiteral("員%1").arg(i), 100});
    Job notice(loadLayoutFile(fixture(QStringLiteral("notice.layout"))));
    notice.setRecord(QStringLiteral("a1"), unitRecord(QStringLiteral("晏衡國民小學"), QStringLiteral("113 年 05 月")));
    notice.setValue(QStringLiteral("備"), QStringLiteral("無"));
    QList<Job> jobs{registerJob(staff(many)), notice};
    // The preview is measured against paginate itself, so the test does not depend on how many
    // rows fit a page. At least 3 pages means the register takes two or more besides the notice.
    const qsizetype expected = paginate(jobs).size();
    ASSERT_GE(expected, 3);

    // Stays at -1 if the preview widget is not found, which cannot equal a page count. Capturing
    // it by reference works because preview returns after the dialog has closed.
    int shown = -1;
    whenShown<QPrintPreviewDialog>([&shown](QPrintPreviewDialog* d) {
        auto* w = d->findChild<QPrintPreviewWidget*>();
        if (w) {
            // Makes the widget generate its pages now; otherwise the count could be taken before
            // they exist.
            w->updatePreview();
            shown = w->pageCount();
        }
        d->grab().save(test::screensDir() + QStringLiteral("/report_preview.png"));
        d->reject();
    });
    preview(jobs);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(m_prints, 1); // the preview's own printer, which printed nothing
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("print1.pdf"))));
}

} // namespace
