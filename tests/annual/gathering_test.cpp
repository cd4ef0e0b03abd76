/*
 * Checks how a year's ledger rows become income lines, and how those lines become the annual
 * totals in d2. One shared data set fills nine ledgers and includes awkward rows, such as tax
 * without income; the tests then vary the switches, the year and the filing or notice variant.
 * Results are flattened into short strings, so order and amounts are compared in one step.
 * Changing an amount in the shared rows shifts expected strings and sums in several tests. Ledger
 * edits have to come before the call that gathers.
 */
#include "annual/gathering.h"
#include "annual_support.h"
#include <QHash>
#include <gtest/gtest.h>

using namespace lorq;
using namespace lorq::annual;
using dbf::RowSet;
using dbf::Table;

namespace {

class Gathering : public test::AnnualFixture {
protected:
    static QStringList column(const RowSet& rows, const char* field) {
        QStringList out;
        for (int i = 0; i < rows.size(); ++i) out << rows.trimmed(i, QString::fromUtf8(field));
        return out;
    }
    // The lines of one person, as "item 得/稅/退自 格式".
    static QStringList linesOf(const RowSet& lines, const char* no) {
        QStringList out;
        // A missing 格式 column prints as "-", so lines of the notice can pass through here too. 退自
        // is normalized so that a product such as 100 × 1.5 compares as 150, whatever decimal
        // places it carries.
        for (int i = 0; i < lines.size(); ++i)
            if (lines.trimmed(i, u"no") == QString::fromUtf8(no))
                out << QStringLiteral("%1 %2/%3/%4 %5")
                           .arg(lines.trimmed(i, u"項"), lines.number(i, u"得").toString(),
                                lines.number(i, u"稅").toString(), lines.number(i, u"退自").normalized().toString(),
                                lines.fieldIndex(u"格式") >= 0 ? lines.trimmed(i, u"格式") : QStringLiteral("-"));
        return out;
    }
    // Writes the visible rows in table order as "年 no 格式 得/稅/退自". Order is part of the comparison,
    // so a test also notices where a replaced record lands.
    static QStringList records(const Table& d2) {
        QStringList out;
        for (int r : d2.visibleRows())
            out << QStringLiteral("%1 %2 %3 %4/%5/%6")
                       .arg(d2.trimmed(r, u"年"), d2.trimmed(r, u"no"), d2.trimmed(r, u"格式"),
                            d2.number(r, u"得").toString(), d2.number(r, u"稅").toString(),
                            d2.number(r, u"退自").toString());
        return out;
    }
    // This handle is not in the fixture's map, so closeTables does not release it; it lives as
    // long as the caller's variable.
    Table openD2() { return Table::open(root::table(QStringLiteral("dbf/d2")), dbf::OpenMode::Exclusive); }

