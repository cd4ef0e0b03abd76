/*
 * Checks what is produced from a year's data: sorted lists, item totals, mail rows, the income
 * certificate and the statement print. Some outputs start from gathered lines, others read the
 * tables by year. The shared staff include one person whose unit is not in a7, because the outputs
 * differ in whom they leave out: lists and mail need a known unit, while totals need only a staff
 * record.
 */
#include "annual/gathering.h"
#include "annual/income_outputs.h"
#include "annual_support.h"
#include <gtest/gtest.h>

using namespace lorq;
using namespace lorq::annual;
using dbf::RowSet;

namespace {

class IncomeOutputs : public test::AnnualFixture {
protected:
    void SetUp() override {
        AnnualFixture::SetUp();
        // inx sets the unit order, so 總務處 with 001 comes before 教務處 although it is added second.
        // 人事室 gets no row here.
        put("a7", {{"單位", t("教務處")}, {"inx", t("002")}});
        put("a7", {{"單位", t("總務處")}, {"inx", t("001")}});
        staff("00001", "王小明", "教務處", {{"mail", t("wang@school.example")}, {"郵號", t("110")}, {"縣市", t("臺北市")}});
        staff("00002", "李大華", "總務處", {{"mail", t("li@school.example")}});
        staff("00003", "陳無單位", "人事室", {{"mail", t("chen@school.example")}});
    }
    static QStringList column(const RowSet& rows, const char* field) {
        QStringList out;
        for (int i = 0; i < rows.size(); ++i) out << rows.trimmed(i, QString::fromUtf8(field));
        return out;
    }
};

TEST_F(IncomeOutputs, ListsJoinStaffAndUnitsAndTotalsCountEveryoneInTheStaffTable) {
    put("b4", {{"年月", t("11302")}, {"no", t("00001")}, {"所得", n(100)}});
    put("b4", {{"年月", t("11301")}, {"no", t("00001")}, {"所得", n(200)}});
    put("b4", {{"年月", t("11301")}, {"no", t("00002")}, {"所得", n(300)}, {"稅", n(3)}});
    put("b4", {{"年月", t("11301")}, {"no", t("00003")}, {"所得", n(400)}});
    put("b4", {{"年月", t("11301")}, {"no", t("00009")}, {"所得", n(500)}});
    const RowSet lines = gather(QStringLiteral("113"));
    // 00003 has no a7 unit and 00009 has no staff record, so neither appears in the notices.
    const RowSet notices = lineList(lines, LineList::Notices);
    EXPECT_EQ(column(notices, "no"), (QStringList{"00002", "00001", "00001"})) << "unit order, name, item text";
    EXPECT_EQ(column(notices, "項"), (QStringList{"01月固定所得", "01月固定所得", "02月固定所得"}));
    EXPECT_EQ(notices.fields().size(), lines.fields().size() + 7);
    EXPECT_EQ(lineList(lines, LineList::Archive).fields().size(), lines.fields().size() + 2);

    // January comes to 200 + 300 + 400 = 900; the 500 of 00009 stays out.
    const RowSet totals = itemTotals(lines);
    EXPECT_EQ(column(totals, "inx"), (QStringList{"01月固定所得", "02月固定所得"}));
    EXPECT_EQ(totals.number(0, u"金"), Decimal(900)) << "the person without a unit counts, the unknown number not";
    EXPECT_EQ(totals.number(0, u"稅"), Decimal(3));
}

TEST_F(IncomeOutputs, MailCarriesSixtySlotsAndTheWholeYearsSums) {
    // The padded numbers make text order equal number order, so items 01 to 60 fill the slots. All
    // 65 rows still count in the sums: 65 × 10 = 650 and 65 × 1 = 65.
    for (int i = 1; i <= 65; ++i)
        put("b3", {{"年月", t("11305")}, {"no", t("00001")}, {"項", dbf::Value(QStringLiteral("項目%1").arg(i, 2, 10, QChar(u'0')))},
                   {"發扣", n(1)}, {"應稅", n(10)}, {"稅", n(1)}});
    put("b3", {{"年月", t("11305")}, {"no", t("00003")}, {"項", t("值班")}, {"發扣", n(1)}, {"應稅", n(10)}});
    const RowSet rows = mailRows(gather(QStringLiteral("113")));
    ASSERT_EQ(column(rows, "no"), (QStringList{"00001"})) << "no unit, no mail";
    EXPECT_EQ(rows.number(0, u"得"), Decimal(650));
    EXPECT_EQ(rows.number(0, u"稅"), Decimal(65));
    EXPECT_EQ(rows.trimmed(0, u"項01"), QStringLiteral("05月項目01"));
    EXPECT_EQ(rows.trimmed(0, u"項60"), QStringLiteral("05月項目60"));
    // Read with text(), because the amount is padded on the left to seven characters and trimmed()
    // would hide that.
    EXPECT_EQ(rows.text(0, u"得60"), QStringLiteral("     10"));
    EXPECT_EQ(rows.trimmed(0, u"地址"), QStringLiteral("110臺北市"));
    const QStringList keys = mailKeys();
    // Ten general keys, and three for each of the 60 slots.
    EXPECT_EQ(keys.size(), 10 + 180);
    EXPECT_EQ(keys.mid(0, 3), (QStringList{"校名", "年月", "姓名"}));
}

TEST_F(IncomeOutputs, CertificateTitleRunsFromTheFirstToTheLastMonth) {
    staff("00004", "張小芳", "總務處", {{"職稱", t("幹事")}});
    // December is stored before March, so the title and the last pay must follow 年月, not row
    // order. The year's sums are 31000 + 30000 = 61000 and 5000 + 5000 = 10000.
    put("b4", {{"年月", t("11312")}, {"no", t("00004")}, {"月支薪額", n(31000)}, {"專業加給", n(5000)}});
    put("b4", {{"年月", t("11303")}, {"no", t("00004")}, {"月支薪額", n(30000)}, {"專業加給", n(5000)}});
    put("c4", {{"年", t("113")}, {"no", t("00004")}, {"金額", n(45000)}});
    put("c6", {{"年月", t("11308")}, {"no", t("00004")}, {"獎金", n(30000)}, {"差額", n(500)}});
    const Certificate c = certificate(QStringLiteral("113"), QStringLiteral("00004"));
    EXPECT_EQ(c.title, QStringLiteral("113 年 03 - 12 月「全年所得證明」"));
    EXPECT_EQ(c.row.number(0, u"月支薪額"), Decimal(31000)) << "the last month's pay";
    EXPECT_EQ(c.row.number(0, u"全月"), Decimal(61000));
    EXPECT_EQ(c.row.number(0, u"全專"), Decimal(10000));
    EXPECT_EQ(c.row.number(0, u"終"), Decimal(45000));
    // Adds 獎金 and 差額 of the c6 row: 30000 + 500.
    EXPECT_EQ(c.row.number(0, u"績"), Decimal(30500));
    EXPECT_EQ(c.row.trimmed(0, u"職稱"), QStringLiteral("幹事"));
}

TEST_F(IncomeOutputs, StatementPrintKeepsTheScreensPersonsAndFormat) {
    for (const auto& [no, format] : {std::pair{"00001", "50"}, {"00001", "9A"}, {"00002", "9A"}})
        put("d2", {{"年", t("113")}, {"no", t(no)}, {"格式", t(format)}, {"得", n(1000)}});
    const QSet<QString> persons{QStringLiteral("00001")};
    const RowSet filtered = statementPrint(QStringLiteral("113"), &persons, QStringLiteral("9A"));
    // Numbering comes before filtering, so the single row kept shows 3 and not 1.
    EXPECT_EQ(column(filtered, "號"), (QStringList{"0000003"})) << "the serials of the whole year's list (李大華 second by unit order)";
    EXPECT_EQ(statementPrint(QStringLiteral("113"), &persons, QString()).size(), 2) << "an empty box keeps every format";
    // A null person set turns off the format filter too: three records come back, although only
    // two have 9A.
    EXPECT_EQ(statementPrint(QStringLiteral("113"), nullptr, QStringLiteral("9A")).size(), 3);
}

} // namespace
