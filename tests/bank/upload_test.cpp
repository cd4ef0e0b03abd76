// The remuneration upload lines and file, held against golden files.
#include "upload_fixture.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/core/rocdate.h"
#include <QDir>
#include <QFile>

using namespace lorq;
using namespace lorq::bank;
using namespace lorq::bank::test;
using upload::Item;

namespace {

// Read from the source tree as raw bytes, so the comparison covers the encoding, the padding and
// the line ends as well as the text.
QByteArray golden(const char* name) {
    return lorq::test::readFile(lorq::test::sourceDir() + QStringLiteral("/tests/bank/fixtures/") + QString::fromUtf8(name));
}

// Runs make, store and writeFile without the screen, so the lines can be checked both in memory
// and as bytes in the file.
class Upload : public UploadFixture {
protected:
    // Makes the lines, stores them and writes the file; returns its bytes.
    QByteArray writeMonth(const QSet<Item>& ticked, const upload::HeaderInput& header, upload::Making* made = nullptr) {
        // The fixed time makes the result repeatable: 14:05:09 on this day becomes 1140603140509,
        // the ending of the file name.
        const upload::Making m = upload::make(sources(), header, QStringLiteral("11405"), ticked,
                                              QDateTime(QDate(2025, 6, 3), QTime(14, 5, 9)));
        if (made) *made = m;
        Table head = Table::open(root::table(QStringLiteral("up/首")), dbf::OpenMode::Exclusive);
        Table lines = Table::open(root::table(QStringLiteral("up/中")), dbf::OpenMode::Exclusive);
        const int row = upload::headerRow(head);
        // These are the header fields that come from neither the source tables nor the making.
        // They must be in the row before writeFile, which gets its header from this table alone.
        head.setValues(row, {{QStringLiteral("a01"), Value(header.agency)}, {QStringLiteral("a03"), t("0")},
                             {QStringLiteral("a04"), t("E123456789")}, {QStringLiteral("a05"), t("張承辦")},
                             {QStringLiteral("a06"), t("02-23456789")}, {QStringLiteral("a07"), t("pay@example.org")},
                             {QStringLiteral("a12"), t("1")}});
        // writeFile is given the two tables and not the making, so the lines have to be stored
        // first.
        upload::store(lines, head, m);
        path = upload::writeFile(head, lines, root::file(QStringLiteral("a")));
        return lorq::test::readFile(path);
    }
    // Kept from the last writeMonth, so that a test can check the file name too.
    QString path;
};

// Two orders are at work here: m.lines keeps the order of the boxes, which the codes below check,
// while the order by ID parts belongs to the file and is covered by the golden bytes.
TEST_F(Upload, EveryItemOfTheMonthMakesItsLinesInTheFileSortedByTheIdParts) {
    QSet<Item> all;
    for (Item i : upload::items()) all.insert(i);
    upload::Making m;
    const QByteArray bytes = writeMonth(all, {QStringLiteral("AB12345678"), QStringLiteral("0"), QStringLiteral("1")}, &m);
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("AB12345678.1140603140509"));
    EXPECT_EQ(bytes, golden("upload_all.txt"));
    // 5 persons with lines and the agency.
    EXPECT_EQ(m.persons, QStringLiteral("000006"));
    // The count is padded with zeros to six digits, so 20 lines give 000020.
    EXPECT_EQ(m.count, QStringLiteral("%1").arg(m.lines.size(), 6, 10, QChar(u'0')));
    for (const QByteArray& line : bytes.split('\n')) {
        // The file ends with a line feed, so the split leaves an empty last piece.
        if (line.isEmpty()) continue;
        // Splitting at the line feed leaves the CR on each piece, hence the extra byte. The width
        // is in bytes, not characters, which matters for the Chinese text.
        EXPECT_EQ(line.size(), upload::kLineWidth + 1) << "180 bytes and CR: " << line.toStdString();
        EXPECT_TRUE(line.endsWith('\r'));
    }
    QStringList codes;
    for (const auto& l : m.lines) codes << l.a[3];
    // In the order of the boxes and, inside the salary box, of the codes.
    EXPECT_EQ(codes, QStringList({"A0001", "A0001", "A00011", "A0003", "A0016", "B1001", "B10011", "B2004", "C1001", "C1009",
                                  "D1001", "E0001", "E0002", "E0002", "E0004", "F0001-1", "F0002-1", "F0055-0", "G1001-0",
                                  "G1002-0"}));
    // line is an index into m.lines, so a new item or a changed code order shifts these numbers.
    // The code list above shows which line each one means, for example 7 for B2004.
    struct Case {
        int line;
        int field;
        const char* value;
        const char* why;
    };
    const Case cases[] = {
        {0, 5, "5", "a professional key from 1 to 14"},
        {1, 5, "  ", "a key outside 1 to 14 gives two blanks, and no B1001 line"},
        {2, 7, "0625", "the teacher's grade key"},
        {4, 6, "60", "the rank 上尉"},
        {7, 12, "00000000", "the teacher's B2004 even with no professional allowance"},
        {9, 5, "主任", "the first 公 post with the teacher's supervisory amount"},
        {10, 15, "1", "the regional kind"},
        {11, 14, "0015", "1.5 children in tenths"},
        {15, 12, "00005000", "overtime of the persons on the staff, summed into the agency line"},
        {15, 11, "A", "the agency code split as an ID"},
        {15, 31, "B123", ""},
        {15, 4, "45678", ""},
        {16, 12, "00000000", "no duty pay: the agency line carries 0"},
        {17, 12, "00002469", "the pay for leave not taken only, 1,234.5 x 2 rounded"},
        {14, 17, "01", "the funeral subsidy's mark"},
    };
    // For the agency lines AB12345678 is cut like a personal ID: A goes to field 11, B123 to field
    // 31 and 45678 to field 4.
    for (const Case& c : cases) EXPECT_EQ(m.lines[c.line].a[c.field], QString::fromUtf8(c.value)) << c.why;
}

