/*
 * Joins the yearly summary rows of dbf/d1 with the staff records of b1 into a register,
 * certificates and a mail data set. The register takes its amounts from d1 itself, while
 * certificates and mail get their month columns from monthsOf, which reads the ledgers b4, c6 and
 * c9. Output rows are built by position: the field list is laid out first and the values are
 * appended in the same order, so the two must change together. Certificates and mail go through
 * maskIds once their rows are complete.
 */
#include "annual/premium_outputs.h"
#include "annual/gathering.h"
#include "data/schema.h"
#include "platform/core/big5.h"
#include <QHash>

namespace lorq::annual {

using dbf::FieldDef;
using dbf::RowSet;
using dbf::Value;

namespace {

QString trim(QStringView s) { return text::trim(s); }
// Pads to two digits: month 3 gives "03", so the columns a03 and c03 carry the names that
// premiumMailKeys lists.
QString mm(int m) { return QStringLiteral("%1").arg(m, 2, 10, QChar(u'0')); }

// Walks from the last row to the first because a later insert replaces an earlier one, so with
// duplicate keys the lowest row number remains. The keys are trimmed, and lookups must use trimmed
// text too.
QHash<QString, int> firstRows(const RowSet& s, QStringView field) {
    QHash<QString, int> out;
    for (int r = s.size() - 1; r >= 0; --r) out.insert(s.trimmed(r, field), r);
    return out;
}

RowSet yearRows(const QString& year) {
    const QString y = trim(year);
    return loadIfThere(u"dbf/d1").filtered([&](const RowSet::Ref& r) { return r.trimmed(u"年") == y && !r.trimmed(u"no").isEmpty(); });
}

// Takes the definition from the b1 schema, so a copied staff column is declared as it is in its
// source.
FieldDef staffField(const char* name) { return data::schema(u"b1").field(QString::fromUtf8(name)); }

// The month amounts of the year per person: a01..a12, c01..c12, 差, 補.
struct Months {
    // Index 0 is month 1; a holds the insurance amounts and c the health amounts.
    std::array<Decimal, 12> a{}, c{};
    Decimal promotion, adjustment;
    // Both differences are already inside this total, so 差 and 補 must not be added to it again.
    Decimal insurance() const {
        Decimal t = promotion + adjustment;
        for (const Decimal& v : a) t += v;
        return t;
    }
    Decimal health() const {
        Decimal t;
        for (const Decimal& v : c) t += v;
        return t;
    }
};

// A person without a usable ledger row gets no entry; the callers read with value(), which then
// yields all-zero months.
QHash<QString, Months> monthsOf(const QString& year) {
    const QString y = trim(year);
    QHash<QString, Months> out;
    const auto ofYear = [&](const RowSet& s, int r) {
        return !s.trimmed(r, u"年月").isEmpty() && text::beginsWith(s.text(r, u"年月"), y);
    };
    const RowSet b4 = loadIfThere(u"b4");
    for (int r = 0; r < b4.size(); ++r) {
        const Decimal civil = b4.number(r, u"公自") + b4.number(r, u"勞自"), health = b4.number(r, u"健自");
        if (!ofYear(b4, r) || (civil + health).isZero()) continue;
        // The month is the last two characters of 年月: 11203 gives 3, stored at index 2. Text that
        // is no number converts to 0, and the range check below keeps it from indexing outside the
        // arrays.
        const int m = b4.trimmed(r, u"年月").right(2).toInt();
        if (m < 1 || m > 12) continue;
        Months& p = out[b4.trimmed(r, u"no")];
        // Assigned, not added: a second b4 row for the same person and month replaces the first,
        // whereas the c6 and c9 rows accumulate.
        p.a[m - 1] = civil;
        p.c[m - 1] = health;
    }
    const RowSet c6 = loadIfThere(u"c6");
    for (int r = 0; r < c6.size(); ++r) {
        const Decimal diff = c6.number(r, u"後_公自") - c6.number(r, u"前_公自");
        // Each row is rounded by itself before it is added: a difference of 12.5 times a 月_公 of 3
        // is 37.5 and counts as 38.
        if (ofYear(c6, r) && !diff.isZero()) out[c6.trimmed(r, u"no")].promotion += (diff * c6.number(r, u"月_公")).roundHalfAway(0);
    }
    const RowSet c9 = loadIfThere(u"c9");
    for (int r = 0; r < c9.size(); ++r)
        if (ofYear(c9, r) && !c9.number(r, u"公自").isZero()) out[c9.trimmed(r, u"no")].adjustment += c9.number(r, u"公自");
    return out;
}

} // namespace

QString maskId(const QString& id) {
    // A blank ID is returned as it is; otherwise an unused dependant field would print as "****".
    if (trim(id).isEmpty()) return id;
    const QString t = trim(id);
    // ABCDEFGHIJ becomes ABC****HIJ. A shorter ABCDE becomes ABC****, because mid(7) beyond the
    // end is empty.
    return t.left(3) + QStringLiteral("****") + t.mid(7);
}

void maskIds(RowSet& rows) {
    for (const char* f : {"身分證", "身1", "身2", "身3", "身4"}) {
        const QString name = QString::fromUtf8(f);
        // Row sets that carry just some of the ID columns are accepted; an absent column is passed
        // over.
        if (rows.fieldIndex(name) < 0) continue;
        for (int i = 0; i < rows.size(); ++i) rows.set(i, name, maskId(rows.text(i, name)));
    }
}

RowSet premiumRegister(const QString& year) {
    const RowSet d1 = yearRows(year), b1 = loadIfThere(u"b1"), a7 = loadIfThere(u"a7"), a6 = loadIfThere(u"a6");
    const QHash<QString, int> staff = firstRows(b1, u"no"), units = firstRows(a7, u"單位"), titles = firstRows(a6, u"職稱");
    QList<FieldDef> f = d1.fields();
    for (const char* n : {"眷1", "眷2", "眷3", "眷4", "保險"}) f << staffField(n);
    // Helper columns for the department and title order. They serve the sort alone and are cut off
    // again before the return.
    f << FieldDef::text(QStringLiteral("_u"), 3) << FieldDef::text(QStringLiteral("_t"), 3);
    RowSet out(f);
    for (int r = 0; r < d1.size(); ++r) {
        if (d1.number(r, u"保") + d1.number(r, u"健") <= Decimal(0)) continue;
        const auto s = staff.constFind(d1.trimmed(r, u"no"));
        const auto u = units.constFind(d1.trimmed(r, u"單位"));
        const auto t = titles.constFind(d1.trimmed(r, u"職稱"));
        if (s == staff.cend() || u == units.cend() || t == titles.cend()) continue;
        QList<Value> row = d1.row(r);
        for (const char* n : {"眷1", "眷2", "眷3", "眷4", "保險"}) row << b1.value(*s, QString::fromUtf8(n));
        row << a7.value(*u, u"inx") << a6.value(*t, u"inx");
        out.append(row);
    }
    out.sortBy({{QStringLiteral("_u")}, {QStringLiteral("_t")}, {QStringLiteral("姓名")}});
    // Drops the two sort keys by count, so they must stay the last fields of the list.
    QStringList keep;
    for (int i = 0; i < f.size() - 2; ++i) keep << f[i].name;
    return out.selected(keep);
}

RowSet premiumCertificates(const QString& year, const QSet<QString>* persons, bool dropUnpaid) {
    const RowSet d1 = yearRows(year), b1 = loadIfThere(u"b1");
    const QHash<QString, int> staff = firstRows(b1, u"no");
    const QHash<QString, Months> months = monthsOf(year);
    QList<FieldDef> f = d1.fields();
    for (const char* n : {"眷1", "眷2", "眷3", "眷4", "保險", "身分證", "身1", "身2", "身3", "身4"}) f << staffField(n);
    for (const char* n : {"差", "a", "c", "補"}) f << FieldDef::number(QString::fromUtf8(n), 6);
    for (int m = 1; m <= 12; ++m) f << FieldDef::number(QStringLiteral("a") + mm(m), 6);
    for (int m = 1; m <= 12; ++m) f << FieldDef::number(QStringLiteral("c") + mm(m), 6);
    RowSet out(f);
    for (int r = 0; r < d1.size(); ++r) {
        const QString no = d1.trimmed(r, u"no");
        if (persons && !persons->contains(no)) continue;
        const auto s = staff.constFind(no);
        if (s == staff.cend()) continue;
        const Months p = months.value(no);
        // The differences count here as well: a person whose months are all 0 but who has a 補 of
        // 120 keeps the row.
        if (dropUnpaid && (p.insurance() + p.health()).isZero()) continue;
        QList<Value> row = d1.row(r);
        for (const char* n : {"眷1", "眷2", "眷3", "眷4", "保險", "身分證", "身1", "身2", "身3", "身4"})
            row << b1.value(*s, QString::fromUtf8(n));
        // Follows the field order 差, a, c, 補, so the two totals stand between the two differences.
        row << p.promotion << p.insurance() << p.health() << p.adjustment;
        for (const Decimal& v : p.a) row << v;
        for (const Decimal& v : p.c) row << v;
        out.append(row);
    }
    maskIds(out);
    return out;
}

// The names match columns of premiumMail, so a new key needs a column there; the recipient's mail
// column is not among them.
QStringList premiumMailKeys() {
    QStringList k{"校名", "年月", "姓名", "單位", "職稱", "身分證", "健1", "健2", "健3", "健4", "健5", "眷1", "眷2", "眷3",
                  "眷4", "證", "身1", "身2", "身3", "身4", "保險", "a", "c", "口", "計", "年", "負責人", "地址"};
    for (int m = 1; m <= 12; ++m) k << QStringLiteral("a") + mm(m);
    for (int m = 1; m <= 12; ++m) k << QStringLiteral("c") + mm(m);
    k << QStringLiteral("差") << QStringLiteral("補");
    return k;
}

RowSet premiumMail(const QString& year, const QSet<QString>* persons, bool dependantIds) {
    const RowSet d1 = yearRows(year), b1 = loadIfThere(u"b1"), a1 = loadIfThere(u"a1");
    const QHash<QString, int> staff = firstRows(b1, u"no");
    const QHash<QString, Months> months = monthsOf(year);
    const data::TableSchema& a1s = data::schema(u"a1");
    QList<FieldDef> f;
    for (FieldDef d : d1.fields()) {
        if (d.name == u"口") d = FieldDef::number(QStringLiteral("口"), 1); // heads rounded up, one digit
        f << d;
    }
    for (const char* n : {"眷1", "眷2", "眷3", "眷4", "保險", "身分證", "身1", "身2", "身3", "身4", "mail"}) f << staffField(n);
    f << a1s.field(u"校名") << a1s.field(u"年月") << a1s.field(u"負責人") << FieldDef::text(QStringLiteral("地址"), a1s.field(u"地址").width);
    f << FieldDef::number(QStringLiteral("差"), 5) << FieldDef::number(QStringLiteral("補"), 5) << FieldDef::number(QStringLiteral("a"), 6)
      << FieldDef::number(QStringLiteral("c"), 6) << FieldDef::text(QStringLiteral("證"), 10) << FieldDef::number(QStringLiteral("計"), 6);
    for (int m = 1; m <= 12; ++m) f << FieldDef::number(QStringLiteral("a") + mm(m), 5);
    for (int m = 1; m <= 12; ++m) f << FieldDef::number(QStringLiteral("c") + mm(m), 5);
    RowSet out(f);
    const int heads = d1.fieldIndex(u"口");
    for (int r = 0; r < d1.size(); ++r) {
        const QString no = d1.trimmed(r, u"no");
        if (persons && !persons->contains(no)) continue;
        const auto s = staff.constFind(no);
        if (s == staff.cend() || b1.trimmed(*s, u"mail").isEmpty()) continue;
        const Months p = months.value(no);
        // Unconditional here, while premiumCertificates leaves this choice to dropUnpaid.
        if ((p.insurance() + p.health()).isZero()) continue;
        QList<Value> row = d1.row(r);
        // Replaces the copied value in place, which works because the d1 fields come first in the
        // list: 1.5 heads goes out as 2.
        row[heads] = d1.number(r, u"口").ceiling();
        for (const char* n : {"眷1", "眷2", "眷3", "眷4", "保險", "身分證", "身1", "身2", "身3", "身4", "mail"}) {
            const QString name = QString::fromUtf8(n);
            // The length test spares the person's own 身分證, which has three characters, while 身1 to
            // 身4 have two.
            row << (!dependantIds && name.startsWith(u'身') && name.size() == 2 ? Value(QString()) : b1.value(*s, name));
        }
        // The unit's details come from the first a1 row and are the same for each recipient;
        // without a row they are blank.
        for (const char* n : {"校名", "年月", "負責人", "地址"})
            row << (a1.isEmpty() ? Value(QString()) : a1.value(0, QString::fromUtf8(n)));
        row << p.promotion << p.adjustment << p.insurance() << p.health()
            << (dependantIds ? QStringLiteral("眷屬身分證") : QString()) << p.insurance() + p.health();
        for (const Decimal& v : p.a) row << v;
        for (const Decimal& v : p.c) row << v;
        out.append(row);
    }
    maskIds(out);
    return out;
}

} // namespace lorq::annual
