/*
 * Joins one year's ledger rows to the staff, unit, title and pay-class tables and shapes them for
 * the register, the notices or the e-mail. The field list and the row values are built separately
 * but in the same order, so a column added to one must be added to the other at the same place.
 * The rows are then sorted, narrowed to the marked persons and stripped of sort fields. The
 * withholding counts come from the ledger alone, without these joins.
 */
#include "bonus/yearend_outputs.h"
#include "payroll/mailer.h"
#include "payroll/print_conventions.h"
#include "platform/core/big5.h"
#include "platform/dbf/table.h"

namespace lorq::bonus {

namespace {

using dbf::FieldDef;
using dbf::Value;

// Gives the first match or -1. Only the table's side is trimmed here, so callers pass a key that
// is already trimmed.
int rowOf(const dbf::RowSet& set, const QString& field, const QString& key) {
    for (int i = 0; i < set.size(); ++i)
        if (set.trimmed(i, field) == key) return i;
    return -1;
}

// Takes type and width from the source table, so values copied from it fit; the fallback serves
// when the source lacks the field.
FieldDef fieldOf(const dbf::RowSet& set, const QString& name, const FieldDef& fallback) {
    const int i = set.fieldIndex(name);
    if (i < 0) return fallback;
    FieldDef d = set.fields()[i];
    d.name = name;
    return d;
}

// This order sets both the columns and the values of the register and the notices.
const QStringList kLedger{"月", "專", "主", "月上", "主月", "專上", "主上", "倍", "月數", "金額", "金上", "應稅", "稅", "扣", "補保"};

} // namespace

dbf::RowSet yearEndTable(const YearEndSources& s, const QString& year, YearEndOutput output) {
    const bool reg = output == YearEndOutput::Register, mail = output == YearEndOutput::Mail;
    const dbf::RowSet c4 = dbf::RowSet::load(*s.c4);
    const dbf::RowSet b1 = dbf::RowSet::load(*s.b1);
    const dbf::RowSet a6 = dbf::RowSet::load(*s.a6);
    const dbf::RowSet a7 = dbf::RowSet::load(*s.a7);
    const dbf::RowSet a9 = dbf::RowSet::load(*s.a9);
    const dbf::RowSet a1 = dbf::RowSet::load(*s.a1);
    auto ledger = [&](const QString& f) { return fieldOf(c4, f, FieldDef::number(f, 8)); };
    auto staff = [&](const char* f) { return fieldOf(b1, QString::fromUtf8(f), FieldDef::text(QString::fromUtf8(f), 40)); };

    QList<FieldDef> fields{ledger(QStringLiteral("no")), staff("姓名"), staff("單位"),
                           reg ? fieldOf(a9, QStringLiteral("支薪"), FieldDef::text(QStringLiteral("支薪"), 20)) : staff("支薪"),
                           staff("職稱")};
    if (mail) fields << staff("mail");
    fields << FieldDef::text(QStringLiteral("薪額"), 40);
    // The e-mail has its own order: six fields copied as stored, then four that are summed with
    // their 上 part in the row loop.
    const QStringList mailLedger{"倍", "月數", "應稅", "稅", "扣", "主月", "月", "專", "主", "金額"};
    for (const QString& f : mail ? mailLedger : kLedger) fields << ledger(f);
    if (mail) {
        fields << fieldOf(a1, QStringLiteral("校名"), FieldDef::text(QStringLiteral("校名"), 40))
               << FieldDef::text(QStringLiteral("年月"), 40)
               << fieldOf(a1, QStringLiteral("通知"), FieldDef::text(QStringLiteral("通知"), 120))
               << FieldDef::number(QStringLiteral("應扣"), 8) << FieldDef::number(QStringLiteral("實發"), 8);
    }
    // Sort fields, dropped from the notices and the e-mail.
    fields << FieldDef::text(QStringLiteral("類"), 1) << FieldDef::text(QStringLiteral("INX"), 3)
           << FieldDef::text(QStringLiteral("職"), 3);

    dbf::RowSet out(fields);
    for (int i = 0; i < c4.size(); ++i) {
        if (c4.trimmed(i, u"年") != year) continue;
        // A bonus wholly on the previous standard (金額 0) is paid but not printed or mailed.
        if (!(c4.number(i, u"金額") > 0)) continue;
        // 金上 counts toward the amount paid although it does not help a row pass the test above.
        const Decimal gross = c4.number(i, u"金額") + c4.number(i, u"金上");
        const int p = rowOf(b1, QStringLiteral("no"), c4.trimmed(i, u"no"));
        if (p < 0) continue;
        if (mail && b1.trimmed(p, u"mail").isEmpty()) continue;
        const int u = rowOf(a7, QStringLiteral("單位"), b1.trimmed(p, u"單位"));
        const int t = rowOf(a6, QStringLiteral("職稱"), b1.trimmed(p, u"職稱"));
        const QString code = b1.trimmed(p, u"支薪");
        const int c = rowOf(a9, QStringLiteral("inx"), code);
        // An unknown unit drops the row from all outputs; an unknown title or pay class drops it
        // from the register only.
        if (u < 0 || (reg && (t < 0 || c < 0))) continue;
        QString grade = b1.trimmed(p, u"月支");
        // For category 公 the allowance key follows the grade after a full-width space.
        if (b1.trimmed(p, u"區專") == QStringLiteral("公")) grade += QChar(0x3000) + b1.trimmed(p, u"專業");
        QList<Value> row{c4.value(i, u"no"), b1.value(p, u"姓名"), b1.value(p, u"單位"),
                         reg ? a9.value(c, u"支薪") : Value(code), b1.value(p, u"職稱")};
        if (mail) row << b1.value(p, u"mail");
        row << Value(grade);
        if (mail) {
            for (const char* f : {"倍", "月數", "應稅", "稅", "扣", "主月"}) row << c4.value(i, QString::fromUtf8(f));
            for (const char* f : {"月", "專", "主", "金"}) {
                // The bonus is stored as 金額 and 金上, so the short name 金 needs 額 added for its
                // current half; the other three names are used bare. A 月 of 1200 and a 月上 of 30000
                // are mailed as 31200.
                const QString now = QString::fromUtf8(f) + (QByteArray(f) == "金" ? QStringLiteral("額") : QString());
                const QString before = QString::fromUtf8(f) + QStringLiteral("上");
                row << Value(c4.number(i, now) + c4.number(i, before));
            }
            const Decimal withheld = c4.number(i, u"稅") + c4.number(i, u"扣");
            row << (a1.isEmpty() ? Value() : a1.value(0, u"校名")) << (a1.isEmpty() ? Value() : Value(a1.trimmed(0, u"年月")))
                << (a1.isEmpty() ? Value() : a1.value(0, u"通知")) << Value(withheld) << Value(gross - withheld);
        } else {
            for (const QString& f : kLedger) row << c4.value(i, f);
        }
        // These three match the sort fields at the end of the field list. The title may be unknown
        // outside the register, and its sort key is then blank.
        row << Value(code) << a7.value(u, u"inx") << (t >= 0 ? a6.value(t, u"inx") : Value(QString()));
        out.append(row);
    }
    dbf::RowSet ordered;
    if (reg) {
        ordered = payroll::orderedForRegister(out, payroll::registerOrderSetting(*s.a1),
                                              {{QStringLiteral("類")}, {QStringLiteral("INX")}},
                                              {QStringLiteral("姓名"), QStringLiteral("月"), QStringLiteral("職")});
    } else {
        ordered = out.ordered({{QStringLiteral("類")}, {QStringLiteral("INX")}, {QStringLiteral("月"), true}});
    }
    // Marks are applied after sorting and before the sort fields are removed.
    if (s.listed) ordered = payroll::keepMarked(ordered, dbf::RowSet::load(*s.listed));
    if (output == YearEndOutput::Notices) ordered = payroll::mailer::paperNotices(ordered, *s.a1, b1);
    QStringList keep;
    for (const FieldDef& f : ordered.fields()) keep << f.name;
    // Relies on the three sort fields being the last ones; a field added after them would be cut
    // in their place. The register gets INX and 職 back, but not 類.
    keep.removeLast(); // 職
    keep.removeLast(); // INX
    keep.removeLast(); // 類
    if (reg) keep << QStringLiteral("INX") << QStringLiteral("職");
    return ordered.selected(keep);
}

WithholdingCounts yearEndWithholding(const dbf::Table& c4, const QString& year) {
    QList<WithholdingPayee> payees;
    for (int r : c4.visibleRows()) {
        if (c4.isDeleted(r) || c4.trimmed(r, u"年") != year) continue;
        // The test is on 應稅 alone, so a row with 金額 0 but taxable previous-standard parts is
        // counted here though it is not printed.
        if (c4.number(r, u"應稅") > 0) payees.append({c4.number(r, u"應稅"), c4.number(r, u"稅")});
    }
    return countWithholding(payees);
}

} // namespace lorq::bonus