TEST_F(Upload, OnePersonWithTheOvertimeAgencyLineCountsTwoPersons) {
    {
        Table b4 = Table::open(table("b4"), dbf::OpenMode::Exclusive);
        // Row 0 is the 11405 pay of 00001, the one person left on the staff.
        b4.setNumber(0, QStringLiteral("月支薪額"), Decimal(12345));
        Table b1 = Table::open(table("b1"), dbf::OpenMode::Exclusive);
        for (int r = 1; r < b1.rowCount(); ++r) b1.markDeleted(r); // only 王公務 stays on the staff
    }
    // Marking a row deleted does not remove it; the four other persons drop out only while deleted
    // rows are hidden. The setting is turned back once the file is written.
    dbf::setHideDeleted(true);
    upload::Making m;
    const QByteArray bytes =
        writeMonth({Item::Salary, Item::Overtime}, {QStringLiteral("AB12345678"), QStringLiteral("1"), QString()}, &m);
    dbf::setHideDeleted(false);
    EXPECT_EQ(bytes, golden("upload_one.txt"));
    EXPECT_EQ(m.persons, QStringLiteral("000002")) << "the person and the agency";
    // Three lines for the person (base pay, professional and supervisory allowance) and one for
    // the agency's overtime. The regional allowance has an amount but was not ticked.
    EXPECT_EQ(m.count, QStringLiteral("000004"));
    EXPECT_EQ(m.lines[0].a[12], QStringLiteral("00012345"));
    // The overtime rows belong to 00002, 00003 and 00009, none of them on the staff now. The
    // agency line is still made, with zero, and still counts as a person.
    EXPECT_EQ(m.lines[3].a[12], QStringLiteral("00000000")) << "overtime of persons off the staff is not summed";
}

