/*
 * Keeps the education allowance ledger c7: counts per school level are multiplied by the rates of
 * the scale record in aa to give amount, taxable part and tax. compute writes these results for
 * one row, and recomputeMonth and copyMonth call it for whole months. A change to the counts or
 * the scale therefore takes effect in c7 only after compute has run again. The register, mail and
 * payee lists read the stored results and join them with staff and unit data.
 */
#include "allowances/education.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"

namespace lorq::allowances {

using dbf::FieldDef;
using dbf::RowSet;
using dbf::Table;
using dbf::Value;

namespace {
QString s(const char* t) { return QString::fromUtf8(t); }
// The first undeleted row of aa is the scale. An empty table throws, because amounts computed
// without rates would look like genuine zeros.
int scaleRow(const Table& aa) {
    for (int r : aa.visibleRows())
        if (!aa.isDeleted(r)) return r;
    throw Error(QStringLiteral("教育補助標準 aa 沒有資料"));
}
} // namespace

const QStringList& schoolLevels() {
    // The codes are field names in c7, where they hold counts, and in aa, where they hold rates.
    // copyMonth pairs its saved counts with this list by index.
    static const QStringList l{s("a1"), s("a2"), s("a3"), s("b1"), s("b2"), s("b3"), s("c1"), s("c2"),
                               s("d1"), s("d2"), s("e1"), s("e2"), s("e3"), s("e4"), s("f1"), s("g1")};
    return l;
}

EducationWork::EducationWork(const Table& a1, const Table& aa, Table& c7) : m_a1(a1), m_aa(aa), m_c7(c7) {}

bool EducationWork::scaleTaxable() const { return m_aa.number(scaleRow(m_aa), u"稅") == Decimal(1); }

int64_t EducationWork::amountOf(int row) const {
    const int sr = scaleRow(m_aa);
    Decimal sum;
    // Rounding happens once, after the sum, so fractions of single levels are not lost. Two
    // children at 500 and one at 1200 give 2200.
    for (const QString& l : schoolLevels()) sum += m_c7.number(row, l) * m_aa.number(sr, l);
    return roundDollars(sum);
}

void EducationWork::compute(int row) {
    const int64_t amount = amountOf(row);
    int64_t taxable = 0, tax = 0;
    if (scaleTaxable()) {
        const int u = unitRow(m_a1);
        taxable = amount;
        tax = roundDollars(Decimal(amount) * m_a1.number(u, u"稅_比"));
        // A tax below the unit's minimum is dropped while the taxable amount stays. At a rate of
        // 0.05, an amount of 20000 gives 1000, which becomes 0 if the minimum is 2000. A tax equal
        // to the minimum is kept.
        if (Decimal(tax) < m_a1.number(u, u"稅_下")) tax = 0;
    }
    m_c7.setValues(row, {{s("金額"), Value(Decimal(amount))}, {s("應稅"), Value(Decimal(taxable))},
                         {s("稅"), Value(Decimal(tax))}});
}

void EducationWork::recomputeMonth(const QString& month) {
    const QString m = text::trim(month);
    for (int r : m_c7.visibleRows())
        if (!m_c7.isDeleted(r) && m_c7.trimmed(r, u"年月") == m) compute(r);
}

void EducationWork::copyMonth(const QString& month, const QString& target) {
    const QString from = text::trim(month), to = text::trim(target);
    // The target month is emptied below, so copying a month onto itself is refused.
    if (from == to) throw Error(s("讀至月份與本月相同，未讀取!!"));
    // The counts first, so that emptying the target cannot lose them.
    QList<std::pair<QString, QList<Decimal>>> copies;
    for (int r : m_c7.visibleRows()) {
        if (m_c7.isDeleted(r) || m_c7.trimmed(r, u"年月") != from) continue;
        QList<Decimal> counts;
        for (const QString& l : schoolLevels()) counts << m_c7.number(r, l);
        copies.append({m_c7.trimmed(r, u"no"), counts});
    }
    removeMonth(m_c7, to);
    for (const auto& [no, counts] : copies) {
        // Only the person and the counts are carried over. 借支 starts at 0, and compute derives the
        // amounts from the present scale, so they may differ from the source month.
        QList<std::pair<QString, Value>> values{{s("年月"), Value(to)}, {s("no"), Value(no)}};
        for (int i = 0; i < schoolLevels().size(); ++i) values.append({schoolLevels()[i], Value(counts[i])});
        values << std::pair<QString, Value>{s("借支"), Value(Decimal())};
        compute(m_c7.append(values));
    }
}

void EducationWork::deleteMonth(const QString& month) { removeMonth(m_c7, month); }

void EducationWork::cleanUp() {
    QList<int> rows;
    for (int r : m_c7.visibleRows()) {
        if (m_c7.isDeleted(r)) continue;
        // A row counts as empty when all three results are zero, even if counts are entered, so
        // rows not yet computed are removed too. The scan covers all months.
        const bool empty = m_c7.number(r, u"金額").isZero() && m_c7.number(r, u"應稅").isZero() &&
                           m_c7.number(r, u"稅").isZero();
        if (m_c7.trimmed(r, u"no").isEmpty() || empty) rows << r;
    }
    m_c7.deleteRows(rows);
}

// Reuses a row without a staff number before appending another, so repeated calls do not pile up
// blank rows. cleanUp removes one that was never filled.
int EducationWork::placeholder() {
    for (int r : m_c7.visibleRows())
        if (!m_c7.isDeleted(r) && m_c7.trimmed(r, u"no").isEmpty()) return r;
    return m_c7.append();
}

int EducationWork::personRow(const QString& month, const QString& no) { return ledgerRow(m_c7, month, no); }

RowSet EducationWork::registerRows(const QString& month, const Table& b1, const Table& a7, const Table& a6) const {
    const Lookups look(b1, &a7, &a6, nullptr);
    QList<FieldDef> f = m_c7.fields();
    f << fieldOf(u"b1", u"姓名") << fieldOf(u"b1", u"單位") << fieldOf(u"b1", u"職稱") << fieldOf(u"b1", u"支薪")
      << FieldDef::text(s("inx"), 3) << FieldDef::text(s("職"), 3);
    RowSet out(f);
    const QString m = text::trim(month);
    for (int r : m_c7.visibleRows()) {
        if (m_c7.isDeleted(r) || m_c7.trimmed(r, u"年月") != m) continue;
        const int b = look.staff(m_c7.trimmed(r, u"no"));
        if (b < 0) continue;
        const auto unit = look.unitOrder(b1.trimmed(b, u"單位"));
        const auto title = look.titleOrder(b1.trimmed(b, u"職稱"));
        if (!unit || !title) continue;
        QList<Value> row;
        for (int i = 0; i < m_c7.fieldCount(); ++i) row << m_c7.value(r, i);
        row << Value(b1.trimmed(b, u"姓名")) << Value(b1.trimmed(b, u"單位")) << Value(b1.trimmed(b, u"職稱"))
            << Value(b1.trimmed(b, u"支薪")) << Value(*unit) << Value(*title);
        out.append(row);
    }
    QStringList keep;
    // The last two columns, inx and 職, exist for sorting and are left out of the result.
    for (int i = 0; i < f.size() - 2; ++i) keep << f[i].name;
    return orderedSelection(out, {{s("inx")}, {s("職")}, {s("姓名")}}, keep);
}

RowSet EducationWork::mailRows(const QString& month, const Table& b1, const Table& a7) const {
    const Lookups look(b1, &a7, nullptr, nullptr);
    const int u = unitRow(m_a1), sr = scaleRow(m_aa);
    // The ledger's and the scale's fields, renamed where a name occurs twice.
    QList<FieldDef> f;
    for (const FieldDef& d : m_c7.fields()) {
        FieldDef c = d;
        // 年月, 稅 and the level codes also occur in the unit record or the scale. The ledger's
        // copies get _a, and the scale's fields all get _b below.
        if (c.name == u"年月" || c.name == u"稅" || schoolLevels().contains(c.name)) c.name += s("_a");
        f << c;
    }
    f << fieldOf(u"b1", u"姓名") << fieldOf(u"b1", u"單位") << fieldOf(u"b1", u"職稱") << fieldOf(u"b1", u"支薪")
      << fieldOf(u"b1", u"mail") << fieldOf(u"a1", u"校名") << fieldOf(u"a1", u"年月", s("年月_b"))
      << fieldOf(u"a1", u"通知");
    for (const FieldDef& d : m_aa.fields()) {
        FieldDef c = d;
        c.name += s("_b");
        f << c;
    }
    f << FieldDef::number(s("實"), 8) << FieldDef::text(s("inx"), 3);
    RowSet out(f);
    const QString m = text::trim(month);
    for (int r : m_c7.visibleRows()) {
        if (m_c7.isDeleted(r) || m_c7.trimmed(r, u"年月") != m) continue;
        const int b = look.staff(m_c7.trimmed(r, u"no"));
        if (b < 0 || b1.trimmed(b, u"mail").isEmpty()) continue;
        const auto unit = look.unitOrder(b1.trimmed(b, u"單位"));
        if (!unit) continue;
        QList<Value> row;
        for (int i = 0; i < m_c7.fieldCount(); ++i) row << m_c7.value(r, i);
        row << Value(b1.trimmed(b, u"姓名")) << Value(b1.trimmed(b, u"單位")) << Value(b1.trimmed(b, u"職稱"))
            << Value(b1.trimmed(b, u"支薪")) << Value(b1.trimmed(b, u"mail")) << Value(m_a1.trimmed(u, u"校名"))
            << Value(m_a1.trimmed(u, u"年月")) << Value(m_a1.trimmed(u, u"通知"));
        // The same scale record is repeated on each row, so a mail can show the rates beside the
        // person's counts.
        for (int i = 0; i < m_aa.fieldCount(); ++i) row << m_aa.value(sr, i);
        // 實 is what remains after tax and advance: 20000 less 1000 tax and 500 借支 gives 18500.
        row << Value(m_c7.number(r, u"金額") - m_c7.number(r, u"稅") - m_c7.number(r, u"借支")) << Value(*unit);
        out.append(row);
    }
    QStringList keep;
    for (int i = 0; i < f.size() - 1; ++i) keep << f[i].name;
    return orderedSelection(out, {{s("inx")}, {s("姓名")}}, keep);
}

// Gives one pair of taxable amount and tax per ledger row, not per month. The tax may be 0 where
// compute dropped it below the minimum.
QList<std::pair<Decimal, Decimal>> EducationWork::taxablePayees(const QString& month) const {
    QList<std::pair<Decimal, Decimal>> out;
    const QString m = text::trim(month);
    for (int r : m_c7.visibleRows())
        if (!m_c7.isDeleted(r) && m_c7.trimmed(r, u"年月") == m && m_c7.number(r, u"應稅") > Decimal(0))
            out.append({m_c7.number(r, u"應稅"), m_c7.number(r, u"稅")});
    return out;
}

} // namespace lorq::allowances
