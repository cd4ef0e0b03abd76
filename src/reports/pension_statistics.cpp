/*
 * Computes two statistics from one month's fixed-pay rows: the insurance spread and the pension
 * statements of the groups 公, 警, 教 and 軍. Both follow the same path: monthRows joins pay and
 * staff, the persons with a contribution are kept, a2 supplies the brackets, and spread::count
 * enters each person in them. The results are then written to tables under sql/ and handed to the
 * context as print requests built from the same in-memory result. The run functions hold the open
 * tables and fix that order; the computing functions write nothing.
 */
#include "reports/pension_statistics.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "reports/capital_numerals.h"
#include "reports/pension_changes.h"
#include "reports/programs.h"
#include <QSet>
#include <algorithm>

namespace lorq::reports::pension {

using dbf::FieldDef;
using dbf::RowSet;
using dbf::Value;

namespace {

Value num(int64_t v) { return Value(Decimal(static_cast<long long>(v))); }

// Rates come from the first visible row of a1. With no such row the rate is zero, so every amount
// multiplied by it becomes 0.
Decimal unitRate(const dbf::Table& a1, QStringView field) {
    const QList<int> rows = a1.visibleRows();
    return rows.isEmpty() ? Decimal() : a1.number(rows.first(), field);
}

// The month's fixed-pay rows (trimmed month key equal) joined with the staff records that the
// staff range keeps.
RowSet monthRows(const Tables& t, const Run& run) {
    const QString key = run.monthKey.trimmed();
    const RowSet b4 = RowSet::load(t.b4).filtered([&](const RowSet::Ref& r) { return r.trimmed(u"年月") == key; });
    RowSet b1 = RowSet::load(t.b1);
    // accepts is given a position in the unfiltered b1. That set is still whole while the filter
    // runs, because the assignment takes place only after filtered has returned.
    if (!run.staff.isAll()) b1 = b1.filtered([&](const RowSet::Ref& r) { return run.staff.accepts(b1, r.index()); });
    return b4.joined(b1, u"no", u"no");
}

// Rows of a2 with a blank 薪額 carry no grade and must not become brackets.
bool hasGradeKey(const RowSet::Ref& r) { return !r.trimmed(u"薪額").isEmpty(); }

QString sqlTable(const QString& name) { return root::table(QStringLiteral("sql/") + name); }

QString groupCaption(const QString& group) {
    if (group == u"公") return QStringLiteral("公務人員");
    if (group == u"警") return QStringLiteral("警察人員");
    if (group == u"教") return QStringLiteral("教育人員");
    if (group == u"軍") return QStringLiteral("軍職人員");
    return group;
}

// The tables of the installation that the programs read, held while they run (the report
// screen's own handles share their state).
struct OpenTables {
    dbf::Table a1, a2, a6, b1, b4, d3;
    OpenTables() {
        auto open = [](const char* name) { return dbf::Table::open(root::table(QStringLiteral("dbf/") + QString::fromUtf8(name))); };
        a1 = open("a1");
        a2 = open("a2");
        a6 = open("a6");
        b1 = open("b1");
        b4 = open("b4");
        d3 = open("d3");
    }
    // The tables are passed by position, so this order has to stay that of the fields of Tables.
    Tables tables() const { return {a1, a2, a6, b1, b4, d3}; }
};

} // namespace

// ---- 統計_公保 ----------------------------------------------------------------------------

InsuranceSpread insuranceSpread(const Tables& t, const Run& run) {
    // Only persons whose two shares add up to more than zero take part, so a fixed-pay row without
    // a premium is neither listed nor counted.
    InsuranceSpread s;
    RowSet rows = monthRows(t, run)
                      .filtered([](const RowSet::Ref& r) { return r.number(u"公自") + r.number(u"補助公保") > Decimal(); })
                      .joined(RowSet::load(t.a6), u"職稱", u"職稱");
    // Sorting comes before the selection because inx, the last sort key, is not among the selected
    // columns.
    rows.sortBy({{QStringLiteral("保額")}, {QStringLiteral("公自")}, {QStringLiteral("inx")}});
    s.persons = rows.selected({QStringLiteral("no"), QStringLiteral("姓名"), QStringLiteral("保額"), QStringLiteral("公自"),
                               QStringLiteral("補助公保"), QStringLiteral("職稱")});

    RowSet grades = RowSet::load(t.a2).filtered(
        [](const RowSet::Ref& r) { return r.trimmed(u"區分") == u"公" && hasGradeKey(r); });
    grades.sortBy({{QStringLiteral("薪額")}});
    // The brackets are the 公保 amounts in the order of 薪額. Equal amounts are not merged here.
    for (int i = 0; i < grades.size(); ++i) s.brackets.append(grades.number(i, u"公保").roundedInt());

    const Decimal rate = unitRate(t.a1, u"公_比"), own = unitRate(t.a1, u"公_自"), unit = unitRate(t.a1, u"公_單");
    // At most kBrackets standards are worked out, even when a2 has more grades; the full bracket
    // list still goes to spread::count.
    for (int i = 0; i < s.brackets.size() && i < spread::kBrackets; ++i) {
        spread::Standard st;
        st.heading = s.brackets[i];
        // The premium is rounded before it is shared out. With a heading of 30300, a rate of 0.08
        // and shares of 0.35 and 0.65, premium and whole are 2424, the employee part is 848.4
        // rounded to 848, and the employer part is 1576.
        const int64_t premium = roundDollars(Decimal(static_cast<long long>(st.heading)) * rate);
        st.whole = roundDollars(Decimal(static_cast<long long>(premium)) * (own + unit));
        st.employee = roundDollars(Decimal(static_cast<long long>(st.whole)) * own);
        // Taken as the remainder and not rounded by itself, so that the two parts always add up to
        // the whole.
        st.employer = st.whole - st.employee;
        s.standards.append(st);
    }

    for (int i = 0; i < s.persons.size(); ++i) {
        const int64_t own = s.persons.number(i, u"公自").roundedInt(), unitShare = s.persons.number(i, u"補助公保").roundedInt();
        // The person is placed by the insured amount 保額; the values after it are the total, the
        // employee share and the employer share, in that order.
        spread::count(s.counts, s.brackets, {s.persons.number(i, u"保額").roundedInt(), own + unitShare, own, unitShare});
    }
    return s;
}

// The person list goes to 清冊, the same table that writeStatement uses for its own list with other
// columns.
void writeInsuranceSpread(const InsuranceSpread& s) {
    s.persons.writeTo(sqlTable(QStringLiteral("清冊")));
    spread::writeStandards(s.standards);
    spread::writeCounts({s.counts});
}

PrintRequest insuranceRequest(const InsuranceSpread& s, const RunContext& context) {
    // The bracket counts are the main rows of the request, and the standards travel beside them as
    // the record 退_1.
    PrintRequest r = context.request(QStringLiteral("統計_公保"), spread::countRows({s.counts}));
    r.records.insert(QStringLiteral("退_1"), spread::standardRow(s.standards));
    return r;
}

void runInsuranceStatistics(RunContext& context) {
    const OpenTables open;
    const InsuranceSpread s = insuranceSpread(open.tables(), {context.month, context.staff});
    writeInsuranceSpread(s);
    context.hand(insuranceRequest(s, context));
}

// ---- 統計_退撫 ----------------------------------------------------------------------------

namespace {

// Gives the contribution bases that head the columns, each 月支 times the multiple, rounded. The
// groups 警 and 教 share the list of 公; only 軍 has its own.
QList<int64_t> pensionBrackets(const Tables& t, const QString& group, const Decimal& multiple) {
    QList<int64_t> out;
    if (group == u"軍") {
        const RowSet grades = RowSet::load(t.a2).filtered(
            [](const RowSet::Ref& r) { return r.trimmed(u"區分") == u"軍" && hasGradeKey(r); });
        QSet<int64_t> seen;
        for (int i = 0; i < grades.size(); ++i) {
            const int64_t base = roundDollars(grades.number(i, u"月支") * multiple);
            // Several grades can have the same pay: two with 月支 20000 and a multiple of 2 give one
            // bracket of 40000. The set only answers whether an amount was met before; the list
            // holds the result.
            if (!seen.contains(base)) out.append(base);
            seen.insert(base);
        }
        std::sort(out.begin(), out.end(), std::greater<>());
        return out;
    }
    // The civil-service grade list in its stored step order, highest grade first.
    const RowSet grades = RowSet::load(t.a2).filtered(
        [](const RowSet::Ref& r) { return r.trimmed(u"區分") == u"公" && hasGradeKey(r); });
    for (int i = 0; i < grades.size(); ++i) out.append(roundDollars(grades.number(i, u"月支") * multiple));
    return out;
}

// The change records of a statement. The records of civil servants (身分 1) are split between
// the civil-service and the police statement by the person's base-pay category, so that no
// record is listed and paid on both; a record whose person is no longer on the staff stays
// with the civil servants.
RowSet statementChanges(const Tables& t, const QString& group) {
    using changes::Group;
    // 警 has no group number of its own in d3, so it starts from the civil records and is separated
    // below.
    const Group g = group == u"教" ? Group::Teacher : group == u"軍" ? Group::Military : Group::Civil;
    RowSet records = changes::recordsOfGroup(t.d3, g);
    if (g == Group::Civil) {
        QSet<QString> police;
        // The whole staff table is searched, not just the staff range of the run, and neither
        // month nor range narrows the change records.
        for (int row : t.b1.visibleRows())
            if (t.b1.trimmed(row, u"區月") == u"警") police.insert(t.b1.trimmed(row, u"no"));
        const bool wantPolice = group == u"警";
        // One comparison serves both statements: 警 keeps the numbers in the set, 公 keeps all
        // others.
        records = records.filtered([&](const RowSet::Ref& r) { return police.contains(r.trimmed(u"no")) == wantPolice; });
    }
    return records;
}

} // namespace

QList<Statement> pensionStatements(const Tables& t, const Run& run) {
    const Decimal multiple = unitRate(t.a1, u"撫_倍");
    const RowSet month = monthRows(t, run);
    numerals::NumeralTable table;
    const QString numeralPath = sqlTable(QStringLiteral("轉換"));
    // The numeral table is optional; without the file a default-constructed one is used.
    if (dbf::Table::exists(numeralPath)) table = numerals::NumeralTable::fromTable(dbf::Table::open(numeralPath));

    QList<Statement> out;
    for (const char* g : {"公", "警", "教", "軍"}) {
        Statement s;
        s.group = QString::fromUtf8(g);
        s.layout = s.group == u"軍" ? QStringLiteral("退撫_軍") : QStringLiteral("退撫_公");
        // The joined month is read once and narrowed for each group to the persons whose two
        // pension shares add up to more than zero.
        const RowSet rows = month.filtered([&](const RowSet::Ref& r) {
            return r.trimmed(u"區月") == s.group && r.number(u"退自") + r.number(u"補助退撫") > Decimal();
        });
        s.persons = RowSet({FieldDef::text(QStringLiteral("區月"), 2), FieldDef::number(QStringLiteral("標準"), 8),
                            FieldDef::number(QStringLiteral("退自")), FieldDef::number(QStringLiteral("補助退撫"))});
        for (int i = 0; i < rows.size(); ++i) {
            // Both pay amounts are added before multiplying, so 30000 and 2000 with a multiple of
            // 2 give a base of 64000, rounded once.
            const int64_t base = roundDollars((rows.number(i, u"月支薪額") + rows.number(i, u"原月支薪額")) * multiple);
            s.persons.append({Value(s.group), num(base), Value(rows.number(i, u"退自")), Value(rows.number(i, u"補助退撫"))});
        }
        // 公 and 警 always yield a statement, even with nobody in it; 教 and 軍 are left out when no
        // person contributed.
        if (s.persons.isEmpty() && (s.group == u"教" || s.group == u"軍")) continue;

        s.brackets = pensionBrackets(t, s.group, multiple);
        s.counts.label = s.group;
        for (int i = 0; i < s.persons.size(); ++i) {
            const int64_t own = s.persons.number(i, u"退自").roundedInt();
            const int64_t unit = s.persons.number(i, u"補助退撫").roundedInt();
            spread::count(s.counts, s.brackets, {s.persons.number(i, u"標準").roundedInt(), own + unit, own, unit});
        }

        s.changes = statementChanges(t, s.group);
        // The total has to be taken before the blank row below is added. Refunds are negative and
        // lower it.
        s.changeTotal = s.changes.sum(u"金額").roundedInt();
        // The change records are the main rows of the print request, so an empty list gets one row
        // of default values, one for each column.
        if (s.changes.isEmpty()) s.changes.append(QList<Value>(s.changes.fields().size()));
        // The amount in words covers contributions and changes together: 1200000 counted and a
        // change total of -5000 are written out as 1195000. When nobody was counted the text stays
        // empty.
        if (s.counts.anyCounted())
            s.amountText = numerals::capitalAmount(s.counts.whole[spread::kTotal] + s.changeTotal, table);
        out.append(s);
    }
    return out;
}

void writeStatement(const Statement& s) {
    s.persons.writeTo(sqlTable(QStringLiteral("清冊")));
    // When nobody was counted the table is written without a count row, whereas printedCounts
    // passes the row on in either case.
    if (s.counts.anyCounted())
        spread::writeCounts({s.counts}, {{s.changeTotal, s.amountText}});
    else
        spread::writeCounts({});
    s.changes.writeTo(sqlTable(QStringLiteral("退_3")));
}

dbf::RowSet printedCounts(const Statement& s) {
    return spread::countRows({s.counts}, {{s.changeTotal, s.amountText}});
}

// Builds one shared request and derives the copies from it, so that they differ only in az, 聯別 and
// the print settings.
QList<PrintRequest> statementRequests(const Statement& s, const RunContext& context) {
    PrintRequest r = context.request(s.layout, s.changes);
    r.records.insert(QStringLiteral("退_2"), printedCounts(s));
    r.records.insert(QStringLiteral("級距"), headings(s.brackets));
    r.values.insert(QStringLiteral("組別"), Value(groupCaption(s.group)));
    auto copy = [&](int az) {
        PrintRequest c = r;
        // az is the index into this list and must stay within 0 to 3; 0 is the unlabelled single
        // copy.
        static const char* const names[] = {"", "第一聯", "第二聯", "第三聯"};
        c.values.insert(QStringLiteral("az"), num(az));
        c.values.insert(QStringLiteral("聯別"), Value(QString::fromUtf8(names[az])));
        // A labelled copy is a print job of its own, so preview is switched off and the copy count
        // is 1; a larger count would multiply each of the three.
        if (az > 0) {
            c.preview = false;
            c.copies = 1;
        }
        return c;
    };
    // A preview gives one unlabelled request even when three copies are set.
    if (context.preview || !context.threeCopies) return {copy(0)};
    return {copy(1), copy(2), copy(3)};
}

// Lays the brackets out as a single row with columns a1 to a followed by kBrackets. Columns past
// the end of the list hold 0, and brackets beyond kBrackets are dropped.
dbf::RowSet headings(const QList<int64_t>& brackets) {
    QList<FieldDef> f;
    QList<Value> row;
    for (int i = 1; i <= spread::kBrackets; ++i) {
        f << FieldDef::number(QStringLiteral("a%1").arg(i), 8);
        row << num(i <= brackets.size() ? brackets[i - 1] : 0);
    }
    RowSet set(f);
    set.append(row);
    return set;
}

void runPensionStatistics(RunContext& context) {
    const OpenTables open;
    // All statements are computed before the first one is written. Each is then written and handed
    // over, with all its copies, before the next, since they share the same tables.
    for (const Statement& s : pensionStatements(open.tables(), {context.month, context.staff})) {
        writeStatement(s);
        for (const PrintRequest& r : statementRequests(s, context)) context.hand(r);
    }
}

} // namespace lorq::reports::pension

namespace lorq::reports {

// The names here are the keys of the programs. 統計_公保 is also the layout name of its request, while
// 統計_退撫 prints with the layout chosen for each group.
void addPensionPrograms() {
    addProgram(QStringLiteral("統計_公保"), pension::runInsuranceStatistics);
    addProgram(QStringLiteral("統計_退撫"), pension::runPensionStatistics);
}

} // namespace lorq::reports
