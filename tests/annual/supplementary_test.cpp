/*
 * Checks the supplementary health premium of one month, from pay records to the files built from
 * them. computeSupplementary collects income of several kinds from the ledgers and returns item
 * totals per insurance group, the insured amounts and a list of persons with a premium;
 * employerPremium and the file writers work from that result. The fixture holds a small month,
 * 113/02, with rows that must be left out or placed by a special rule. CSV and upload files are
 * compared byte for byte with golden files, and the breakdown workbook is read back through
 * LibreOffice.
 */
#include "annual/supplementary.h"
#include "annual_support.h"
#include "platform/core/error.h"
#include <QUrl>
#include <gtest/gtest.h>

using namespace lorq;
using namespace lorq::annual;
using dbf::RowSet;

namespace {

QString golden(const char* name) { return test::sourceDir() + QStringLiteral("/tests/annual/golden/") + QString::fromUtf8(name); }

class Supplementary : public test::AnnualFixture {
protected:
    void SetUp() override {
        AnnualFixture::SetUp();
        unit({{"校名", t("市立示範國中")}, {"統一編號", t("12345678")}, {"電話", t("02-27208889#1234567")},
              {"補保_比", d("0.0211")}});
        staff("00001", "王小明", "總務處", {{"保險", t("公保")}, {"支薪", t("1")}, {"身分證", t("A123456789")},
                                            {"郵號", t("110")}, {"縣市", t("臺北市")}, {"鄉鎮", t("信義區")}, {"地址", t("松仁路1號")}});
        staff("00002", "李大華", "總務處", {{"保險", t("勞保")}, {"支薪", t("1")}, {"身分證", t("B223456789")}});
        staff("00003", "陳講師", "教務處", {{"身分證", t("C123456789")}, {"地址", t("光復路2號, 3樓")}}); // no insurance here
        staff("00004", "林無保", "教務處", {{"保險", t("勞保")}, {"身分證", t("D123456789")}}); // labour, no insured amount
        // Two persons share the name 陳講師, so anything that groups by name instead of staff number
        // would merge their amounts.
        staff("00005", "陳講師", "教務處", {{"身分證", t("E123456789")}});                  // same name, another person
        put("b4", {{"年月", t("11302")}, {"no", t("00001")}, {"所得", n(50000)}, {"健額", n(45800)}, {"補充保費", n(95)}});
        put("b4", {{"年月", t("11302")}, {"no", t("00002")}, {"所得", n(30000)}, {"健額", n(30300)}});
        put("b4", {{"年月", t("11302")}, {"no", t("00004")}, {"所得", n(20000)}});
        // January's row, which must not enter the February totals.
        put("b4", {{"年月", t("11301")}, {"no", t("00001")}, {"所得", n(50000)}, {"健額", n(45800)}});
        put("b3", {{"年月", t("11302")}, {"no", t("00003")}, {"項", t("講座鐘點")}, {"發扣", n(1)}, {"應稅", n(30000)},
                   {"格式", t("50")}, {"補保", n(633)}});
        // Has a premium and is listed, but its format is not 50, so its 25000 stays out of the
        // item total.
        put("b3", {{"年月", t("11302")}, {"no", t("00003")}, {"項", t("審查費")}, {"發扣", n(1)}, {"應稅", n(25000)},
                   {"格式", t("9B")}, {"補保", n(528)}});
        put("b3", {{"年月", t("11302")}, {"no", t("00005")}, {"項", t("講座鐘點")}, {"發扣", n(1)}, {"應稅", n(28000)},
                   {"格式", t("")}, {"補保", n(591)}}); // an empty format: listed as 50, not in the item total
        // Counts in the item total but has no premium, so it doesn't appear in the list.
        put("b3", {{"年月", t("11302")}, {"no", t("00001")}, {"項", t("值班費")}, {"發扣", n(1)}, {"應稅", n(2000)}, {"格式", t("50")}});
        put("c3", {{"年月", t("11302")}, {"no", t("00003")}, {"應稅", n(1500)}}); // no insurance code: 公 column
        // Here 年月 holds the month alone, with the year in its own field, unlike the other ledgers
        // with a combined value such as 11302.
        put("c4", {{"年", t("113")}, {"年月", t("02")}, {"no", t("00002")}, {"應稅", n(90000)}, {"補保", n(1000)}});
        put("c6", {{"年月", t("11302")}, {"no", t("00001")}, {"應稅_金", n(40000)}, {"應稅_晉", n(800)}});
    }
    // Reduces each item row to its name and the 公 and 勞 columns.
    static QStringList items(const RowSet& rows) {
        QStringList out;
        for (int i = 0; i < rows.size(); ++i)
            out << QStringLiteral("%1 %2 %3").arg(rows.trimmed(i, u"項"), rows.number(i, u"公").toString(), rows.number(i, u"勞").toString());
        return out;
    }
    QTemporaryDir dir;
};

// With the combined flag off, 公 and 勞 are totalled apart. 非固應發 is 30000 + 2000 = 32000, from the
// two rows with format 50; fixed pay for 勞 is 30000 + 20000.
TEST_F(Supplementary, SeparateModeSplitsTheItemsByInsuranceGroup) {
    const SupplementaryMonth m = computeSupplementary(QStringLiteral("113"), QStringLiteral("02"), false);
    EXPECT_EQ(items(m.items), (QStringList{"固定薪資 50000 50000", "非固應發 32000 0", "小時加班 1500 0", "未休假補助 0 0",
                                           "教育補助 0 0", "年終獎金 0 90000", "考績獎金 40000 0", "晉級差額 800 0"}))
        << "林無保 is in the labour group without an insured amount";
    EXPECT_EQ(m.insuredPublic, Decimal(45800));
    EXPECT_EQ(m.insuredLabour, Decimal(30300));
    const EmployerPremium p = employerPremium(m.items, m.insuredPublic, m.insuredLabour, Decimal::fromString(u"0.0211"));
    // 50000 + 32000 + 1500 + 40000 + 800, the whole 公 column.
    EXPECT_EQ(p.salaryPublic, Decimal(124300));
    EXPECT_EQ(p.premiumPublic, Decimal(1656)) << "(124300 - 45800) x 2.11%, rounded";
    // 勞 has 50000 + 90000 = 140000; less 30300 that leaves 109700, and 2.11% of it is 2314.67,
    // rounded to 2315.
    EXPECT_EQ(p.premiumLabour, Decimal(2315));

    // A row needs a premium to be listed, so 林無保 and the fixed pay of 李大華 are absent. The row with
    // an empty format shows 50.
    QStringList list;
    for (int i = 0; i < m.list.size(); ++i)
        list << QStringLiteral("%1 %2 %3 %4").arg(m.list.trimmed(i, u"姓名"), m.list.trimmed(i, u"項"), m.list.trimmed(i, u"格式"),
                                                  m.list.number(i, u"補保").toString());
    EXPECT_EQ(list, (QStringList{"王小明 固定薪資 50 95", "李大華 年終獎金 50 1000", "陳講師 講座鐘點 50 633",
                                 "陳講師 審查費 9B 528", "陳講師 講座鐘點 50 591"}))
        << "by name; no award rows";
}

// With the flag on, both groups fall into the 公 column: 50000 + 50000 fixed pay and 45800 + 30300
// insured. The 勞 column stays in place with 0, so readers of the table need no second layout.
TEST_F(Supplementary, CombinedModeHasOneColumnAndAPremiumNeverBelowZero) {
    const SupplementaryMonth m = computeSupplementary(QStringLiteral("113"), QStringLiteral("02"), true);
    EXPECT_EQ(m.items.fieldIndex(u"軍"), 3);
    EXPECT_EQ(items(m.items).value(0), QStringLiteral("固定薪資 100000 0"));
    EXPECT_EQ(m.insuredPublic, Decimal(76100));
    EXPECT_EQ(m.insuredLabour, Decimal(0));
    // An insured amount above the salaries would make the difference negative; the premium stops
    // at 0.
    EXPECT_EQ(employerPremium(m.items, Decimal(999999), Decimal(), Decimal::fromString(u"0.0211")).premiumPublic, Decimal(0));
    EXPECT_EQ(supplementaryYears(), (QStringList{"113"}));
}

TEST_F(Supplementary, CsvAndUploadFilesMatchTheGoldenBytes) {
    const SupplementaryMonth m = computeSupplementary(QStringLiteral("113"), QStringLiteral("02"), false);
    // Pairs each golden file with the writer that must reproduce it. The lambdas refer to m and
    // dir, so both have to outlive the loop.
    struct File {
        const char* golden;
        std::function<QString()> write;
    } files[] = {
        {"所得人基本資料.csv", [&] { return writePayeeCsv(m, dir.path()); }},
        {"扣繳補充保險費.csv", [&] { return writePremiumCsv(m, false, dir.path()); }},
        {"扣繳補充保險費_明細.csv", [&] { return writePremiumCsv(m, true, dir.path()); }},
        {"DPR123456781140301001.txt", [&] { return writeUploadFile(m, QDate(2025, 3, 1), dir.path()); }},
    };
    for (const File& f : files) {
        SCOPED_TRACE(f.golden);
        const QString path = f.write();
        const QByteArray got = test::readFile(path);
        // Setting the variable stores the new output as golden. QFile::copy doesn't overwrite, so
        // the old golden file has to be deleted first or it stays as it was.
        if (qEnvironmentVariableIsSet("LORQ_WRITE_GOLDEN")) QFile::copy(path, golden(f.golden));
        EXPECT_EQ(got, test::readFile(golden(f.golden))) << got.toStdString();
    }
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("DPR123456781140301001.txt"))));
    // Every line has a fixed length in bytes, not characters, and splitting at the line feed
    // leaves the carriage return on it.
    for (const QByteArray& line : test::readFile(dir.filePath(QStringLiteral("DPR123456781140301001.txt"))).split('\n'))
        if (!line.isEmpty()) {
            EXPECT_EQ(line.size(), 201) << "200 bytes and the CR";
        }
}

