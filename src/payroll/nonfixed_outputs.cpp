/*
 * Builds the row sets that the non-fixed items are printed, mailed and exported from, and
 * describes the e-mailed notice. Apart from the whole-month export, each set starts from one
 * month, item and class, which joinRows turns into row numbers of the joined tables; the values
 * are then copied out under column definitions taken from the schema. The unit order inx travels
 * along as a column so that the rows can be sorted, and the notice, export and mail sets drop it
 * afterwards. The tables are only read. Values are matched to columns by position, so a column
 * list and the code that fills it must change together.
 */
#include "payroll/nonfixed_outputs.h"
#include "payroll/records.h"
#include "data/schema.h"
#include "payroll/print_conventions.h"
#include "platform/core/big5.h"
#include "platform/dbf/table.h"

namespace lorq::payroll {

using dbf::FieldDef;
using dbf::RowSet;
using dbf::Table;
using dbf::Value;

namespace {

// Takes the definition from the schema, not from the open table, so the type and width of an
// output column do not depend on the file that was opened.
FieldDef fieldOf(QStringView table, QStringView field) { return data::schema(table).field(field); }
FieldDef renamed(FieldDef def, const QString& name) {
    def.name = name;
    return def;
}

// Turns the query into the row filter of joinedRows, which itself leaves out amounts of 0 and rows
// with a missing partner. Month and item are trimmed once here because the table side is compared
// trimmed. With a null a6 the title is not joined and each a6 row number stays -1.
QList<JoinedRow> joinRows(const Table& b3, const Table& b1, const Table& a7, const Table* a6, const ItemRowsQuery& q) {
    const QString month = text::trim(q.monthKey), item = text::trim(q.item);
    return joinedRows(b3, b1, a7, a6, [&](const Table& t, int r) {
        return t.trimmed(r, u"年月") == month && t.trimmed(r, u"項") == item && t.integer(r, u"發扣") == int(q.itemClass);
    });
}

// The five asterisks are added whatever the length: A123456789 becomes A1234*****, and a
// two-character ID keeps both characters before them. An empty ID stays empty, so a missing number
// does not look like a hidden one.
QString maskedId(const QString& id) { return id.isEmpty() ? id : id.left(5) + QStringLiteral("*****"); }

} // namespace

RowSet registerRows(const Table& b3, const Table& b1, const Table& a7, const Table& a6, const ItemRowsQuery& query,
                    bool fullIds, int orderSetting) {
    // Both a7 and a6 call their order column inx, so the title's is renamed to 職 to keep the names
    // distinct. The values appended below must follow exactly this order.
    RowSet out({fieldOf(u"b1", u"no"), fieldOf(u"b1", u"姓名"), fieldOf(u"b1", u"單位"), fieldOf(u"b1", u"職稱"),
                renamed(fieldOf(u"b1", u"月支"), QStringLiteral("薪額")), fieldOf(u"b1", u"身分證"),
                fieldOf(u"b3", u"金額"), fieldOf(u"b3", u"應稅"), fieldOf(u"b3", u"稅"), fieldOf(u"b3", u"補保"),
                fieldOf(u"b3", u"項"), fieldOf(u"b3", u"發扣"), fieldOf(u"a7", u"inx"),
                renamed(fieldOf(u"a6", u"inx"), QStringLiteral("職"))});
    for (const JoinedRow& j : joinRows(b3, b1, a7, &a6, query)) {
        const QString id = b1.trimmed(j.b1, u"身分證");
        out.append({Value(b3.trimmed(j.b3, u"no")), Value(b1.trimmed(j.b1, u"姓名")), Value(b1.trimmed(j.b1, u"單位")),
                    Value(b1.trimmed(j.b1, u"職稱")), Value(b1.trimmed(j.b1, u"月支")), Value(fullIds ? id : maskedId(id)),
                    Value(b3.number(j.b3, u"金額")), Value(b3.number(j.b3, u"應稅")), Value(b3.number(j.b3, u"稅")),
                    Value(b3.number(j.b3, u"補保")), Value(b3.trimmed(j.b3, u"項")), Value(b3.number(j.b3, u"發扣")),
                    Value(a7.trimmed(j.a7, u"inx")), Value(a6.trimmed(j.a6, u"inx"))});
    }
    // The sort has to be told the names given above: the grade column is called 薪額 here, not 月支,
    // and the title order 職.
    RegisterFields fields;
    fields.grade = QStringLiteral("薪額");
    fields.titleOrder = QStringLiteral("職");
    return orderedForRegister(out, orderSetting, {{QStringLiteral("inx")}}, fields);
}

namespace {

// The rows of the notices and the item export, with the unit order to sort by.
RowSet unitJoined(const Table& b3, const Table& b1, const Table& a7, const ItemRowsQuery& query, const QStringList& columns) {
    // Staff columns take their definition from b1 and the others from b3. The same split decides
    // below how a value is read, so a new staff column has to be added to both conditions.
    QList<FieldDef> defs;
    for (const QString& c : columns) {
        if (c == u"姓名" || c == u"單位" || c == u"職稱" || c == u"身分證") defs.append(fieldOf(u"b1", c));
        else if (c == u"no") defs.append(fieldOf(u"b1", c));
        else defs.append(fieldOf(u"b3", c));
    }
    // The unit order goes last, after the requested columns, and serves the sort only.
    defs.append(fieldOf(u"a7", u"inx"));
    RowSet out(defs);
    // No title table is passed, so a person whose title is missing from a6 still gets a notice and
    // an export line, unlike in the register. The a6 row number must not be used here.
    for (const JoinedRow& j : joinRows(b3, b1, a7, nullptr, query)) {
        QList<Value> row;
        for (const QString& c : columns) {
            if (c == u"姓名" || c == u"單位" || c == u"職稱" || c == u"身分證") row.append(Value(b1.trimmed(j.b1, c)));
            else if (c == u"no" || c == u"項") row.append(Value(b3.trimmed(j.b3, c)));
            else row.append(Value(b3.number(j.b3, c)));
        }
        row.append(Value(a7.trimmed(j.a7, u"inx")));
        out.append(row);
    }
    // Sorting comes before the selection because inx is not among the requested columns and is
    // gone afterwards.
    return out.ordered({{QStringLiteral("inx")}, {QStringLiteral("姓名")}}).selected(columns);
}

} // namespace

RowSet noticeRows(const Table& b3, const Table& b1, const Table& a7, const ItemRowsQuery& query) {
    return unitJoined(b3, b1, a7, query,
                      {QStringLiteral("no"), QStringLiteral("姓名"), QStringLiteral("單位"), QStringLiteral("職稱"),
                       QStringLiteral("金額"), QStringLiteral("應稅"), QStringLiteral("稅"), QStringLiteral("補保"),
                       QStringLiteral("項"), QStringLiteral("發扣")});
}

RowSet itemExportRows(const Table& b3, const Table& b1, const Table& a7, const ItemRowsQuery& query) {
    return unitJoined(b3, b1, a7, query,
                      {QStringLiteral("姓名"), QStringLiteral("單位"), QStringLiteral("金額"), QStringLiteral("應稅"),
                       QStringLiteral("稅"), QStringLiteral("項"), QStringLiteral("發扣"), QStringLiteral("身分證")});
}

RowSet mailRows(const Table& b3, const Table& b1, const Table& a7, const Table& a1, const ItemRowsQuery& query,
                const QString& remark) {
    // Unit name and display period come from the first visible row of a1; when there is none, both
    // stay empty and the rows are still built.
    const QList<int> unit = liveRows(a1);
    const QString school = unit.isEmpty() ? QString() : a1.trimmed(unit.first(), u"校名");
    const QString period = unit.isEmpty() ? QString() : a1.trimmed(unit.first(), u"年月");
    // 實 borrows the definition of 金額, so the net amount has the same type and width as the amount
    // it is derived from.
    RowSet out({fieldOf(u"b1", u"no"), fieldOf(u"b1", u"姓名"), fieldOf(u"b1", u"單位"), fieldOf(u"b1", u"職稱"),
                fieldOf(u"b1", u"mail"), fieldOf(u"b3", u"金額"), fieldOf(u"b3", u"應稅"), fieldOf(u"b3", u"稅"),
                fieldOf(u"b3", u"項"), fieldOf(u"a1", u"校名"), fieldOf(u"a1", u"年月"),
                renamed(fieldOf(u"b3", u"金額"), QStringLiteral("實")), FieldDef::text(QStringLiteral("備"), 60),
                fieldOf(u"a7", u"inx")});
    for (const JoinedRow& j : joinRows(b3, b1, a7, nullptr, query)) {
        const QString mail = b1.trimmed(j.b1, u"mail");
        // A person without an address is dropped silently, so this set can be shorter than that of
        // noticeRows for the same query.
        if (mail.isEmpty()) continue;
        // The net amount takes off the tax only: 10000 with a tax of 500 gives 9500. The
        // supplementary premium is neither deducted nor among the columns.
        const Decimal amount = b3.number(j.b3, u"金額"), tax = b3.number(j.b3, u"稅");
        out.append({Value(b3.trimmed(j.b3, u"no")), Value(b1.trimmed(j.b1, u"姓名")), Value(b1.trimmed(j.b1, u"單位")),
                    Value(b1.trimmed(j.b1, u"職稱")), Value(mail), Value(amount), Value(b3.number(j.b3, u"應稅")),
                    Value(tax), Value(b3.trimmed(j.b3, u"項")), Value(school), Value(period), Value(amount - tax),
                    Value(big5::cut(text::trim(remark), 60)), Value(a7.trimmed(j.a7, u"inx"))});
    }
    // Collects all columns but the unit order, which the sort in the next statement still needs.
    QStringList columns;
    for (const FieldDef& f : out.fields())
        if (f.name != u"inx") columns.append(f.name);
    return out.ordered({{QStringLiteral("inx")}, {QStringLiteral("姓名")}}).selected(columns);
}

// Does not go through joinRows: rows with an amount of 0 are kept, and neither unit nor title has
// to exist. Every visible b1 record with the staff number gives a row of its own, so a number held
// twice doubles its lines. b1 is scanned once per row of the month.
RowSet monthExportRows(const Table& b3, const Table& b1, const QString& monthKey) {
    // The columns of b3 come first and in table order, which lets the loop below copy the values
    // by field index; the two staff columns must stay behind them.
    QList<FieldDef> defs = b3.fields();
    defs << fieldOf(u"b1", u"姓名") << fieldOf(u"b1", u"保險");
    RowSet out(defs);
    const QString month = text::trim(monthKey);
    for (int r : liveRows(b3)) {
        if (b3.trimmed(r, u"年月") != month) continue;
        const QString no = b3.trimmed(r, u"no");
        for (int s : liveRows(b1)) {
            if (b1.trimmed(s, u"no") != no) continue;
            QList<Value> row;
            for (int f = 0; f < b3.fieldCount(); ++f) row.append(b3.value(r, f));
            row << Value(b1.trimmed(s, u"姓名")) << Value(b1.trimmed(s, u"保險"));
            out.append(row);
        }
    }
    return out;
}

mailer::Notice itemNotice() {
    mailer::Notice notice;
    notice.stem = QStringLiteral("非");
    // Each key bears the name of a column of mailRows, so renaming a column there calls for the
    // same change here.
    notice.keys = mailer::keys({QStringLiteral("校名"), QStringLiteral("年月"), QStringLiteral("項"), QStringLiteral("姓名"),
                                QStringLiteral("單位"), QStringLiteral("職稱"), QStringLiteral("金額"), QStringLiteral("稅"),
                                QStringLiteral("實"), QStringLiteral("備"), QStringLiteral("mail")});
    notice.subject = {mailer::SubjectPart::field(QStringLiteral("校名")), mailer::SubjectPart::field(QStringLiteral("年月")),
                      mailer::SubjectPart::field(QStringLiteral("項")), mailer::SubjectPart::literal(QStringLiteral("通知"))};
    return notice;
}

} // namespace lorq::payroll
