/*
 * Checks the text files exchanged with other systems: fixed-width Big5 records going out and CSV
 * coming in. Text fields are cut or padded to an exact byte width, while numbers that do not fit
 * are refused. Writer gathers chained fields into lines and touches the target only at commit, so
 * an error or an abandoned writer leaves the earlier file as it was. CsvReader skips the header
 * and returns one record per call, along with its line number. Errors must name the file, and a
 * decoding error also the line.
 */
#include "platform/core/textfile.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "support/fixture.h"
#include <QFile>
#include <gtest/gtest.h>
#include <limits>

namespace tf = lorq::textfile;
using lorq::test::TempDirFixture;

namespace {

// Expects text that Big5 can hold, since the result is dereferenced unchecked.
QByteArray b5(const char16_t* s) { return *lorq::big5::encode(QStringView(s)); }

QByteArray get(const QString& path) {
    QFile f(path);
    // The marker makes a file that cannot be opened differ from an empty one in a failed
    // comparison.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class TextFileTest : public TempDirFixture {};

} // namespace

TEST(TextField, WidthCountsBig5BytesAndCutsAtACharacterBoundary) {
    struct Case {
        const char16_t* text;
        int width;
        tf::Align align;
        QByteArray expected;
    };
    const Case cases[] = {
        {u"王小明", 10, tf::Align::Left, b5(u"王小明") + "    "},  // six bytes, four blanks
        {u"王小明", 10, tf::Align::Right, "    " + b5(u"王小明")},
        {u"王小明", 6, tf::Align::Left, b5(u"王小明")},            // exactly full
        {u"王小明", 5, tf::Align::Left, b5(u"王小") + " "},        // never half a character
        {u"A王", 2, tf::Align::Left, "A "},
        {u"A王", 2, tf::Align::Right, " A"},
        {u"12345678", 4, tf::Align::Left, "1234"},
        {u"", 3, tf::Align::Left, "   "},
        {u"王", 0, tf::Align::Left, ""},
    };
    for (const Case& c : cases) {
        QByteArray got = tf::textField(c.text, c.width, c.align, QStringLiteral("檔案「x」"));
        EXPECT_EQ(got, c.expected) << QString::fromUtf16(c.text).toStdString() << " width " << c.width;
        // Holds for each case, including width 0 and a character that does not fit: later fields
        // in a record depend on this one filling its place exactly.
        EXPECT_EQ(got.size(), c.width);
    }
}

TEST(NumberField, RightAlignedZerosOrBlanksAndNeverCut) {
    struct Case {
        qint64 value;
        int width;
        tf::Fill fill;
        const char* expected; // nullptr: refused
    };
    // With zeros the sign comes first and the filling after it, as in -00045; with blanks the
    // filling comes before the sign. The smallest qint64 takes 19 digits and a sign, exactly 20
    // places, and cannot be negated within its own type.
    const Case cases[] = {
        {123, 6, tf::Fill::Zeros, "000123"},
        {123, 6, tf::Fill::Blanks, "   123"},
        {0, 3, tf::Fill::Zeros, "000"},
        {-45, 6, tf::Fill::Zeros, "-00045"},
        {-45, 6, tf::Fill::Blanks, "   -45"},
        {123456, 6, tf::Fill::Zeros, "123456"},
        {1234567, 6, tf::Fill::Zeros, nullptr},   // a cut amount would pay the wrong sum
        {-12345, 5, tf::Fill::Blanks, nullptr},   // the sign needs a place too
        {std::numeric_limits<qint64>::min(), 20, tf::Fill::Zeros, "-9223372036854775808"},
    };
    for (const Case& c : cases) {
        if (c.expected) {
            EXPECT_EQ(tf::numberField(c.value, c.width, c.fill, QStringLiteral("檔案「x」")), QByteArray(c.expected));
        } else {
            // The context passed in must come back in the message, so that the user learns which
            // file was not produced.
            try {
                tf::numberField(c.value, c.width, c.fill, QStringLiteral("檔案「轉帳.txt」"));
                ADD_FAILURE() << c.value << " fitted into " << c.width;
            } catch (const lorq::Error& e) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("轉帳.txt"))) << e.what();
            }
        }
    }
}

TEST_F(TextFileTest, WriterWritesBig5RecordsWithCrLfOnlyOnCommit) {
    QString path = file(QStringLiteral("未讀.txt"));
    {
        tf::Writer w(path);
        // 王小明 takes six of the eight bytes, leaving two blanks. number fills with zeros unless
        // told otherwise, so 1500 in seven places is 0001500.
        w.text(u"王小明", 8).number(1500, 7).raw("X").endLine();
        // Right-aligned 李四 gets four blanks before its four bytes. plain adds its text without a
        // width, so nothing is padded or cut.
        w.text(u"李四", 8, tf::Align::Right).number(-20, 7, tf::Fill::Blanks).plain(u"備註").endLine();
        EXPECT_FALSE(QFile::exists(path)); // nothing there before commit
        w.commit();
    }
    EXPECT_EQ(get(path), b5(u"王小明") + "  0001500X\r\n" + "    " + b5(u"李四") + "    -20" + b5(u"備註") + "\r\n");
}