TEST_F(Upload, AnAmountThatDoesNotFitOrABadAgencyCodeWritesNothing) {
    {
        Table b4 = Table::open(table("b4"), dbf::OpenMode::Exclusive);
        // Row 0 belongs to 00001, whose professional allowance goes into the B1001 line. An amount
        // field holds eight digits and has no place for a sign.
        b4.setNumber(0, QStringLiteral("專業加給"), Decimal(-5));
    }
    try {
        upload::make(sources(), {QStringLiteral("AB12345678"), QString(), QString()}, QStringLiteral("11405"), {Item::Salary},
                     QDateTime::currentDateTime());
        ADD_FAILURE() << "a negative amount was made";
    } catch (const Error& e) {
        // The message has to name both the person and the code, so that the user can find the
        // wrong amount.
        EXPECT_TRUE(e.message().contains(QStringLiteral("王公務"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("B1001")));
    }
    // The agency code becomes the first part of the file name, so an empty code, a path separator,
    // a parent folder or a drive colon must be refused.
    for (const char* agency : {"", "AB/123", "..", "A:B"}) {
        Table head = Table::open(root::table(QStringLiteral("up/首")), dbf::OpenMode::Exclusive);
        const int row = upload::headerRow(head);
        // a13 holds the time stamp that would form the rest of the name.
        head.setValues(row, {{QStringLiteral("a01"), t(agency)}, {QStringLiteral("a13"), t("1140603140509")}});
        Table lines = Table::open(root::table(QStringLiteral("up/中")), dbf::OpenMode::Exclusive);
        EXPECT_THROW(upload::writeFile(head, lines, root::file(QStringLiteral("a"))), Error) << agency;
    }
    // The folder may or may not have been created by then; what counts is that it holds no file.
    EXPECT_FALSE(QDir(root::file(QStringLiteral("a"))).exists() &&
                 !QDir(root::file(QStringLiteral("a"))).entryList(QDir::Files).isEmpty());
}

TEST_F(Upload, TheEastRegionBirthAndVacationLinesTakeTheirRowsByExactItemName) {
    {
        Table b3 = Table::open(table("b3"), dbf::OpenMode::Exclusive);
        auto item = [&](const char* no, const char* name, const char* amount, int cls) {
            b3.append(row({{"年月", t("11405")}, {"no", t(no)}, {"項", t(name)}, {"發扣", Value(Decimal(cls))}, {"金額", n(amount)}}));
        };
        item("00002", "生育補助", "7000", 1);
        item("00005", "生育補助", "3000", 2);   // a deduction: no line
        item("00003", "休假補助", "16000", 1);
        item("00001", "休假補助費", "8000", 1); // ticks the box (begins with) but is not the item
    }
    // The held tables were opened before the rows were added, so they are opened again for
    // sources(), in the same order as in SetUp.
    held.clear();
    for (const char* name : {"b1", "b3", "b4", "a2", "c4", "c5", "c6", "c7"}) held.push_back(Table::open(table(name)));
    // The boxes are decided by how an item name begins, but the lines by the whole name, so
    // offered() and make() are checked separately on the same rows.
    const upload::Offered o = upload::offered(sources(), QStringLiteral("11405"), QStringLiteral("114"));
    EXPECT_TRUE(o.ticked.contains(Item::Birth));
    EXPECT_TRUE(o.ticked.contains(Item::Vacation));
    // Regional kind 3 selects D1003, and unlike kind 1 with D1001 it leaves field 15 empty. The
    // E0003 line carries 7000 and not 10000, because the 3000 of 00005 is a deduction.
    const upload::Making m =
        upload::make(sources(), {QStringLiteral("AB12345678"), QStringLiteral("0"), QStringLiteral("3")}, QStringLiteral("11405"),
                     {Item::Regional, Item::Birth, Item::Vacation}, QDateTime(QDate(2025, 6, 3), QTime(14, 5, 9)));
    // code, a11, a31, a04, a12, a15, a17
    const QStringList expected[] = {{"D1003", "A", "1234", "56789", "00001000", "", ""},
                                    {"E0003", "B", "2234", "56789", "00007000", "", ""},
                                    {"F0056-0", "C", "1234", "56789", "00016000", "", "01"}};
    // An ASSERT, because the loop below indexes three lines.
    ASSERT_EQ(m.lines.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const upload::Line& l = m.lines[i];
        EXPECT_EQ(QStringList({l.a[3], l.a[11], l.a[31], l.a[4], l.a[12], l.a[15], l.a[17]}), expected[i]) << i;
    }
    // Three different persons and no agency line, since neither overtime nor duty pay is ticked.
    EXPECT_EQ(m.persons, QStringLiteral("000003"));
    EXPECT_EQ(m.count, QStringLiteral("000003"));
}

// Years before 100 have two digits, so 9912 gets a leading zero; a key that already has five
// digits stays as it is.
TEST(UploadMonth, TheMonthKeyTakesFiveDigits) {
    EXPECT_EQ(upload::fiveDigitMonth(QStringLiteral("9912")), QStringLiteral("09912"));
    EXPECT_EQ(upload::fiveDigitMonth(QStringLiteral("11405")), QStringLiteral("11405"));
}

} // namespace