    // A year with a row in every ledger, a second person and rows of other years.
    void fullYear(const char* y) {
        const QString year = QString::fromUtf8(y);
        // Joins year and two-digit month into one key: "113" and "02" give "11302".
        const auto key = [&](const char* mm) { return dbf::Value(year + QString::fromUtf8(mm)); };
        unit({{"加_稅", n(1)}, {"問_稅", n(1)}, {"休_稅", n(1)}});
        staff("00001", "王小明", "總務處");
        // 00002 has a business code and 00001 has none, so the totals test can see one kept and
        // the other filled in.
        staff("00002", "李大華", "總務處", {{"業別", t("91")}});
        // Both contribution fields count toward the line's 退自: 20 + 30 = 50. Where the year 110
        // rule applies, the same 50 comes off the income, 900 - 50 = 850.
        put("b4", {{"年月", key("01")}, {"no", t("00001")}, {"所得", n(900)}, {"稅", n(10)}, {"自提勞退", n(20)},
                   {"退自", n(30)}, {"註", t("一月")}});
        put("b4", {{"年月", key("02")}, {"no", t("00001")}, {"所得", n(0)}, {"稅", n(5)}}); // tax without income
        put("b4", {{"年月", key("03")}, {"no", t("00001")}, {"月支薪額", n(100)}});       // nothing taxable
        put("b4", {{"年月", t("10912")}, {"no", t("00001")}, {"所得", n(777)}});          // another year
        put("b3", {{"年月", key("04")}, {"no", t("00001")}, {"項", t("講座鐘點")}, {"發扣", n(1)},
                   {"應稅", n(2000)}, {"稅", n(100)}, {"格式", t("9A")}});
        put("b3", {{"年月", key("05")}, {"no", t("00001")}, {"項", t("值班費")}, {"發扣", n(1)}, {"應稅", n(300)}});
        put("b3", {{"年月", t("")}, {"no", t("00001")}, {"項", t("伙食")}, {"發扣", n(2)}, {"應稅", n(50)}}); // standing
        // The c9 row of the same person and month supplies the 退自 of 12 for this line.
        put("b3", {{"年月", key("02")}, {"no", t("00001")}, {"項", (year + QStringLiteral("02補發"))}, {"發扣", n(1)},
                   {"應稅", n(400)}});
        put("b3", {{"年月", key("03")}, {"no", t("00001")}, {"項", (year + QStringLiteral("03補發"))}, {"發扣", n(1)},
                   {"應稅", n(40)}});
        put("b3", {{"年月", key("06")}, {"no", t("00002")}, {"項", t("審查費")}, {"發扣", n(1)}, {"應稅", n(5000)},
                   {"稅", n(500)}, {"格式", t("9B")}});
        put("c3", {{"年月", key("07")}, {"no", t("00001")}, {"應稅", n(600)}});
        // 應稅_金 and 應稅_晉 add up to 3200. The contribution difference is (1100 - 1000) × 1.5 = 150
        // and becomes the line's 退自.
        put("c6", {{"年月", key("08")}, {"no", t("00001")}, {"應稅_金", n(3000)}, {"應稅_晉", n(200)}, {"稅", n(60)},
                   {"前_撫自", n(1000)}, {"後_撫自", n(1100)}, {"月_退", d("1.5")}});
        // c4 keeps the year in 年 and only the month in 年月, unlike the ledgers whose 年月 holds both.
        put("c4", {{"年", t(y)}, {"no", t("00001")}, {"年月", t("01")}, {"金額", n(5000)}, {"應稅", n(4500)}, {"稅", n(90)}});
        // The blank month leaves nothing before 月 in the item text, which becomes 月年終工作獎金.
        put("c4", {{"年", t(y)}, {"no", t("00002")}, {"年月", t("")}, {"應稅", n(700)}});
        put("c8", {{"年", t(y)}, {"no", t("00002")}, {"金額", n(800)}, {"應稅", n(800)}, {"稅", n(8)}});
        put("c5", {{"年月", key("09")}, {"no", t("00001")}, {"應稅", n(1200)}});
        // No income but some tax: the line is still gathered, as 0/3/0.
        put("c7", {{"年月", key("10")}, {"no", t("00001")}, {"應稅", n(0)}, {"稅", n(3)}});
        put("c9", {{"no", t("00001")}, {"年月", key("02")}, {"所得", n(400)}, {"退自", n(12)}});
        put("c9", {{"no", t("00001")}, {"年月", key("03")}, {"所得", n(40)}, {"退自", n(4)}});
        // Keep this as the last b4 row, because the recount test empties it through rowCount() -
        // 1.
        put("b4", {{"年月", key("11")}, {"no", t("00009")}, {"所得", n(50)}}); // no staff record
    }
};

TEST_F(Gathering, EveryLedgerGivesItsLinesInOrderWithTheirTextsAndFormats) {
    fullYear("113");
    // The empty second value asks for every person, and false picks the filing, whose lines carry
    // 格式.
    const RowSet lines = gatherLines(Sources::load(), unitSwitches(), {QStringLiteral("113"), {}, false});
    // The b3 lines stand as 04, 05, 02, 03, so the list is not sorted by month. A blank 格式 in the
    // ledger comes out as 50.
    EXPECT_EQ(linesOf(lines, "00001"),
              (QStringList{"01月固定所得 900/10/50 50", "02月固定所得 0/5/0 50", "04月講座鐘點 2000/100/0 9A",
                           "05月值班費 300/0/0 50", "02月11302補發 400/0/12 50", "03月11303補發 40/0/0 50",
                           "07月加班費 600/0/0 50", "08月考績獎金 3200/60/150 50", "01月年終工作獎金 4500/90/0 50",
                           "09月未休假 1200/0/0 50", "10月教育補助費 0/3/0 50"}))
        << "a back pay of month 03 is no back pay of the difference ledger; the standing deduction has no year";
    EXPECT_EQ(linesOf(lines, "00002"),
              (QStringList{"06月審查費 5000/500/0 9B", "月年終工作獎金 700/0/0 50", "年終慰問金 800/8/0 50"}));
    EXPECT_EQ(linesOf(lines, "00009"), (QStringList{"11月固定所得 50/0/0 50"})) << "no staff record: gathered too";
    EXPECT_EQ(lines.trimmed(0, u"註"), QStringLiteral("一月"));
}

TEST_F(Gathering, SwitchesLeaveOutOvertimeAndConsolation) {
    fullYear("113");
    // Overwrites the ones that fullYear wrote into the same a1 row. unitSwitches is called
    // afterwards and so sees the zeros.
    unit({{"加_稅", n(0)}, {"問_稅", n(0)}, {"休_稅", n(0)}});
    const RowSet lines = gatherLines(Sources::load(), unitSwitches(), {QStringLiteral("113"), {}, false});
    const QStringList items = column(lines, "項");
    EXPECT_FALSE(items.contains(QStringLiteral("07月加班費")));
    EXPECT_FALSE(items.contains(QStringLiteral("年終慰問金")));
    EXPECT_TRUE(items.contains(QStringLiteral("09月未休假"))) << "untaken leave is gathered whatever the switch";
}

// The contribution deduction of the year 110 in the filing and in the one-person notice.
TEST_F(Gathering, Year110DeductsTheOwnContributionsAsTheVariantSays) {
    // Each case names the two lines that the contribution rule can change. With the deduction they
    // are 900 - 50 = 850 and 3200 - 150 = 3050, without it 900 and 3200; the tax stays the same in
    // both.
    struct Case {
        const char* year;
        bool notice;
        int fundSwitch;
        const char* fixed; // the fixed-income line
        const char* award; // the assessment award line
    } cases[] = {
        {"110", false, 0, "01月固定所得 850/10/50", "08月考績獎金 3050/60/150"}, // filing: whatever a1.撫 says
        {"111", false, 1, "01月固定所得 900/10/50", "08月考績獎金 3200/60/150"}, // other years as stored
        {"110", true, 0, "01月固定所得 900/10/50", "08月考績獎金 3200/60/150"},  // notice: only with a1.撫 1
        {"110", true, 1, "01月固定所得 850/10/50", "08月考績獎金 3050/60/150"},
    };
    fullYear("110");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.year) + (c.notice ? " notice" : " filing") + std::to_string(c.fundSwitch));
        if (QString::fromUtf8(c.year) == u"111") {
            // The same rows under the year 111.
            for (const char* name : {"b4", "c6"}) {
                // Swaps the year prefix and keeps the month, so "11001" becomes "11101". The b4
                // row of 10912 does not match and is left alone. Moving b4 and c6 is enough, since
                // the two checked lines come from them.
                Table& tb = table(name);
                for (int r : tb.visibleRows())
                    if (tb.trimmed(r, u"年月").startsWith(u"110"))
                        tb.setText(r, u"年月", QStringLiteral("111") + tb.trimmed(r, u"年月").mid(3));
            }
        }
        unit({{"撫", n(c.fundSwitch)}});
        // Loaded inside the loop, because the rows and a1.撫 change from case to case.
        const RowSet lines =
            gatherLines(Sources::load(), unitSwitches(), {QString::fromUtf8(c.year), QStringLiteral("00001"), c.notice});
        QStringList got = linesOf(lines, "00001");
        // Keeps item and amounts and drops the format, which is 50 in the filing and "-" in the
        // notice, so one expected text fits both variants.
        for (QString& s : got) s = s.section(u' ', 0, 1);
        EXPECT_TRUE(got.contains(QString::fromUtf8(c.fixed))) << got.join(u'|').toStdString();
        EXPECT_TRUE(got.contains(QString::fromUtf8(c.award))) << got.join(u'|').toStdString();
        if (QString::fromUtf8(c.year) == u"111") {
            for (const char* name : {"b4", "c6"}) {
                // Puts the prefix back, since the cases that follow read these rows as year 110
                // again.
                Table& tb = table(name);
                for (int r : tb.visibleRows())
                    if (tb.trimmed(r, u"年月").startsWith(u"111"))
                        tb.setText(r, u"年月", QStringLiteral("110") + tb.trimmed(r, u"年月").mid(3));
            }
        }
    }
}

