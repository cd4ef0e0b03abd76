#include "data/schema.h"

namespace lorq::data {

using dbf::FieldDef;

namespace {

FieldDef text(const char* name, int width) { return FieldDef::text(QString::fromUtf8(name), width); }
FieldDef number(const char* name, int width, int decimals = 0) {
    return FieldDef::number(QString::fromUtf8(name), width, decimals);
}

// Item names are typed in boxes of at most 12 characters; a Chinese character takes two bytes.
constexpr int kItemNameWidth = 24;

// The non-fixed item rows. The ninth field came with a later layout.
TableSchema nonFixedItems() {
    return {QStringLiteral("b3"), QStringLiteral("dbf/b3"),
            {
                text("年月", 5),
                text("no", 5),
                text("項", kItemNameWidth),
                number("發扣", 1),
                number("金額", 7),
                number("應稅", 7),
                number("稅", 6),
                text("格式", 2),
                FieldDef::number(QStringLiteral("補保")),
            }};
}

TableSchema itemCatalogue() {
    return {QStringLiteral("a3"), QStringLiteral("dbf/a3"),
            {
                text("非固", kItemNameWidth),
                number("發扣", 1),
                text("稅_類", 2),
                number("稅", 1),
            }};
}

// The salary recovery rows: the 39 fields of the shipped template, then the 13 that later
// layouts append. Each amount pair holds the paid amount (prefix 原) and the reclaimed one.
TableSchema recoveryRows() {
    // Monthly amounts of one person, signed: seven places hold any month's pay item.
    auto amount = [](const char* name) { return number(name, 7); };
    QList<FieldDef> f;
    f << text("年月", 5) << text("no", 5) << text("支薪", 1) << text("姓名", 40) << text("職稱", 40)
      << number("天", 6, 3)
      << number("比", 11, 9); // the ratio is computed to nine decimals
    for (const char* item : {"月支", "專業", "主管", "地加", "得", "稅", "公", "勞", "健", "退", "補公", "補勞", "補健", "補退"}) {
        f << amount((QByteArray("原") + item).constData()) << amount(item);
    }
    // The grid's print mark, and three fields of the template that no operation uses.
    f << text("印", 1) << text("備用1", 10) << text("備用2", 10) << text("備用3", 10);
    // Appended by later layouts, in this order.
    for (const char* name : {"公提", "自提", "勞退", "原公提", "原自提", "原勞退", "原技術", "原警勤", "技術",
                             "警勤", "原自勞退", "自勞退"})
        f << number(name, 5);
    // Labour days run to 30: the width of 天, so that 10 days and more can be stored.
    f << number("勞天", 6, 3);
    return {QStringLiteral("b5"), QStringLiteral("dbf/b5"), f};
}

} // namespace

QList<TableSchema> payrollItemTables() {
    return {nonFixedItems(), itemCatalogue(), recoveryRows()};
}

} // namespace lorq::data