TEST_F(Supplementary, UploadRefusesANegativeAmountNamingThePerson) {
    SupplementaryMonth m = computeSupplementary(QStringLiteral("113"), QStringLiteral("02"), false);
    // Row 0 is 王小明, the first by name. The amount is changed in the computed result, so the check
    // has to sit in the writer.
    m.list.set(0, u"應稅", Decimal(-5));
    try {
        writeUploadFile(m, QDate(2025, 3, 1), dir.path());
        ADD_FAILURE() << "not refused";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("王小明"))) << e.message().toStdString();
    }
    // The refusal must come without leaving a partly written file.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(Supplementary, UploadRefusesABusinessNumberThatIsNotEightDigits) {
    const SupplementaryMonth m = computeSupplementary(QStringLiteral("113"), QStringLiteral("02"), false);
    // The last two are eight characters long, so a length check alone isn't enough: one has a
    // slash, which would split the file name into a path, and the other has full-width digits,
    // which QChar::isDigit accepts.
    for (const char* number : {"1234567X", "1234567", "", "12/45678", "１２３４５６７８"}) {
        SCOPED_TRACE(number);
        // The month was computed before this change and is refused all the same: the writer takes
        // the number from the unit record at the time of writing.
        unit({{"統一編號", t(number)}});
        try {
            writeUploadFile(m, QDate(2025, 3, 1), dir.path());
            ADD_FAILURE() << "not refused";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("統一編號"))) << e.message().toStdString();
        }
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }
}