TEST_F(Gathering, OnePersonNoticeHasItsOwnTextsAndNoFormat) {
    fullYear("113");
    const RowSet lines = gatherPerson(QStringLiteral("113"), QStringLiteral("00001"));
    EXPECT_EQ(lines.fieldIndex(u"格式"), -1);
    const QStringList items = column(lines, "項");
    // The notice shows no month in this text, although the c4 row holds 01; the filing writes
    // 01月年終工作獎金.
    EXPECT_TRUE(items.contains(QStringLiteral("年終工作獎金")));
    EXPECT_TRUE(items.contains(QStringLiteral("09月未休假加班費")));
    EXPECT_FALSE(column(lines, "no").contains(QStringLiteral("00002")));
    EXPECT_TRUE(table("b1").trimmed(0, u"業別").isEmpty()) << "the notice never sets a business code";
}

TEST_F(Gathering, AnnualTotalsEqualTheSumOfEachPersonsLines) {
    fullYear("113");
    put("d2", {{"年", t("113")}, {"no", t("00001")}, {"格式", t("50")}, {"得", n(1)}}); // a typed total, replaced
    put("d2", {{"年", t("112")}, {"no", t("00001")}, {"格式", t("50")}, {"得", n(7)}}); // another year, kept
    Table d2 = openD2();
    // The five are 00001 under 50 and 9A, 00002 under 50 and 9B, and 00009 under 50. The typed 1
    // is replaced, not added to the new sum.
    EXPECT_EQ(rebuildYear(d2, QStringLiteral("113")), 5);
    // Load this after the rebuild, so that the lines are those of the year just summed.
    const RowSet lines = RowSet::load(root::table(QStringLiteral("tax/明細")));

    // The invariant: each record is the sum of the person's lines of its format.
    QHash<QString, Decimal> paid, tax, own;
    for (int i = 0; i < lines.size(); ++i) {
        const QString k = lines.trimmed(i, u"no") + u'|' + lines.trimmed(i, u"格式");
        paid[k] += lines.number(i, u"得");
        tax[k] += lines.number(i, u"稅");
        own[k] += lines.number(i, u"退自");
    }
    int ofYear = 0;
    for (int r : d2.visibleRows()) {
        if (d2.trimmed(r, u"年") != u"113") continue;
        ++ofYear;
        const QString k = d2.trimmed(r, u"no") + u'|' + d2.trimmed(r, u"格式");
        EXPECT_EQ(d2.number(r, u"得"), paid.value(k)) << k.toStdString();
        EXPECT_EQ(d2.number(r, u"稅"), tax.value(k)) << k.toStdString();
        // The record holds 退自 rounded to a whole number, half away from zero, so the sum is
        // rounded before comparing. Income and tax must match exactly.
        EXPECT_EQ(d2.number(r, u"退自"), own.value(k).roundHalfAway(0)) << k.toStdString();
    }
    // The loop above sees existing records only. The count also catches a person and format that
    // have lines but no record.
    EXPECT_EQ(ofYear, paid.size());
    // For 00001 under 50, 得 is 900 + 300 + 400 + 40 + 600 + 3200 + 4500 + 1200 = 11140, 稅 is 10 +
    // 5 + 60 + 90 + 3 = 168 and 退自 is 50 + 12 + 150 = 212.
    EXPECT_EQ(records(d2), (QStringList{"112 00001 50 7/0/0", "113 00001 50 11140/168/212", "113 00009 50 50/0/0",
                                        "113 00001 9A 2000/100/0", "113 00002 9B 5000/500/0", "113 00002 50 1500/8/0"}));
    EXPECT_EQ(table("b1").trimmed(0, u"業別"), QStringLiteral("98")) << "paid under 9A without a business code";
    EXPECT_EQ(table("b1").trimmed(1, u"業別"), QStringLiteral("91")) << "a business code stays";

    const RowSet kk = RowSet::load(root::table(QStringLiteral("sql/kk")));
    QStringList names;
    for (const auto& f : kk.fields()) names << f.name;
    // The order of the fields is compared along with their names.
    EXPECT_EQ(names, (QStringList{"no", "得", "稅", "格式", "退自", "年"}));

    const QStringList once = records(d2);
    rebuildYear(d2, QStringLiteral("113"));
    EXPECT_EQ(records(d2), once) << "a second run gives the same records";
}

