/*
 * Builds two lists straight from the staff table b1, the master list and the address labels, and
 * hands them to the print programs. Both builders open the tables anew, skip staff who have no
 * name, an unknown unit or no place in the filter, and sort on order codes that are dropped before
 * the result is returned. The run functions save the list under sql and then pass the same rows to
 * the print request. addStaffPrograms has to run before the catalogue can find either program.
 */
#include "reports/staff_lists.h"
#include "platform/core/big5.h"
#include "platform/core/root.h"
#include "reports/month_rows.h"
#include "reports/programs.h"

namespace lorq::reports {

using dbf::FieldDef;
using dbf::RowSet;
using dbf::Value;
using rows::fieldOf;
using rows::num;

namespace {

// The three parts are joined with no separator, so a blank part simply disappears.
QString address(const dbf::Table& b1, int r) {
    return b1.trimmed(r, u"縣市") + b1.trimmed(r, u"鄉鎮") + b1.trimmed(r, u"地址");
}

// The a2 row of a category and a grade key (薪額) or post key (職務), or -1.
int standardRow(const dbf::Table& a2, const QString& category, QStringView keyField, const QString& key) {
    // Scans from the top, and the first live row matching both category and key wins.
    for (int r : rows::live(a2))
        if (a2.trimmed(r, u"區分") == category && a2.trimmed(r, keyField) == key) return r;
    // Callers pass this -1 straight on to rows::amount without testing it, so a missing standard
    // row does not stop the list.
    return -1;
}

} // namespace

// Walks the live staff rows, copies their own fields, then adds insured amounts from the month's
// b4 row and standard pay looked up in a2.
RowSet staffMasterList(const QString& month, const StaffFilter& staff) {
    const rows::Tables t = rows::Tables::open();
    const QHash<QString, QString> units = rows::lookup(t.a7, u"單位", u"inx");
    const QHash<QString, QString> titles = rows::lookup(t.a6, u"職稱", u"inx");
    // Indexes the month's b4 rows by staff number so that b4 is scanned once and not again for
    // each person. The first row of a number is kept and later duplicates are ignored; a blank
    // month leaves the index empty.
    QHash<QString, int> monthRow;
    const QString key = text::trim(month);
    if (!key.isEmpty())
        for (int r : rows::live(t.b4))
            if (t.b4.trimmed(r, u"年月") == key && !monthRow.contains(t.b4.trimmed(r, u"no"))) monthRow.insert(t.b4.trimmed(r, u"no"), r);

    QList<FieldDef> f{fieldOf("b1", "no"), fieldOf("b1", "姓名"), fieldOf("b1", "身分證"), fieldOf("b1", "郵號"),
                      FieldDef::text(QStringLiteral("住址"), 120)};
    // These fields are copied by name in the loop below, so one can be added here without touching
    // that loop.
    for (const char* c : {"行庫", "帳號", "優惠", "支薪", "職稱", "單位", "區月", "區專", "區主", "月支", "專業", "主管",
                          "月支比", "專業比", "主管比", "保險", "健保口", "扶養", "免稅比", "抵扣", "福", "退", "日"})
        f << fieldOf("b1", c);
    // Seven calculated columns close the list. The copying loop relies on that count, and the last
    // two serve only for sorting.
    f << FieldDef::number(QStringLiteral("健"), 6) << FieldDef::number(QStringLiteral("保"), 5)
      << FieldDef::number(QStringLiteral("月支薪額"), 6) << FieldDef::number(QStringLiteral("專業加給"), 6)
      << FieldDef::number(QStringLiteral("主管加給"), 5) << FieldDef::text(QStringLiteral("u_inx"), 3)
      << FieldDef::text(QStringLiteral("t_inx"), 3);
    RowSet out(f);
    for (int r : rows::live(t.b1)) {
        const QString name = t.b1.trimmed(r, u"姓名");
        const QString unit = t.b1.trimmed(r, u"單位"), title = t.b1.trimmed(r, u"職稱");
        // The title must be known as well as the unit, since both supply sort codes.
        if (name.isEmpty() || !units.contains(unit) || !titles.contains(title) || !staff.accepts(t.b1, r)) continue;
        QList<Value> row{Value(t.b1.trimmed(r, u"no")), Value(name), Value(t.b1.trimmed(r, u"身分證")),
                         Value(t.b1.trimmed(r, u"郵號")), Value(address(t.b1, r))};
        // Skips the 5 columns filled by hand above and the 7 calculated ones at the end: with 35
        // columns, i runs from 5 to 27. Changing either group means changing these bounds.
        for (int i = 5; i < f.size() - 7; ++i) {
            const FieldDef& d = f[i];
            row << (d.type == dbf::FieldType::Date ? Value(t.b1.date(r, d.name))
                    : d.isText()                  ? Value(t.b1.trimmed(r, d.name))
                                                  : Value(t.b1.number(r, d.name)));
        }
        // Without a b4 row for the month m is -1, and the person is still listed.
        const int m = monthRow.value(t.b1.trimmed(r, u"no"), -1);
        const QString grade = t.b1.trimmed(r, u"月支");
        int64_t base = 0, professional = 0, supervisory = 0;
        // A blank grade leaves the base at 0 and saves the search.
        if (!grade.isEmpty()) {
            const int g = standardRow(t.a2, t.b1.trimmed(r, u"區月"), u"薪額", grade);
            base = rows::amount(t.a2, g, u"月支");
        }
        const QString proKey = t.b1.trimmed(r, u"專業"), proCat = t.b1.trimmed(r, u"區專");
        // For category 教 a key beginning 有 or 無 only selects the column, 專業分 or 專業, and the row is
        // found by the pay grade. Other keys, including any other 教 key, are matched against 職務
        // and read 專業.
        if (!proKey.isEmpty()) {
            // A teacher's key says whether the allowance with education credits applies.
            if (proCat == u"教" && proKey.startsWith(u"有"))
                professional = rows::amount(t.a2, standardRow(t.a2, QStringLiteral("教"), u"薪額", grade), u"專業分");
            else if (proCat == u"教" && proKey.startsWith(u"無"))
                professional = rows::amount(t.a2, standardRow(t.a2, QStringLiteral("教"), u"薪額", grade), u"專業");
            else
                professional = rows::amount(t.a2, standardRow(t.a2, proCat, u"職務", proKey), u"專業");
        }
        const QString supKey = t.b1.trimmed(r, u"主管");
        if (!supKey.isEmpty())
            supervisory = rows::amount(t.a2, standardRow(t.a2, t.b1.trimmed(r, u"區主"), u"職務", supKey), u"主管");
        // Must follow the order of the seven closing columns.
        row << num(rows::amount(t.b4, m, u"健額")) << num(rows::amount(t.b4, m, u"保額")) << num(base) << num(professional)
            << num(supervisory) << Value(units.value(unit)) << Value(titles.value(title));
        out.append(row);
    }
    // Sorting has to come before the selection below, which removes u_inx and t_inx.
    out.sortBy({{QStringLiteral("支薪")}, {QStringLiteral("u_inx")}, {QStringLiteral("t_inx")}});
    QStringList keep;
    for (const FieldDef& d : f)
        if (d.name != u"u_inx" && d.name != u"t_inx") keep << d.name;
    return out.selected(keep);
}

// Unlike the master list this does not check the title, so a person whose title is missing from a6
// still gets a label.
RowSet addressLabels(const StaffFilter& staff) {
    const rows::Tables t = rows::Tables::open();
    const QHash<QString, QString> units = rows::lookup(t.a7, u"單位", u"inx");
    RowSet out({fieldOf("b1", "姓名"), fieldOf("b1", "郵號"), FieldDef::text(QStringLiteral("住址"), 120), fieldOf("b1", "單位"),
                FieldDef::text(QStringLiteral("inx"), 3)});
    for (int r : rows::live(t.b1)) {
        const QString name = t.b1.trimmed(r, u"姓名"), unit = t.b1.trimmed(r, u"單位");
        if (name.isEmpty() || !units.contains(unit) || !staff.accepts(t.b1, r)) continue;
        out.append({Value(name), Value(t.b1.trimmed(r, u"郵號")), Value(address(t.b1, r)), Value(unit), Value(units.value(unit))});
    }
    // The unit order code is needed here and is then left out of the result.
    out.sortBy({{QStringLiteral("inx")}, {QStringLiteral("姓名")}});
    return out.selected({QStringLiteral("姓名"), QStringLiteral("郵號"), QStringLiteral("住址"), QStringLiteral("單位")});
}

void runStaffMasterList(RunContext& ctx) {
    const RowSet list = staffMasterList(ctx.month, ctx.staff);
    list.writeTo(root::table(QStringLiteral("sql/清冊_資料")));
    ctx.hand(ctx.request(QStringLiteral("清冊_資料"), list));
}

void runAddressLabels(RunContext& ctx) {
    const RowSet labels = addressLabels(ctx.staff);
    labels.writeTo(root::table(QStringLiteral("sql/清冊")));
    // Option 18 gives the vertical form; any other value falls to the horizontal one.
    ctx.hand(ctx.request(ctx.labelOption == 18 ? QStringLiteral("地址_直") : QStringLiteral("地址_橫"), labels));
}

void addStaffPrograms() {
    // The second program is registered as 清冊_標籤, while its request carries the name of the form
    // chosen at run time.
    addProgram(QStringLiteral("清冊_資料"), runStaffMasterList);
    addProgram(QStringLiteral("清冊_標籤"), runAddressLabels);
}

} // namespace lorq::reports