TEST_F(TextFileTest, WriterRefusesACharacterOutsideBig5AndKeepsThePreviousFile) {
    QString path = file(QStringLiteral("轉帳.txt"));
    put(path, "previous\r\n");
    try {
        tf::Writer w(path);
        // A good line comes first, to show that it does not reach the file when a later one fails.
        w.text(u"林", 4).endLine();
        w.text(u"陳𠀋明", 10); // a character Big5 does not have
        w.commit();
        ADD_FAILURE() << "written";
    } catch (const lorq::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("轉帳.txt"))) << e.what();
        // This character is a surrogate pair in UTF-16, so the message must quote both halves
        // together to contain it.
        EXPECT_TRUE(e.message().contains(QStringLiteral("𠀋"))) << e.what();
    }
    EXPECT_EQ(get(path), QByteArray("previous\r\n"));
    // Without commit the file stays as it was too.
    { tf::Writer w(path); w.plain(u"half").endLine(); }
    EXPECT_EQ(get(path), QByteArray("previous\r\n"));
}

TEST_F(TextFileTest, CsvReaderSkipsTheHeaderAndHonoursQuotes) {
    // Each line tests one rule: commas within quotes do not separate, a doubled quote stands for
    // one, and a line feed within quotes belongs to the field. The last record has no line end,
    // and its final 1A byte must not become part of the field.
    QByteArray csv = b5(u"姓名,金額,備註") + "\r\n" +                 // header, never a record
                     b5(u"王小明,1500,") + "\r\n" +                   // empty last field
                     "\"" + b5(u"李,四") + "\",\"2,000\",\"say \"\"hi\"\"\"\r\n" +
                     "\r\n" +                                          // blank line skipped
                     " \"" + b5(u"陳") + "\" ,300,\"two\nlines\"\n" + // blanks before a quote, LF ends
                     "last,1,x\x1a";                                   // DOS end-of-file mark
    put(file(QStringLiteral("匯入.csv")), csv);
    tf::CsvReader r(file(QStringLiteral("匯入.csv")));
    QList<QStringList> got;
    QList<int> lines;
    QStringList f;
    while (r.next(f)) {
        got << f;
        // Read after next, so the number belongs to the record just returned.
        lines << r.lineNumber();
    }
    // The blank before the opening quote is dropped, but the one after the closing quote stays,
    // hence 陳 followed by a blank.
    const QList<QStringList> expected = {
        {QStringLiteral("王小明"), QStringLiteral("1500"), QString()},
        {QStringLiteral("李,四"), QStringLiteral("2,000"), QStringLiteral("say \"hi\"")},
        {QStringLiteral("陳 "), QStringLiteral("300"), QStringLiteral("two\nlines")},
        {QStringLiteral("last"), QStringLiteral("1"), QStringLiteral("x")},
    };
    EXPECT_EQ(got, expected);
    EXPECT_EQ(lines, (QList<int>{2, 3, 5, 7}));
}

TEST_F(TextFileTest, CsvReaderNamesTheFileAndLineItCannotDecode) {
    // In the first case the comma, 2C, is no valid second byte and must not be swallowed as half
    // of a character. In the third, 30 lies below 40, where second bytes begin.
    const QByteArray bad[] = {
        "\xa4,2",     // a lead byte whose second byte is not Big5
        "2,\xa4",     // a lead byte that lost its second byte at the line end
        "\xa1\x30,2",
    };
    for (const QByteArray& line : bad) {
        put(file(QStringLiteral("扣款.csv")), "no,amount\r\n" + b5(u"王,1") + "\r\n" + line + "\r\n" + b5(u"李,3") + "\r\n");
        tf::CsvReader r(file(QStringLiteral("扣款.csv")));
        QStringList f;
        ASSERT_TRUE(r.next(f));
        try {
            r.next(f);
            ADD_FAILURE() << "decoded " << line.toHex().constData();
        } catch (const lorq::Error& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("扣款.csv"))) << e.what();
            EXPECT_TRUE(e.message().contains(QStringLiteral("第 3 行"))) << e.what();
        }
    }
}

TEST_F(TextFileTest, CsvReaderOfAMissingFileSaysSo) {
    try {
        tf::readCsv(file(QStringLiteral("無此檔.csv")));
        ADD_FAILURE();
    } catch (const lorq::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("無此檔.csv"))) << e.what();
    }
    // A file with only a header is valid and gives an empty list, so a caller can tell "no
    // records" from "no file".
    put(file(QStringLiteral("只有標題.csv")), "a,b\r\n");
    EXPECT_TRUE(tf::readCsv(file(QStringLiteral("只有標題.csv"))).isEmpty());
}