TEST_F(Gathering, RecountTakesItsOwnRules) {
    fullYear("110");
    Table d2 = openD2();
    rebuildYear(d2, QStringLiteral("110"));
    // The rebuild of 110 took off 50 and 150 and left 10940. The recount returns to 11140, and its
    // tax is 168 - 5 = 163 because the February row has no income.
    recount(d2, QStringLiteral("110"), QStringLiteral("00001"), QStringLiteral("50"));
    // No contribution deduction, no tax of the month without income, every award and bonus
    // row, untaken leave under its switch, and no self contributions.
    EXPECT_EQ(records(d2), (QStringList{"110 00009 50 50/0/0", "110 00002 9B 5000/500/0", "110 00002 50 1500/8/0",
                                        "110 00001 50 11140/163/0", "110 00001 9A 2000/100/0"}));
    unit({{"休_稅", n(0)}});
    // With the switch off, the 1200 of untaken leave drops out: 11140 - 1200 = 9940. Gathering for
    // the filing keeps that line whatever the switch says.
    recount(d2, QStringLiteral("110"), QStringLiteral("00001"), QStringLiteral("50"));
    EXPECT_TRUE(records(d2).contains(QStringLiteral("110 00001 50 9940/163/0")));

    // A person with nothing left keeps a zero record of format 50; the person list follows.
    Table list = Table::create(root::table(QStringLiteral("tax/稅")),
                               {dbf::FieldDef::text(QStringLiteral("no"), 5), dbf::FieldDef::text(QStringLiteral("姓名"), 40),
                                dbf::FieldDef::number(QStringLiteral("得"), 10), dbf::FieldDef::number(QStringLiteral("稅"), 6)});
    list.append({{QStringLiteral("no"), t("00009")}, {QStringLiteral("得"), n(50)}});
    // The last b4 row is the only income of 00009, so zeroing it leaves nothing to count.
    table("b4").setNumber(table("b4").rowCount() - 1, u"所得", Decimal(0));
    // With the list passed in, the person's 得 there goes from 50 to 0 along with the record in d2.
    recount(d2, QStringLiteral("110"), QStringLiteral("00009"), QStringLiteral("50"), &list);
    EXPECT_TRUE(records(d2).contains(QStringLiteral("110 00009 50 0/0/0")));
    EXPECT_EQ(list.number(0, u"得"), Decimal(0));
    EXPECT_EQ(RowSet::load(root::table(QStringLiteral("sql/名1"))).size(), 1);
}

} // namespace
