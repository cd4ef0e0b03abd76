#include "data/schema.h"
#include <QHash>

namespace lorq::data {

using dbf::FieldDef;

namespace {

FieldDef text(const char* name, int width) { return FieldDef::text(QString::fromUtf8(name), width); }
FieldDef number(const char* name, int width, int decimals = 0) {
    return FieldDef::number(QString::fromUtf8(name), width, decimals);
}
FieldDef date(const char* name) { return FieldDef::date(QString::fromUtf8(name)); }

// Widths shared by several tables.
constexpr int kNameWidth = 40;     // as the staff record's 姓名, 單位, 職稱
constexpr int kItemNameWidth = 24; // as the non-fixed item name b3.項
// Amounts of one person's payment, whole dollars: six places as the screens enter them and
// one more for a negative result (a taxable part below zero, a negative difference).
constexpr int kAmountWidth = 7;
// Results that multiply a monthly amount (a bonus of up to 9.99 months, say).
constexpr int kResultWidth = 8;

FieldDef amount(const char* name) { return number(name, kAmountWidth); }

// The report column layout of the pay sheets: one row of twelve usable payable and twelve
// deduction slots (the thirteenth of each side stays empty).
TableSchema reportColumns() {
    QList<FieldDef> f;
    for (int i = 1; i <= 13; ++i) f << FieldDef::text(QStringLiteral("發%1").arg(i), kItemNameWidth);
    for (int i = 1; i <= 13; ++i) f << FieldDef::number(QStringLiteral("s%1").arg(i), 1);
    for (int i = 1; i <= 13; ++i) f << FieldDef::text(QStringLiteral("扣%1").arg(i), kItemNameWidth);
    for (int i = 1; i <= 13; ++i) f << FieldDef::number(QStringLiteral("t%1").arg(i), 1);
    return {QStringLiteral("d1"), QStringLiteral("d1"), f};
}

// Pension-fund change records, one per staff member.
TableSchema pensionChanges() {
    return {QStringLiteral("d3"), QStringLiteral("dbf/d3"),
            {
                text("no", 5),
                text("姓名", kNameWidth),
                number("身分", 1),
                text("身分證", 10),
                date("出生"),
                text("薪俸", 11), // "0" and the grade key b1.月支
                date("生效"),
                number("金額", kResultWidth),
                text("原因", 20), // the longest reason has seven characters
                text("類別", 10),
            }};
}

// Bank profiles: e1 for salary and spare transfers, e2 for the preferential deposit, which
// also keeps its transfer memo.
TableSchema bankProfiles(const QString& name, bool withMemo) {
    QList<FieldDef> f{
        text("行庫", 30), // as the staff record's bank b1.行庫
        text("行名", 24), // twelve characters
        text("代號", 10),
        text("帳號", 20),
        text("單代", 20),
        text("檔名", 40),
        text("m", 1),
    };
    if (withMemo) f << text("區分", 40); // twenty characters
    return {name, QStringLiteral("bank/") + name, f};
}

// Hourly overtime ledger: the five fields of the first layout, then three.
TableSchema overtime() {
    return {QStringLiteral("c3"), QStringLiteral("dbf/c3"),
            {
                text("年月", 5),
                text("no", 5),
                number("單價", 7, 2),
                number("時數", 5, 1),
                number("應稅", 6),
                number("時1", 5, 1),
                number("時2", 5, 1),
                number("金額", 6),
            }};
}

// Year-end bonus ledger: sixteen fields of the first layout, then 年月 and 補保.
TableSchema yearEndBonus() {
    return {QStringLiteral("c4"), QStringLiteral("dbf/c4"),
            {
                text("年", 3),
                text("no", 5),
                amount("月"),
                amount("專"),
                amount("主"),
                amount("月上"),
                amount("專上"),
                amount("主上"),
                number("主月", 2),
                number("倍", 4, 2),
                number("月數", 2),
                amount("金額"),
                amount("金上"),
                amount("應稅"),
                amount("稅"),
                amount("扣"),
                text("年月", 2),
                FieldDef::number(QStringLiteral("補保")),
            }};
}

// Untaken-leave pay ledger: eleven fields of the first layout, then 補單 and 補天.
TableSchema untakenLeave() {
    return {QStringLiteral("c5"), QStringLiteral("dbf/c5"),
            {
                text("年月", 5),
                text("no", 5),
                number("單", 7, 2),
                number("天", 6, 3),
                amount("月"),
                amount("專"),
                amount("主"),
                amount("地"),
                amount("技"),
                amount("警"),
                amount("應稅"),
                number("補單", 4),
                number("補天", 6, 3),
            }};
}

// Assessment award ledger: 51 fields of the first layout (keys and inputs, the before and
// the after side, the insured amount, the results), then 借, 月_公 and 月_退.
TableSchema assessmentAwards() {
    QList<FieldDef> f;
    f << text("年月", 5) << text("no", 5) << text("考前", 10) << text("考後", 10) << number("倍", 4, 2)
      << number("月", 6, 3) << number("免稅比", 4, 2) << number("扣月", 6, 3) << amount("扣");
    for (const char* side : {"前_", "後_"}) {
        for (const char* item : {"月", "月上", "專", "專上", "主", "主上", "地", "技", "警", "福", "警助", "公自",
                                 "公補", "撫自", "撫補", "總", "總上"}) {
            const QByteArray name = QByteArray(side) + item;
            f << number(name.constData(), QByteArray(item) == "撫補" ? 5 : kAmountWidth);
        }
    }
    f << amount("公保額");
    for (const char* result : {"獎金", "應稅_金", "稅", "差額", "代扣", "應稅_晉", "補助"})
        f << number(result, kResultWidth);
    // Appended by later layouts, in this order.
    f << number("借", 6) << number("月_公", 6, 3) << number("月_退", 6, 3);
    return {QStringLiteral("c6"), QStringLiteral("dbf/c6"), f};
}

// Education subsidy ledger: key, sixteen child counts, subsidy and tax; then 應稅 and 借支.
TableSchema educationSubsidy() {
    QList<FieldDef> f;
    f << text("年月", 5) << text("no", 5);
    for (const char* level : {"a1", "a2", "a3", "b1", "b2", "b3", "c1", "c2", "d1", "d2", "e1", "e2", "e3", "e4",
                              "f1", "g1"})
        f << number(level, 4, 2); // 0.00 to 9.99 children
    f << number("金額", 6) << number("稅", 6) << number("應稅", 6) << number("借支", 5);
    return {QStringLiteral("c7"), QStringLiteral("dbf/c7"), f};
}

// Education subsidy scale: one row, the per-child amount of each school level and the
// taxable flag.
TableSchema educationScale() {
    QList<FieldDef> f;
    for (const char* level : {"a1", "a2", "a3", "b1", "b2", "b3", "c1", "c2", "d1", "d2", "e1", "e2", "e3", "e4",
                              "f1", "g1"})
        f << number(level, 5); // 0 to 99,999 dollars
    f << number("稅", 1);
    return {QStringLiteral("aa"), QStringLiteral("dbf/aa"), f};
}

// Retirees' consolation ledger.
TableSchema retireeConsolation() {
    return {QStringLiteral("c8"), QStringLiteral("dbf/c8"),
            {
                text("年", 3),
                text("no", 5),
                number("月", 2),
                number("金額", 6),
                number("應稅", 6),
                number("稅", 6),
            }};
}

// Back-pay difference ledger: eleven fields when first created, then 地域加給.
TableSchema backPayDifferences() {
    QList<FieldDef> f{text("no", 5), text("年月", 5)};
    for (const char* name : {"月支薪額", "專業加給", "主管加給", "保額", "公自", "補助公保", "退自", "補助退撫", "所得",
                             "地域加給"})
        f << number(name, 10);
    return {QStringLiteral("c9"), QStringLiteral("dbf/c9"), f};
}

// Annual withholding records: five fields as shipped, then 退自.
TableSchema annualWithholding() {
    return {QStringLiteral("d2"), QStringLiteral("dbf/d2"),
            {
                text("年", 3),
                text("no", 5),
                text("格式", 2),
                FieldDef::number(QStringLiteral("得")),
                FieldDef::number(QStringLiteral("稅")),
                FieldDef::number(QStringLiteral("退自")),
            }};
}

// Annual premium summary, one row per staff member and year (not the root's report column
// layout, which shares its file name).
TableSchema annualPremiums() {
    QList<FieldDef> f{text("年", 3),           text("no", 5),          number("口", 5, 3),
                      text("姓名", kNameWidth), text("單位", kNameWidth), text("職稱", kNameWidth),
                      text("支薪", 1)};
    for (const char* name : {"保", "健", "健1", "健2", "健3", "健4", "健5"}) f << number(name, 6);
    return {QStringLiteral("dbf/d1"), QStringLiteral("dbf/d1"), f};
}

// The new pay standard that a release ships for the yearly merge: the layout of a2.
TableSchema newPayStandard() {
    for (const TableSchema& s : masterTables())
        if (s.name == u"a2") return {QStringLiteral("標"), QStringLiteral("標準/標"), s.fields};
    return {};
}

// The remuneration upload header and lines (under `up`): every field is text, each the
// narrowest width that holds the values written into it, the file line within 180 bytes.
TableSchema uploadHeader() {
    return {QStringLiteral("首"), QStringLiteral("up/首"),
            {
                text("a01", 10), // the reporting agency's code, split like an ID number
                text("a02", 10), // the code of the agency that uploads for the unit
                text("a03", 1),  // compression kind
                text("a04", 10), // contact person's ID number
                text("a05", 20), // contact person's name
                text("a06", 20), // phone, as the unit record's
                text("a07", 50), // e-mail address, as the staff record's
                text("a08", 6),  // person count
                text("a09", 6),  // line count
                text("a10", 2),  // version code of the transmission format
                text("a11", 5),  // the month key, five digits
                text("a12", 1),  // upload medium
                text("a13", 13), // date and time of the making
                text("a14", 1),
                text("類", 1),   // budget kind
                text("地", 1),   // regional allowance kind
                text("區", 2),   // region class
            }};
}

TableSchema uploadLines() {
    QList<FieldDef> f;
    // a05 holds a professional or supervisory key, "MIR" or a post key a2.職務; a07 the grade
    // key b1.月支; a14 a child count in tenths (16 counts of up to 9.99). Fields that no item
    // fills take one blank.
    static const QHash<int, int> widths{{1, 10}, {2, 5},  {3, 7},  {4, 5}, {5, 20}, {6, 2},  {7, 10}, {10, 1},
                                        {11, 1}, {12, 8}, {14, 4}, {15, 1}, {17, 2}, {26, 1}, {31, 4}};
    for (int i = 1; i <= 34; ++i)
        f << FieldDef::text(QStringLiteral("a%1").arg(i, 2, 10, QChar(u'0')), widths.value(i, 1));
    return {QStringLiteral("中"), QStringLiteral("up/中"), f};
}

} // namespace

QList<TableSchema> otherTables() {
    return {
        reportColumns(),
        pensionChanges(),
        bankProfiles(QStringLiteral("e1"), false),
        bankProfiles(QStringLiteral("e2"), true),
        overtime(),
        yearEndBonus(),
        untakenLeave(),
        assessmentAwards(),
        educationSubsidy(),
        educationScale(),
        retireeConsolation(),
        backPayDifferences(),
        annualWithholding(),
        annualPremiums(),
        newPayStandard(),
        uploadHeader(),
        uploadLines(),
    };
}

} // namespace lorq::data
