/*
 * Builds the insurance, pension and mutual aid lists and statistics of a pay month and prints
 * them. Builders that take a month get their persons from rows::monthStaff, which applies the
 * staff filter, and most then keep those with an amount in the fields concerned. Each builder
 * opens the tables itself and returns its rows, with run values or a second table where the layout
 * needs them. addInsurancePrograms registers the builders under their program names. When a
 * program runs, its rows are first written to the scratch folder and then handed to the layout
 * through the run context.
 */
#include "reports/insurance_lists.h"
#include "platform/core/big5.h"
#include "platform/core/rocdate.h"
#include "platform/core/root.h"
#include "reports/month_rows.h"
#include "reports/paysheet.h"
#include "reports/programs.h"
#include <map>

namespace lorq::reports {

using dbf::FieldDef;
using dbf::RowSet;
using dbf::Value;
using rows::amount;
using rows::fieldOf;
using rows::num;

namespace {

// A column of the list: from b1 (person) or b4 (amount), under its own name.
struct Column {
    // "b1" reads the person's row; any other value reads the b4 row, so a further table would need
    // its own case in listOf.
    const char* table;
    const char* field;
};

// The field definitions and the values of each row are built from the same column list in the same
// order, which keeps them matched by position. `keep` sees the joined row before anything is read
// for output.
RowSet listOf(const rows::Tables& t, const QList<rows::Joined>& joined, const QList<Column>& columns,
              const std::function<bool(const rows::Joined&)>& keep) {
    QList<FieldDef> f;
    for (const Column& c : columns) f << fieldOf(c.table, c.field);
    RowSet out(f);
    for (const rows::Joined& j : joined) {
        if (!keep(j)) continue;
        QList<Value> row;
        for (const Column& c : columns) {
            const QString name = QString::fromUtf8(c.field);
            const bool person = QByteArray(c.table) == "b1";
            const dbf::Table& src = person ? t.b1 : t.b4;
            const int r = person ? j.b1 : j.row;
            const FieldDef def = fieldOf(c.table, c.field);
            row << (def.isText() ? Value(src.trimmed(r, name)) : Value(src.number(r, name)));
        }
        out.append(row);
    }
    return out;
}

// Leaves out persons whose 職稱 has no entry in a6 and keeps the order of the rest. The lists that
// go through here can therefore be shorter than those that use monthStaff directly.
QList<rows::Joined> withTitle(const rows::Tables& t, const QList<rows::Joined>& joined) {
    const QHash<QString, QString> titles = rows::lookup(t.a6, u"職稱", u"inx");
    QList<rows::Joined> out;
    for (const rows::Joined& j : joined)
        if (titles.contains(t.b1.trimmed(j.b1, u"職稱"))) out.append(j);
    return out;
}

// The grade row of a2 for the person's 區月 and 月支, or -1.
int gradeRow(const rows::Tables& t, int b1) {
    // Both fields are compared as trimmed text and the first match wins. The person's 月支 is
    // matched with 薪額 of a2, not with the field of a2 that is also called 月支.
    const QString cat = t.b1.trimmed(b1, u"區月"), grade = t.b1.trimmed(b1, u"月支");
    for (int r : rows::live(t.a2))
        if (t.a2.trimmed(r, u"區分") == cat && t.a2.trimmed(r, u"薪額") == grade) return r;
    return -1;
}

int64_t b4(const rows::Tables& t, const rows::Joined& j, const char* field) { return amount(t.b4, j.row, QString::fromUtf8(field)); }

} // namespace

// The test is for not zero, so a person with a negative total, such as a refund of 300, stays on
// the list. Persons whose two shares add up to zero are left out.
ListResult healthList(const QString& month, const StaffFilter& staff) {
    const rows::Tables t = rows::Tables::open();
    RowSet list = listOf(t, rows::monthStaff(t, month, staff),
                         {{"b1", "no"}, {"b1", "姓名"}, {"b1", "保險"}, {"b4", "健額"}, {"b1", "健保口"}, {"b1", "健免"},
                          {"b4", "健自"}, {"b4", "補助健保"}, {"b1", "職稱"}},
                         [&](const rows::Joined& j) { return b4(t, j, "健自") + b4(t, j, "補助健保") != 0; });
    list.sortBy({{QStringLiteral("保險")}, {QStringLiteral("健額")}, {QStringLiteral("姓名")}});
    return {list, {}};
}

// Counts persons and sums amounts for each 保險 code. Insured heads are split at the limit 健_上: with
// a limit of 3, a 健保口 of 4.5 adds 3 to 口1 and 1.5 to 口2, so the two columns together still give
// the full number.
ListResult healthStatistics(const QString& month, const StaffFilter& staff) {
    const rows::Tables t = rows::Tables::open();
    const Decimal cap = t.a1.number(t.unitRow(), u"健_上");
    struct Sums {
        int64_t people = 0;
        Decimal heads, over;
        int64_t own = 0, unit = 0;
    };
    // The key is the Big5 form of the code, so walking the map gives the output rows in Big5 byte
    // order without a sort. A code that Big5 cannot hold is keyed by its UTF-8 bytes.
    std::map<QByteArray, std::pair<QString, Sums>> byCode;
    for (const rows::Joined& j : rows::monthStaff(t, month, staff)) {
        // Uses the same condition as healthList, so both reports cover the same persons.
        if (b4(t, j, "健自") + b4(t, j, "補助健保") == 0) continue;
        const QString code = t.b1.trimmed(j.b1, u"保險");
        auto& [name, s] = byCode[big5::encode(code).value_or(code.toUtf8())];
        name = code;
        const Decimal heads = t.b1.number(j.b1, u"健保口");
        ++s.people;
        s.heads += heads > cap ? cap : heads;
        s.over += heads > cap ? heads - cap : Decimal();
        s.own += b4(t, j, "健自");
        s.unit += b4(t, j, "補助健保");
    }
    RowSet out({fieldOf("b1", "保險"), FieldDef::number(QStringLiteral("人數"), 6), FieldDef::number(QStringLiteral("口1"), 8, 2),
                FieldDef::number(QStringLiteral("口2"), 8, 2), FieldDef::number(QStringLiteral("自付"), 12),
                FieldDef::number(QStringLiteral("單位"), 12)});
    for (const auto& [key, e] : byCode)
        out.append({Value(e.first), num(e.second.people), Value(e.second.heads), Value(e.second.over), num(e.second.own),
                    num(e.second.unit)});
    return {out, {}};
}

// Only totals above zero are listed, and the person's title must be known in a6.
ListResult civilList(const QString& month, const StaffFilter& staff) {
    const rows::Tables t = rows::Tables::open();
    RowSet list = listOf(t, withTitle(t, rows::monthStaff(t, month, staff)),
                         {{"b1", "no"}, {"b1", "姓名"}, {"b4", "保額"}, {"b4", "公自"}, {"b4", "補助公保"}, {"b1", "職稱"}},
                         [&](const rows::Joined& j) { return b4(t, j, "公自") + b4(t, j, "補助公保") > 0; });
    list.sortBy({{QStringLiteral("保額")}, {QStringLiteral("公自")}, {QStringLiteral("姓名")}});
    return {list, {}};
}

namespace {

// 代償, 勞_自 and 勞_補 over listed persons.
QHash<QString, Value> labourTotals(const rows::Tables& t, const QList<rows::Joined>& persons) {
    // wageArrears works on pay sheet rows, so a small sheet is built for it. Only the insurance
    // code, the insured amount and the two labour shares are filled; the other fields keep their
    // defaults.
    QList<PaySheetRow> sheet;
    int64_t own = 0, unit = 0;
    for (const rows::Joined& j : persons) {
        PaySheetRow r;
        r.保險 = t.b1.trimmed(j.b1, u"保險");
        r.保額 = b4(t, j, "保額");
        r.勞自 = b4(t, j, "勞自");
        r.補助勞保 = b4(t, j, "補助勞保");
        own += r.勞自;
        unit += r.補助勞保;
        sheet.append(r);
    }
    const int64_t arrears = wageArrears(sheet, t.a1.number(t.unitRow(), u"償_比"));
    return {{QStringLiteral("代償"), num(arrears)}, {QStringLiteral("勞_自"), num(own)}, {QStringLiteral("勞_補"), num(unit)}};
}

} // namespace

// The persons are chosen before the list is built, so that the rows and the totals beneath them
// cover the same people. This is why listOf gets a condition that is always true.
ListResult labourList(const QString& month, const StaffFilter& staff) {
    const rows::Tables t = rows::Tables::open();
    QList<rows::Joined> persons;
    for (const rows::Joined& j : rows::monthStaff(t, month, staff))
        // The code as stored, from its first character: every code that begins with 勞保.
        if (b4(t, j, "勞自") + b4(t, j, "補助勞保") > 0 && t.b1.text(j.b1, u"保險").startsWith(u"勞保")) persons.append(j);
    RowSet list = listOf(t, persons,
                         {{"b1", "no"}, {"b1", "姓名"}, {"b4", "保額"}, {"b4", "勞自"}, {"b4", "補助勞保"}, {"b1", "職稱"}, {"b1", "保險"}},
                         [](const rows::Joined&) { return true; });
    list.sortBy({{QStringLiteral("保險")}, {QStringLiteral("保額")}, {QStringLiteral("姓名")}});
    return {list, labourTotals(t, persons)};
}

// Gives one row per insured amount, plus the premium split by kind of insurance as run values.
// Unlike labourList it does not check the 保險 code, so a person with labour shares counts under
// whatever code is stored.
ListResult labourStatistics(const QString& month, const StaffFilter& staff) {
    // Not const, unlike in the other builders, because 總 is set in a1 below.
    rows::Tables t = rows::Tables::open();
    const int u = t.unitRow();
    QList<rows::Joined> persons;
    for (const rows::Joined& j : rows::monthStaff(t, month, staff))
        if (b4(t, j, "勞自") + b4(t, j, "補助勞保") > 0) persons.append(j);
    // Keyed by 保額, so the rows come out in ascending order of insured amount.
    std::map<int64_t, std::array<int64_t, 3>> byAmount; // people, own, employer
    for (const rows::Joined& j : persons) {
        auto& s = byAmount[b4(t, j, "保額")];
        ++s[0];
        s[1] += b4(t, j, "勞自");
        s[2] += b4(t, j, "補助勞保");
    }
    RowSet out({fieldOf("b4", "保額"), FieldDef::number(QStringLiteral("人"), 6), FieldDef::number(QStringLiteral("自付"), 12),
                FieldDef::number(QStringLiteral("補助"), 12)});
    int64_t insuredTotal = 0;
    for (const auto& [insured, s] : byAmount) {
        out.append({num(insured), num(s[0]), num(s[1]), num(s[2])});
        // Weighted by the number of people: two at 30000 and one at 45000 give 105000.
        insuredTotal += insured * s[0];
    }
    // Must happen before printing, since the print request takes the a1 record as it stands then.
    t.a1.setNumber(u, u"總", Decimal(insuredTotal));

    const Decimal ordinary = t.a1.number(u, u"勞_比"), employment = t.a1.number(u, u"勞_就"), own = t.a1.number(u, u"勞_自"),
                  unitShare = t.a1.number(u, u"勞_單"), occupational = t.a1.number(u, u"職_比");
    int64_t ownOrdinary = 0, ownEmployment = 0, unitOrdinary = 0, unitEmployment = 0, unitOccupational = 0;
    for (const rows::Joined& j : persons) {
        // Premiums are worked out again from the rates and rounded person by person before they
        // are added. Their sums therefore need not equal 勞_自 and 勞_補, which add up the stored
        // amounts.
        const Decimal S(b4(t, j, "保額"));
        const Decimal share = t.b1.number(j.b1, u"保比");
        // Rounded twice: first the full own share, then that result times the person's 保比. With
        // 30300, rates of 0.115 and 0.2 and a 保比 of 0.75, 696.9 becomes 697, and 522.75 becomes
        // 523. The employer's parts below do not use 保比.
        ownOrdinary += roundDollars(Decimal(roundDollars(S * ordinary * own)) * share);
        ownEmployment += roundDollars(Decimal(roundDollars(S * employment * own)) * share);
        unitOrdinary += roundDollars(S * ordinary * unitShare);
        unitEmployment += roundDollars(S * employment * unitShare);
        unitOccupational += roundDollars(S * occupational);
    }
    QHash<QString, Value> values = labourTotals(t, persons);
    values.insert(QStringLiteral("自普"), num(ownOrdinary));
    values.insert(QStringLiteral("自就"), num(ownEmployment));
    values.insert(QStringLiteral("單普"), num(unitOrdinary));
    values.insert(QStringLiteral("單就"), num(unitEmployment));
    values.insert(QStringLiteral("單職"), num(unitOccupational));
    // The same figure under a second name, which a layout can read as `$單償`.
    values.insert(QStringLiteral("單償"), values.value(QStringLiteral("代償")));
    return {out, values};
}

// 標準 is not stored but worked out as 月支 of the person's a2 grade row times 撫_倍, rounded: 25000
// with a multiple of 2 gives 50000.
ListResult pensionList(const QString& month, const StaffFilter& staff) {
    const rows::Tables t = rows::Tables::open();
    const Decimal multiple = t.a1.number(t.unitRow(), u"撫_倍");
    RowSet out({fieldOf("b1", "no"), fieldOf("b1", "姓名"), fieldOf("b1", "職稱"), fieldOf("b1", "區月"),
                FieldDef::number(QStringLiteral("標準"), 10), fieldOf("b4", "退自"), fieldOf("b4", "補助退撫"),
                fieldOf("b1", "新制退撫")});
    for (const rows::Joined& j : rows::monthStaff(t, month, staff)) {
        if (b4(t, j, "退自") + b4(t, j, "補助退撫") <= 0) continue;
        const int g = gradeRow(t, j.b1);
        // Without a grade row there is no figure for 標準, so the person is left out even when
        // pension amounts exist.
        if (g < 0) continue;
        out.append({Value(t.b1.trimmed(j.b1, u"no")), Value(t.b1.trimmed(j.b1, u"姓名")), Value(t.b1.trimmed(j.b1, u"職稱")),
                    Value(t.b1.trimmed(j.b1, u"區月")), num(roundDollars(t.a2.number(g, u"月支") * multiple)),
                    num(b4(t, j, "退自")), num(b4(t, j, "補助退撫")), Value(t.b1.number(j.b1, u"新制退撫"))});
    }
    out.sortBy({{QStringLiteral("新制退撫")}, {QStringLiteral("區月")}, {QStringLiteral("標準")}});
    return {out, {}};
}

// Follows the same pattern as civilList, with a single amount to test and the title required.
ListResult mutualAidList(const QString& month, const StaffFilter& staff) {
    const rows::Tables t = rows::Tables::open();
    RowSet list = listOf(t, withTitle(t, rows::monthStaff(t, month, staff)),
                         {{"b1", "no"}, {"b1", "姓名"}, {"b4", "福利互助"}, {"b1", "職稱"}},
                         [&](const rows::Joined& j) { return b4(t, j, "福利互助") > 0; });
    list.sortBy({{QStringLiteral("福利互助")}, {QStringLiteral("姓名")}});
    return {list, {}};
}

// Works from two sides: the deductions actually made, grouped by amount, and the brackets that a2
// defines. The two are joined by the 互助 base, so the printed table has a row for each bracket,
// also where nobody pays it.
ListResult mutualAidStatistics(const QString& month, const StaffFilter& staff) {
    const rows::Tables t = rows::Tables::open();
    const Decimal rate = t.a1.number(t.unitRow(), u"助_比");
    // Groups by deduction amount, each with the base of its last person's grade.
    std::map<int64_t, std::array<int64_t, 3>> groups; // people, sum, base
    for (const rows::Joined& j : rows::monthStaff(t, month, staff)) {
        const int64_t aid = b4(t, j, "福利互助");
        if (aid <= 0) continue;
        const int g = gradeRow(t, j.b1);
        if (g < 0) continue;
        auto& s = groups[aid];
        ++s[0];
        s[1] += aid;
        // Overwritten for each person, not added up, so the group ends with the base of the last
        // one.
        s[2] = amount(t.a2, g, u"互助");
    }
    std::map<int64_t, int64_t> bases; // base -> 助
    for (int r : rows::live(t.a2)) {
        const int64_t base = amount(t.a2, r, u"互助");
        // Grades that share a base collapse into one bracket, and grades without a base give none.
        // A base of 20000 at a rate of 0.005 makes a 助 of 100.
        if (base != 0) bases[base] = roundDollars(Decimal(base) * rate);
    }
    // The map is ordered by base, but the report goes by 助. The brackets are copied into a list to
    // be sorted again, and equal 助 values keep their base order.
    QList<std::pair<int64_t, int64_t>> brackets(bases.begin(), bases.end());
    std::stable_sort(brackets.begin(), brackets.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    RowSet out({FieldDef::number(QStringLiteral("互助"), 10), FieldDef::number(QStringLiteral("助"), 10),
                FieldDef::number(QStringLiteral("人"), 6), FieldDef::number(QStringLiteral("元"), 10)});
    for (const auto& [base, aid] : brackets) {
        int64_t people = 0, sum = 0;
        // Several deduction amounts can lead to the same base, so their people and sums are added
        // together. Two persons paying 100 on a base of 20000 give the row 20000, 100, 2, 200.
        for (const auto& [amountKey, s] : groups)
            if (s[2] == base) {
                people += s[0];
                sum += s[1];
            }
        out.append({num(base), num(aid), num(people), num(sum)});
    }
    // The groups by deduction amount go back as a second table, which printList saves as sql/清冊
    // beside the printed one.
    RowSet work({fieldOf("b4", "福利互助"), FieldDef::number(QStringLiteral("人"), 6), FieldDef::number(QStringLiteral("元"), 10),
                 FieldDef::number(QStringLiteral("互助"), 10)});
    for (const auto& [aid, s] : groups) work.append({num(aid), num(s[0]), num(s[1]), num(s[2])});
    return {out, {}, work};
}

// Does not depend on a month or on the staff filter. It starts from the rows of b2, so a staff
// number with two live rows there is listed twice. Rows whose staff number is not in b1 or whose
// title is not in a6 are skipped.
ListResult overrideList() {
    const rows::Tables t = rows::Tables::open();
    const QHash<QString, int> staff = rows::staffIndex(t.b1);
    const QHash<QString, QString> titles = rows::lookup(t.a6, u"職稱", u"inx");
    RowSet out({fieldOf("b1", "no"), fieldOf("b1", "姓名"), fieldOf("b1", "保險"), fieldOf("b2", "保額"), fieldOf("b2", "健額"),
                fieldOf("b1", "職稱"), FieldDef::text(QStringLiteral("inx"), 3)});
    for (int r : rows::live(t.b2)) {
        const auto it = staff.constFind(t.b2.trimmed(r, u"no"));
        if (it == staff.constEnd()) continue;
        const QString title = t.b1.trimmed(*it, u"職稱");
        if (!titles.contains(title)) continue;
        out.append({Value(t.b1.trimmed(*it, u"no")), Value(t.b1.trimmed(*it, u"姓名")), Value(t.b1.trimmed(*it, u"保險")),
                    Value(t.b2.number(r, u"保額")), Value(t.b2.number(r, u"健額")), Value(title), Value(titles.value(title))});
    }
    out.sortBy({{QStringLiteral("inx")}, {QStringLiteral("姓名")}});
    // inx was needed only for the sort, so it is dropped after sorting and the layout gets the six
    // remaining columns.
    return {out.selected({QStringLiteral("no"), QStringLiteral("姓名"), QStringLiteral("保險"), QStringLiteral("保額"),
                          QStringLiteral("健額"), QStringLiteral("職稱")}),
            {}};
}

// One positive total over the three amounts is enough, so a person with only the employer's part
// 公提勞退 is listed too. Titles are not checked against a6.
ListResult labourPensionList(const QString& month, const StaffFilter& staff) {
    const rows::Tables t = rows::Tables::open();
    RowSet list = listOf(t, rows::monthStaff(t, month, staff),
                         {{"b1", "no"}, {"b1", "姓名"}, {"b1", "勞退額"}, {"b1", "勞退比"}, {"b1", "職稱"}, {"b4", "勞退舊"},
                          {"b4", "自提勞退"}, {"b4", "公提勞退"}},
                         [&](const rows::Joined& j) { return b4(t, j, "勞退舊") + b4(t, j, "自提勞退") + b4(t, j, "公提勞退") > 0; });
    list.sortBy({{QStringLiteral("勞退額")}, {QStringLiteral("姓名")}});
    return {list, {}};
}

// Finds the nearest earlier month that occurs among the keys, which need not be the calendar month
// before. Repeated keys do no harm. The result is trimmed, so it can be compared with trimmed 年月
// values, and it is empty when there is no earlier month.
QString previousMonthKey(const QStringList& keys, const QString& month) {
    auto value = [](const QString& key) -> int {
        int y = 0, m = 0;
        if (!roc::parseMonthKey(key, &y, &m)) return -1;
        // Puts year and month into one number that orders correctly across a year's end: 112/12
        // becomes 11212, below 11301 for 113/1.
        return y * 100 + m;
    };
    // An unreadable month gives -1, and as no valid key is below that, the result stays empty.
    const int current = value(text::trim(month));
    QString best;
    int bestValue = -1;
    for (const QString& k : keys) {
        const int v = value(text::trim(k));
        if (v >= 0 && v < current && v > bestValue) {
            best = text::trim(k);
            bestValue = v;
        }
    }
    return best;
}

// Lists persons whose 健額 differs between this pay month and the nearest earlier one that has rows.
// Someone who had 30300 and now has 31800 appears with 健上 30300 and 健額 31800.
ListResult healthChanges(const QString& month, const StaffFilter& staff) {
    const rows::Tables t = rows::Tables::open();
    QStringList keys;
    for (int r : rows::live(t.b4)) keys << t.b4.trimmed(r, u"年月");
    const QString previous = previousMonthKey(keys, month);
    QHash<QString, int64_t> before;
    bool found = false;
    // The check for an empty key matters: without it, rows with a blank 年月 would pass as the
    // previous month.
    for (int r : rows::live(t.b4))
        if (!previous.isEmpty() && t.b4.trimmed(r, u"年月") == previous) {
            // Taken for everybody, without the staff filter, which applies to the current month's
            // rows below. If a number occurs twice in the month, the later row counts.
            before.insert(t.b4.trimmed(r, u"no"), amount(t.b4, r, u"健額"));
            found = true;
        }
    RowSet out({fieldOf("b1", "no"), fieldOf("b1", "姓名"), fieldOf("b1", "身分證"), fieldOf("b4", "健額", "健上"),
                fieldOf("b4", "健額"), FieldDef::number(QStringLiteral("序"), 5)});
    if (found) {
        for (const rows::Joined& j : rows::monthStaff(t, month, staff)) {
            if (b4(t, j, "健自") + b4(t, j, "補助健保") == 0) continue;
            const QString no = t.b4.trimmed(j.row, u"no");
            // Persons without a row in the earlier month are left out, since there is no amount to
            // compare with.
            if (!before.contains(no) || before.value(no) == b4(t, j, "健額")) continue;
            out.append({Value(no), Value(t.b1.trimmed(j.b1, u"姓名")), Value(t.b1.trimmed(j.b1, u"身分證")),
                        num(before.value(no)), num(b4(t, j, "健額")), num(0)});
        }
    }
    out.sortBy({{QStringLiteral("健額")}});
    // Numbered only after the sort, so that 序 runs from 1 in printed order. The 0 put in above
    // just holds the place.
    for (int i = 0; i < out.size(); ++i) out.set(i, u"序", num(i + 1));
    return {out, {}};
}

namespace {

// The scratch table is written before the request is handed over, but the layout gets the rows
// from memory and does not read them back.
void printList(RunContext& ctx, const QString& layout, const ListResult& result, const QString& table = QStringLiteral("清冊")) {
    result.table.writeTo(root::table(QStringLiteral("sql/") + table));
    // Only a program with its own table name can save a second table, because otherwise both would
    // go to sql/清冊 and the second would replace the printed rows.
    if (table != u"清冊" && !result.work.fields().isEmpty()) result.work.writeTo(root::table(QStringLiteral("sql/清冊")));
    PrintRequest request = ctx.request(layout, result.table);
    // Result values are put in after the context's own, so a value of the same name from the
    // builder wins.
    for (auto it = result.values.begin(); it != result.values.end(); ++it) request.values.insert(it.key(), it.value());
    ctx.hand(request);
}

using MonthList = ListResult (*)(const QString&, const StaffFilter&);
// Unless a table name is given, programs share sql/清冊, and each run replaces what the previous one
// left there.
void addMonthList(const char* program, const char* layout, MonthList build, const char* table = "清冊") {
    const QString l = QString::fromUtf8(layout), tbl = QString::fromUtf8(table);
    // The strings are captured by value because the program outlives this call. The builder runs
    // when the program does, so it sees the month and staff filter set for that run.
    addProgram(QString::fromUtf8(program), [l, tbl, build](RunContext& ctx) { printList(ctx, l, build(ctx.month, ctx.staff), tbl); });
}

} // namespace

// Here the layout has the same name as the program, except for 清冊_調整, which prints on 健保_調整. A new
// builder with the month and staff parameters needs just one more line.
void addInsurancePrograms() {
    addMonthList("清冊_健保", "清冊_健保", healthList);
    addMonthList("統計_健保", "統計_健保", healthStatistics);
    addMonthList("清冊_公保", "清冊_公保", civilList);
    addMonthList("清冊_勞保", "清冊_勞保", labourList);
    addMonthList("統計_勞保", "統計_勞保", labourStatistics);
    addMonthList("清冊_退撫", "清冊_退撫", pensionList);
    addMonthList("清冊_互助", "清冊_互助", mutualAidList);
    addMonthList("統計_互助", "統計_互助", mutualAidStatistics, "統計_互助");
    addMonthList("清冊_勞退", "清冊_勞退", labourPensionList);
    addMonthList("清冊_調整", "健保_調整", healthChanges);
    // Registered directly, because overrideList takes no month or filter and so does not fit
    // MonthList.
    addProgram(QStringLiteral("清冊_保額"), [](RunContext& ctx) { printList(ctx, QStringLiteral("清冊_保額"), overrideList()); });
}

} // namespace lorq::reports
