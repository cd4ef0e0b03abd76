#include "data/schema.h"

namespace lorq::data {

using dbf::FieldDef;

namespace {

// Amounts of the monthly row: whole dollars, signed. Ten places hold a month's pay and its
// negative corrections many times over; a value that still does not fit is refused by the
// table store, never cut.
constexpr int kAmountWidth = 10;

FieldDef amount(const QString& name) { return FieldDef::number(name, kAmountWidth); }

// The monthly fixed-pay row. The first 30 fields keep their stored order for good: the
// income line export copies every field of the table by position.
TableSchema fixedPayRows() {
    QList<FieldDef> f;
    f << FieldDef::text("年月", 5) << FieldDef::text("no", 5);
    for (const char* name : {"月支薪額", "專業加給", "主管加給", "地域加給", "技術", "警勤", "原月支薪額",
                             "原專業加給", "原主管加給", "所得", "稅", "公自", "補助公保", "勞自",
                             "補助勞保", "健自", "補助健保", "退自", "補助退撫", "福利互助",
                             "警察互助", "保額", "健額", "自付公保", "自付勞保", "自付健保",
                             "自付退撫", "發"})
        f << amount(QString::fromUtf8(name));
    // Appended by later layouts, in this order.
    f << FieldDef::number("天", 6, 3) << amount("公提儲金") << amount("自提儲金") << amount("公提勞退")
      << FieldDef::text("註", 50) << amount("自提勞退") << amount("勞退舊") << amount("健一")
      << amount("補充保費");
    return {QStringLiteral("b4"), QStringLiteral("dbf/b4"), f};
}

} // namespace

QList<TableSchema> payrollTables() {
    return {fixedPayRows()};
}

} // namespace lorq::data