// Years count from 1911, so 113 is 2024, a leap year with February 29, and 114 is 2025, where the
// month ends on the 28th.
TEST(SupplementaryDates, PaymentDateIsTheLastDayOfTheMonth) {
    EXPECT_EQ(paymentDate(QStringLiteral("113"), QStringLiteral("02")), QStringLiteral("1130229"));
    EXPECT_EQ(paymentDate(QStringLiteral("114"), QStringLiteral("02")), QStringLiteral("1140228"));
    EXPECT_EQ(paymentDate(QStringLiteral("113"), QStringLiteral("12")), QStringLiteral("1131231"));
    EXPECT_EQ(rocDate7(QDate(2025, 3, 1)), QStringLiteral("1140301"));
}

TEST_F(Supplementary, BreakdownNamesAPersonAddedByAnAmountWhateverTheStaffNumbersLength) {
    // A staff number of two characters instead of five, with no fixed pay this month, so the
    // person enters the breakdown through the 700 alone.
    staff("77", "短號碼", "教務處");
    put("b3", {{"年月", t("11302")}, {"no", t("77")}, {"項", t("值班費")}, {"發扣", n(1)}, {"應稅", n(700)}, {"格式", t("50")}});
    const RowSet rows = breakdownRows(computeSupplementary(QStringLiteral("113"), QStringLiteral("02"), false));
    bool found = false;
    // 700 occurs nowhere else in that column and so identifies the row; the flag makes a missing
    // row fail as well.
    for (int i = 0; i < rows.size(); ++i)
        if (rows.number(i, u"非固應發") == Decimal(700)) {
            EXPECT_EQ(rows.trimmed(i, u"姓名"), QStringLiteral("短號碼"));
            found = true;
        }
    EXPECT_TRUE(found);
}

