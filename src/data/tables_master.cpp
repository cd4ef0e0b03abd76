/*
 * Declares the layouts of the master tables as plain data: each builder returns a name, a path and
 * an ordered field list, and masterTables hands them to the schema registry. Lookups go by the
 * name, while the release build matches its source files by the path, so the two can differ, as
 * with 分處 under tax. The order of the fields is the order in which the release writes them.
 */
#include "data/schema.h"

namespace lorq::data {

namespace {

using dbf::FieldDef;

// Amounts of the pay standards: whole dollars, six digits as entered on their screen.
FieldDef amount(const QString& name) { return FieldDef::number(name, 6); }

// newPayStandard copies this field list for 標, so a field added, moved or resized here changes
// both tables. Six places are enough for 219500, the highest insured amount that releaseValues
// appends.
TableSchema payStandards() {
    return {QStringLiteral("a2"), QStringLiteral("dbf/a2"),
            {
                FieldDef::text(QStringLiteral("區分"), 2),
                FieldDef::text(QStringLiteral("薪額"), 10),
                FieldDef::text(QStringLiteral("職務"), 20),
                amount(QStringLiteral("月支")),
                amount(QStringLiteral("專業")),
                amount(QStringLiteral("專業分")),
                amount(QStringLiteral("主管")),
                amount(QStringLiteral("主管免稅")),
                amount(QStringLiteral("公保")),
                amount(QStringLiteral("勞保")),
                amount(QStringLiteral("健保")),
                amount(QStringLiteral("互助")),
                amount(QStringLiteral("警助")),
                amount(QStringLiteral("技術")),
                amount(QStringLiteral("警勤")),
                amount(QStringLiteral("原月支")),
                amount(QStringLiteral("原專業")),
                amount(QStringLiteral("原專業分")),
                amount(QStringLiteral("原主管")),
            }};
}

// The 30 places equal those of 職等 in b1, so a grade listed here fits the staff record.
TableSchema grades() {
    return {QStringLiteral("a4"), QStringLiteral("dbf/a4"), {FieldDef::text(QStringLiteral("職等"), 30)}};
}

// The postal table has two copies with the same fields: the one beside the program that
// the staff screen keeps, and the one under dbf that the staff import reads.
QList<FieldDef> postalFields() {
    return {
        FieldDef::text(QStringLiteral("標"), 30),   // county (three characters) + township
        FieldDef::text(QStringLiteral("號"), 3),
        FieldDef::text(QStringLiteral("地址"), 60), // address snippet
        FieldDef::text(QStringLiteral("門牌"), 60), // remembered street
    };
}

// 職稱 here and 單位 in a7 have 40 places, like the b1 fields of the same names and the kNameWidth of
// later tables. Widening one alone would admit text that the others cannot hold.
TableSchema titles() {
    return {QStringLiteral("a6"), QStringLiteral("dbf/a6"),
            {FieldDef::text(QStringLiteral("職稱"), 40), FieldDef::text(QStringLiteral("inx"), 3)}};
}

TableSchema units() {
    return {QStringLiteral("a7"), QStringLiteral("dbf/a7"),
            {FieldDef::text(QStringLiteral("單位"), 40), FieldDef::text(QStringLiteral("inx"), 3)}};
}

// The path has no folder, so this table lies in the installation root and not under dbf. Four
// decimals in six places let 比 run up to 9.9999.
TableSchema incomeFormats() {
    return {QStringLiteral("a8"), QStringLiteral("a8"),
            {
                FieldDef::text(QStringLiteral("inx"), 1), // 1 income format, 2 business category
                FieldDef::text(QStringLiteral("代"), 3),
                FieldDef::text(QStringLiteral("別"), 80),
                FieldDef::number(QStringLiteral("比"), 6, 4),
            }};
}

// Only inx, one character wide, fits the 支薪 of b1; the field called 支薪 here has twenty places and
// would not.
TableSchema payClasses() {
    return {QStringLiteral("a9"), QStringLiteral("dbf/a9"),
            {FieldDef::text(QStringLiteral("inx"), 1), FieldDef::text(QStringLiteral("支薪"), 20)}};
}

// The staff record: the 50 fields of the base layout, then the 20 that the layout upgrade
// appends, in the order it appends them.
TableSchema staff() {
    // The names are Chinese, so they must be read as UTF-8; taken as Latin-1 they would match no
    // field that a caller asks for.
    auto t = [](const char* n, int w) { return FieldDef::text(QString::fromUtf8(n), w); };
    // The width counts the decimal point: 5 with 2 decimals ends at 99.99, and 7 with 5 decimals
    // at 9.99999. Without decimals all places are digits, so a width of 5 ends at 99999.
    auto n = [](const char* f, int w, int d = 0) { return FieldDef::number(QString::fromUtf8(f), w, d); };
    auto d = [](const char* f) { return FieldDef::date(QString::fromUtf8(f)); };
    // Several widths repeat those of a2 and have to change together with them: 區月, 區專 and 區主 are 2
    // wide like 區分, 月支 is 10 wide like 薪額, and 專業 and 主管 are 20 wide like 職務.
    return {QStringLiteral("b1"), QStringLiteral("dbf/b1"),
            {
                // base layout
                t("no", 5),
                t("姓名", 40),
                t("身分證", 10),
                t("證號別", 1),
                t("錯誤", 1),
                t("業別", 2),
                t("縣市", 20),
                t("鄉鎮", 20),
                t("郵號", 3),
                t("地址", 80),
                t("單位", 40),
                t("職稱", 40),
                t("職等", 30),
                t("支薪", 1),
                d("日"),
                d("退_年"),
                t("區月", 2),
                t("月支", 10),
                n("月支比", 5, 2),
                t("區專", 2),
                t("專業", 20),
                n("專業比", 5, 2),
                t("區主", 2),
                t("主管", 20),
                n("主管比", 5, 2),
                t("技術", 20),
                t("警勤", 20),
                t("上限", 10),
                n("地", 1),
                n("警", 1),
                n("福", 1),
                t("保險", 10),
                n("保比", 6, 4),
                n("健保口", 6, 4),
                t("眷1", 10),
                t("眷2", 10),
                t("眷3", 10),
                t("眷4", 10),
                n("退", 1),
                n("退_舊", 5, 2),
                n("退_新", 5, 2),
                n("退_比", 7, 4),
                n("抵扣", 5),
                n("扶養", 2),
                n("免稅比", 7, 5),
                t("行庫", 30),
                t("帳號", 23),
                t("優行", 30),
                t("優惠", 23),
                t("備用", 10), // kept in the layout, read and written by nothing
                // appended by the layout upgrade
                t("mail", 50),
                n("稅", 5),
                n("健減", 4),
                n("健免", 4, 2),
                t("身1", 10),
                t("身2", 10),
                t("身3", 10),
                t("身4", 10),
                n("勞退", 1),
                n("離儲", 1),
                n("勞退比", 5, 3),
                n("勞退額", 6),
                n("扣方", 1),
                FieldDef::memo(QStringLiteral("註")),
                n("免二", 1),
                n("地加級別", 1),
                t("行庫a", 12),
                t("帳號a", 20),
                n("私退撫自付", 5),
                n("新制退撫", 1),
            }};
}

// 保額 ends at 99,999 and 健額 at 999,999. The health-insurance amounts in releaseValues go up to
// 219500, which five places could not hold.
TableSchema overrides() {
    return {QStringLiteral("b2"), QStringLiteral("dbf/b2"),
            {
                FieldDef::text(QStringLiteral("no"), 5),
                FieldDef::number(QStringLiteral("保額"), 5),
                FieldDef::number(QStringLiteral("健額"), 6),
            }};
}

// The highest staff number ever issued, kept so that a deleted person's number is never
// given again.
TableSchema issuedNumbers() {
    // The number is text of five characters, as no is in b1 and b2, so leading zeros are kept.
    return {QStringLiteral("編號"), QStringLiteral("dbf/編號"), {FieldDef::text(QStringLiteral("no"), 5)}};
}

// Found by the name 分處 alone, but its source has to lie at tax/分處.csv for the release build to
// recognise it.
TableSchema taxOffices() {
    return {QStringLiteral("分處"), QStringLiteral("tax/分處"),
            {FieldDef::text(QStringLiteral("代號"), 3), FieldDef::text(QStringLiteral("名稱"), 40)}};
}

} // namespace

QList<TableSchema> masterTables() {
    // Names have to be unique across all groups, because findSchema returns the first match and a
    // second table of the same name would be out of reach. The two postal tables therefore differ
    // in name as well as path, a5 and dbf/a5.
    return {
        payStandards(),
        grades(),
        {QStringLiteral("a5"), QStringLiteral("a5"), postalFields()},
        {QStringLiteral("dbf/a5"), QStringLiteral("dbf/a5"), postalFields()},
        titles(),
        units(),
        incomeFormats(),
        payClasses(),
        staff(),
        overrides(),
        issuedNumbers(),
        taxOffices(),
    };
}

} // namespace lorq::data