TEST_F(Supplementary, BreakdownWorkbookAsLibreOfficeReadsIt) {
    if (!test::have(QStringLiteral("soffice"))) GTEST_SKIP() << "LibreOffice is missing";
    const SupplementaryMonth m = computeSupplementary(QStringLiteral("113"), QStringLiteral("02"), false);
    const QString path = writeBreakdown(m, dir.path());
    QTemporaryDir work;
    // A profile of its own keeps the conversion apart from a LibreOffice already running for this
    // user and from that user's settings.
    const QString profile = QUrl::fromLocalFile(work.filePath(QStringLiteral("profile"))).toString();
    QByteArray out;
    // The filter numbers ask for commas, double quotes and UTF-8. LibreOffice names the result
    // after the workbook, so the name read below also checks the name writeBreakdown chose.
    ASSERT_EQ(test::run(QStringLiteral("soffice"),
                        {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                         QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("--outdir"), work.path(), path},
                        &out),
              0)
        << out.toStdString();
    QStringList lines = QString::fromUtf8(test::readFile(QDir(work.path()).filePath(QStringLiteral("單位負擔個人明細.csv")))).split(u'\n');
    // Line ends and empty lines are dropped, since they depend on the converter and not on the
    // workbook.
    for (QString& l : lines)
        if (l.endsWith(u'\r')) l.chop(1);
    lines.removeAll(QString());
    EXPECT_EQ(lines, (QStringList{
                         "單位,支薪,保,姓名,健保投保額,固定薪資,非固應發,小時加班,未休假補助,教育補助,年終獎金,考績獎金,晉級差額",
                         "總務處,編制內人員,公,王小明,45800,50000,2000,0,0,0,0,40000,800",
                         ",,,陳講師,0,0,30000,0,0,0,0,0,0",
                         ",,公,小計,45800,50000,32000,0,0,0,0,40000,800",
                         ",,勞,林無保,0,20000,0,0,0,0,0,0,0",
                         "總務處,編制內人員,勞,李大華,30300,30000,0,0,0,0,90000,0,0",
                         ",,勞,小計,30300,50000,0,0,0,0,90000,0,0",
                     }))
        << "the non-fixed pay of a person outside the list is placed before the 公 subtotal";
}

} // namespace
