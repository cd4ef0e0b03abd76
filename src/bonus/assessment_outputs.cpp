/*
 * Turns one month's ledger rows into registers, notices, withholding counts, a mutual-aid table,
 * insurance and pension spreads and mail data. Each of these starts from monthRows, filters by the
 * amounts it needs and loads the other tables afresh, so no state is kept between calls. All but
 * the mutual-aid table are also narrowed to the marked persons when a candidate table is given.
 * The award amounts are taken as the ledger stores them, and are only filtered, sorted, multiplied
 * by months and summed here.
 */
#include "bonus/assessment_outputs.h"
#include "payroll/mailer.h"
#include "payroll/print_conventions.h"
#include "platform/core/big5.h"
#include "platform/dbf/table.h"
#include <QMap>

namespace lorq::bonus {

namespace {

using dbf::FieldDef;
using dbf::Value;

const QString kNo = QStringLiteral("no");

// Returns -1 when nothing matches. The key must come trimmed, since only the table's side is
// trimmed here; on duplicates the first row wins.
int rowOf(const dbf::RowSet& set, const QString& field, const QString& key) {
    for (int i = 0; i < set.size(); ++i)
        if (set.trimmed(i, field) == key) return i;
    return -1;
}

// Copies the definition of an existing field so that the output column fits the stored data. The
// fallback is returned as it is, under its own name.
FieldDef fieldOf(const dbf::RowSet& set, const QString& name, const FieldDef& fallback) {
    const int i = set.fieldIndex(name);
    if (i < 0) return fallback;
    FieldDef d = set.fields()[i];
    d.name = name;
    return d;
}

// The month's ledger rows, every field.
dbf::RowSet monthRows(const dbf::Table& c6, const QString& monthKey) {
    // Rows without a person number are dropped. monthKey must come trimmed, or no row will match.
    return dbf::RowSet::load(c6).filtered(
        [&](const dbf::RowSet::Ref& r) { return r.trimmed(u"年月") == monthKey && !r.trimmed(kNo).isEmpty(); });
}

dbf::RowSet marked(const dbf::RowSet& rows, const AssessmentSources& s) {
    if (!s.candidates) return rows;
    return payroll::keepMarked(rows, dbf::RowSet::load(*s.candidates));
}

// The month's rows joined with the staff record, the unit and the title (and the pay class
// when `withClass`); persons without one of them are left out. Adds the sort fields 類 (pay
// class code), 單序 (unit order) and 職序 (title order) at the end.
dbf::RowSet joinedRows(const AssessmentSources& s, const QString& monthKey, bool withClass, bool pensionAccount,
                       const std::function<bool(const dbf::RowSet::Ref&)>& keep) {
    // Filtering first spares the look-ups for rows that would be dropped anyway.
    const dbf::RowSet rows = monthRows(*s.c6, monthKey).filtered(keep);
    const dbf::RowSet b1 = dbf::RowSet::load(*s.b1);
    const dbf::RowSet a6 = dbf::RowSet::load(*s.a6);
    const dbf::RowSet a7 = dbf::RowSet::load(*s.a7);
    const dbf::RowSet a9 = dbf::RowSet::load(*s.a9);
    // The values appended in the loop below follow this order field by field; a field added here
    // needs its value at the same place there.
    QList<FieldDef> fields = rows.fields();
    for (const char* f : {"姓名", "單位", "職稱", "專業"})
        fields << fieldOf(b1, QString::fromUtf8(f), FieldDef::text(QString::fromUtf8(f), 40));
    // With withClass, 支薪 shows the text from a9; otherwise it holds the person's own code.
    fields << (withClass ? fieldOf(a9, QStringLiteral("支薪"), FieldDef::text(QStringLiteral("支薪"), 20))
                         : fieldOf(b1, QStringLiteral("支薪"), FieldDef::text(QStringLiteral("支薪"), 1)));
    if (pensionAccount) fields << FieldDef::number(QStringLiteral("專戶退撫"), 1);
    // These three must stay last: the callers cut them off by count after sorting.
    fields << FieldDef::text(QStringLiteral("類"), 1) << FieldDef::text(QStringLiteral("單序"), 3)
           << FieldDef::text(QStringLiteral("職序"), 3);
    dbf::RowSet out(fields);
    for (int i = 0; i < rows.size(); ++i) {
        const int p = rowOf(b1, kNo, rows.trimmed(i, kNo));
        if (p < 0) continue;
        const int u = rowOf(a7, QStringLiteral("單位"), b1.trimmed(p, u"單位"));
        const int t = rowOf(a6, QStringLiteral("職稱"), b1.trimmed(p, u"職稱"));
        const QString code = b1.trimmed(p, u"支薪");
        const int c = rowOf(a9, QStringLiteral("inx"), code);
        // A missing a9 row drops the person only when its text is to be shown.
        if (u < 0 || t < 0 || (withClass && c < 0)) continue;
        QList<Value> row = rows.row(i);
        for (const char* f : {"姓名", "單位", "職稱", "專業"}) row << b1.value(p, QString::fromUtf8(f));
        row << (withClass ? a9.value(c, u"支薪") : Value(code));
        if (pensionAccount) row << Value(b1.number(p, u"新制退撫"));
        row << Value(code) << a7.value(u, u"inx") << a6.value(t, u"inx");
        out.append(row);
    }
    return out;
}

QStringList fieldNames(const dbf::RowSet& set, int dropLast) {
    QStringList names;
    for (int i = 0; i < set.fields().size() - dropLast; ++i) names << set.fields()[i].name;
    return names;
}

Decimal n(const dbf::RowSet::Ref& r, const char* f) { return r.number(QString::fromUtf8(f)); }

} // namespace

dbf::RowSet assessmentRegister(const AssessmentSources& s, const QString& monthKey, AssessmentRegister kind) {
    const bool difference = kind == AssessmentRegister::Difference;
    // The difference register takes any non-zero sum, so negative ones are listed too; the other
    // kinds need something to pay.
    const dbf::RowSet rows = joinedRows(s, monthKey, true, kind != AssessmentRegister::Bonus, [&](const dbf::RowSet::Ref& r) {
        return difference ? !(n(r, "差額") + n(r, "代扣") + n(r, "補助")).isZero() : n(r, "獎金") + n(r, "差額") > 0;
    });
    // Sorting needs the helper fields, so they are removed only in the last step.
    const dbf::RowSet ordered = payroll::orderedForRegister(
        rows, payroll::registerOrderSetting(*s.a1), {{QStringLiteral("類")}, {QStringLiteral("單序")}},
        {QStringLiteral("姓名"), QStringLiteral("考前"), QStringLiteral("職序")});
    return marked(ordered, s).selected(fieldNames(ordered, 3));
}

dbf::RowSet assessmentNotices(const AssessmentSources& s, const QString& monthKey, bool bonusSwitch) {
    const dbf::RowSet rows = joinedRows(s, monthKey, false, false, [&](const dbf::RowSet::Ref& r) {
        // With the bonus switched off, a row needs a difference of its own; a bonus alone gives no
        // notice.
        return n(r, "獎金") + n(r, "差額") > 0 && (bonusSwitch || !n(r, "差額").isZero());
    });
    QList<dbf::RowSet::SortKey> keys{{QStringLiteral("類")}, {QStringLiteral("單序")}};
    // The unit's setting picks only the third key; any value other than 2 and 3 sorts by 姓名.
    switch (payroll::registerOrderSetting(*s.a1)) {
    case 2: keys << dbf::RowSet::SortKey{QStringLiteral("前_總"), true}; break;
    case 3: keys << dbf::RowSet::SortKey{QStringLiteral("職序")}; break;
    default: keys << dbf::RowSet::SortKey{QStringLiteral("姓名")}; break;
    }
    const dbf::RowSet ordered = marked(rows.ordered(keys), s);
    const dbf::RowSet paper = payroll::mailer::paperNotices(ordered, *s.a1, dbf::RowSet::load(*s.b1));
    // Counts from the end of paper, so this relies on paperNotices leaving the three helper fields
    // last.
    return paper.selected(fieldNames(paper, 3));
}

WithholdingCounts assessmentWithholding(const AssessmentSources& s, const QString& monthKey, bool bonusSwitch,
                                        bool differenceSwitch, QString* suffix) {
    // Cleared before the early return, so that the caller does not keep text from an earlier call.
    if (suffix) suffix->clear();
    if (!bonusSwitch && !differenceSwitch) return {};
    if (suffix)
        *suffix = bonusSwitch && differenceSwitch ? QStringLiteral("「考績獎金差額」")
                  : bonusSwitch                   ? QStringLiteral("「考績獎金」")
                                                  : QStringLiteral("「晉級差額」");
    // The filter adds both taxable amounts whatever the switches are, so with only one switch on a
    // payee can enter with an amount of 0.
    const dbf::RowSet rows = marked(monthRows(*s.c6, monthKey).filtered([](const dbf::RowSet::Ref& r) {
        return n(r, "應稅_金") + n(r, "應稅_晉") > 0;
    }), s);
    QList<WithholdingPayee> payees;
    for (int i = 0; i < rows.size(); ++i) {
        const dbf::RowSet::Ref r(rows, i);
        // The stored 稅 is worked out from the bonus alone, so a run for the difference alone
        // passes a tax of 0.
        if (bonusSwitch && differenceSwitch) payees.append({n(r, "應稅_金") + n(r, "應稅_晉"), n(r, "稅")});
        else if (bonusSwitch) payees.append({n(r, "應稅_金"), n(r, "稅")});
        else payees.append({n(r, "應稅_晉"), 0});
    }
    return countWithholding(payees);
}

dbf::RowSet assessmentMutualAid(const AssessmentSources& s, const QString& monthKey) {
    struct Group {
        qint64 persons = 0;
        Decimal sum;
        Decimal last;
    };
    QMap<QString, Group> groups; // by the dues after promotion
    const dbf::RowSet rows = monthRows(*s.c6, monthKey);
    for (int i = 0; i < rows.size(); ++i) {
        const dbf::RowSet::Ref r(rows, i);
        const Decimal rise = n(r, "後_福") - n(r, "前_福");
        if (!(rise > 0)) continue;
        // Normalizing makes 200 and 200.00 the same key.
        Group& g = groups[n(r, "後_福").normalized().toString()];
        ++g.persons;
        g.sum += rise * n(r, "月");
        // Overwritten each time, so 應 shows the last person of the group while 計 shows the sum.
        // Rises of 10 and 20 over 6 and 5 months give a 應 of 100 and a 計 of 160.
        g.last = rise * n(r, "月");
    }
    const dbf::RowSet a2 = dbf::RowSet::load(*s.a2);
    const Decimal rate = s.a1->number(0, u"助_比");
    QList<std::pair<Decimal, Decimal>> pairs;
    for (int i = 0; i < a2.size(); ++i) {
        // A numeric amount of 0 is empty: posts and allowance rows carry no aid amount.
        if (a2.number(i, u"互助").isZero()) continue;
        const Decimal aid = a2.number(i, u"互助");
        // Rounded as computeSide rounds 福, so that the dues in the ledger can be matched against
        // this value.
        const std::pair<Decimal, Decimal> p{aid, (aid * rate).roundHalfAway(0)};
        if (!pairs.contains(p)) pairs << p;
    }
    // This sets the order of the output rows; the map's own order, which is by text, has no effect
    // on it.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    dbf::RowSet out({FieldDef::number(QStringLiteral("互助"), 8), FieldDef::number(QStringLiteral("助"), 8),
                     FieldDef::number(QStringLiteral("人"), 3), FieldDef::number(QStringLiteral("應"), 6),
                     FieldDef::number(QStringLiteral("計"), 8)});
    for (const auto& [aid, dues] : pairs) out.append({Value(aid), Value(dues), Value(Decimal(0)), Value(Decimal(0)), Value(Decimal(0))});
    for (auto it = groups.begin(); it != groups.end(); ++it) {
        const Decimal dues = Decimal::fromString(it.key());
        // If two aid amounts round to the same dues, only the first row is filled, which keeps
        // persons from being counted twice. A group whose dues equal no standard's adds nothing to
        // the table.
        for (int i = 0; i < out.size(); ++i)
            if (out.number(i, u"助") == dues) {
                out.set(i, u"人", Value(Decimal(it->persons)));
                out.set(i, u"應", Value(it->last.roundHalfAway(0)));
                out.set(i, u"計", Value(it->sum.roundHalfAway(0)));
                break;
            }
    }
    return out;
}

namespace {

int64_t dollars(const Decimal& d) { return d.roundHalfAway(0).toInt64(); }

// The differences of one person over the months of the withheld differences.
reports::spread::Person difference(const dbf::RowSet::Ref& r, const char* own, const char* unit, const char* months,
                                   int64_t amount) {
    const Decimal m = n(r, months);
    const QString o = QString::fromUtf8(own), u = QString::fromUtf8(unit);
    // Both products are rounded before subtracting, as totalAward does for 代扣 and 補助; rounding the
    // difference instead could be a dollar off from the ledger.
    const int64_t employee = dollars(r.number(QStringLiteral("後_") + o) * m) - dollars(r.number(QStringLiteral("前_") + o) * m);
    const int64_t employer = dollars(r.number(QStringLiteral("後_") + u) * m) - dollars(r.number(QStringLiteral("前_") + u) * m);
    return {amount, employee + employer, employee, employer};
}

// Headings for the first fifty brackets, each with the differences of its last person.
QList<reports::spread::Standard> standardsOf(const QList<int64_t>& brackets,
                                             const QList<reports::spread::Person>& persons) {
    QList<reports::spread::Standard> out;
    for (int i = 0; i < brackets.size() && i < reports::spread::kBrackets; ++i) out.append({brackets[i], 0, 0, 0});
    for (const reports::spread::Person& p : persons)
        if (auto b = reports::spread::bracketOf(brackets, p.amount)) {
            // bracketOf counts from 1. Each later person in a bracket overwrites the figures of
            // the one before, and a bracket nobody falls into keeps its zeros.
            reports::spread::Standard& st = out[*b - 1];
            st.whole = p.whole;
            st.employee = p.employee;
            st.employer = p.employer;
        }
    return out;
}

} // namespace

AssessmentSpread assessmentInsuranceSpread(const AssessmentSources& s, const QString& monthKey) {
    const dbf::RowSet rows = marked(monthRows(*s.c6, monthKey).filtered([](const dbf::RowSet::Ref& r) {
        // Tests the monthly rise of both shares together; the months are applied later, in
        // difference.
        return n(r, "後_公自") + n(r, "後_公補") - n(r, "前_公自") - n(r, "前_公補") > 0;
    }), s);
    QList<reports::spread::Person> persons;
    for (int i = 0; i < rows.size(); ++i) {
        const dbf::RowSet::Ref r(rows, i);
        // 公保額 is the insured amount of the side after, which may have come from b2 and not from
        // the grade.
        persons.append(difference(r, "公自", "公補", "月_公", dollars(n(r, "公保額"))));
    }
    const dbf::RowSet grades = dbf::RowSet::load(*s.a2)
                                   .filtered([](const dbf::RowSet::Ref& r) {
                                       return r.trimmed(u"區分").startsWith(QStringLiteral("公")) && !r.trimmed(u"薪額").isEmpty();
                                   })
                                   .ordered({{QStringLiteral("薪額")}});
    // Brackets are numbered by their position in this list, so the sort by 薪額 above decides which
    // number each one gets.
    QList<int64_t> brackets;
    for (int i = 0; i < grades.size(); ++i) brackets.append(dollars(grades.number(i, u"公保")));
    AssessmentSpread out;
    out.standards = standardsOf(brackets, persons);
    out.groups = {reports::spread::spread(brackets, persons)};
    return out;
}

AssessmentSpread assessmentPensionSpread(const AssessmentSources& s, const QString& monthKey) {
    const dbf::RowSet b1 = dbf::RowSet::load(*s.b1);
    const Decimal multiple = s.a1->number(0, u"撫_倍");
    const dbf::RowSet rows = marked(monthRows(*s.c6, monthKey).filtered([&](const dbf::RowSet::Ref& r) {
        if (!(n(r, "後_撫自") + n(r, "後_撫補") - n(r, "前_撫自") - n(r, "前_撫補") > 0)) return false;
        // Staff only: the category comes from the staff record.
        const int p = rowOf(b1, kNo, r.trimmed(kNo));
        // Persons without a staff record are refused here, which is why the label look-up below
        // needs no test for -1.
        return p >= 0 && !b1.trimmed(p, u"區月").startsWith(QStringLiteral("軍"));
    }), s);
    const dbf::RowSet grades = dbf::RowSet::load(*s.a2).filtered([](const dbf::RowSet::Ref& r) {
        return r.trimmed(u"區分").startsWith(QStringLiteral("公")) && !r.number(u"月支").isZero();
    });
    QList<int64_t> brackets;
    // The same product computeSide starts from for the pension, before the rate is applied. These
    // brackets stay in the order of a2.
    for (int i = 0; i < grades.size(); ++i) brackets.append(dollars(grades.number(i, u"月支") * multiple));
    QList<reports::spread::Person> persons;
    QList<QString> labels;
    for (int i = 0; i < rows.size(); ++i) {
        const dbf::RowSet::Ref r(rows, i);
        // The base after the promotion as it stands: a base with a fraction matches no bracket.
        const Decimal base = n(r, "後_月") * multiple;
        // A base of 60000 stays 60000, while 45184.5 becomes -1 instead of being rounded onto a
        // bracket it does not belong to.
        const int64_t amount = base == base.truncated(0) ? base.toInt64() : -1;
        persons.append(difference(r, "撫自", "撫補", "月_退", amount));
        // labels runs in step with persons; the group loop below uses one index for both.
        labels.append(b1.trimmed(rowOf(b1, kNo, r.trimmed(kNo)), u"區月"));
    }
    AssessmentSpread out;
    out.standards = standardsOf(brackets, persons);
    for (int i = 0; i < persons.size(); ++i) {
        // Tested before the group is looked up, so that a category is not listed when none of its
        // persons has a bracket.
        if (!reports::spread::bracketOf(brackets, persons[i].amount)) continue;
        auto it = std::find_if(out.groups.begin(), out.groups.end(),
                               [&](const reports::spread::Counts& c) { return c.label == labels[i]; });
        if (it == out.groups.end()) {
            reports::spread::Counts c;
            c.label = labels[i];
            out.groups.append(c);
            // append can move the elements, so the iterator has to be taken again.
            it = out.groups.end() - 1;
        }
        reports::spread::count(*it, brackets, persons[i]);
    }
    return out;
}

dbf::RowSet assessmentMail(const AssessmentSources& s, const QString& monthKey, bool bonusSwitch,
                           bool differenceSwitch) {
    const dbf::RowSet b1 = dbf::RowSet::load(*s.b1);
    dbf::RowSet rows = monthRows(*s.c6, monthKey).filtered([&](const dbf::RowSet::Ref& r) {
        if (!(n(r, "獎金") + n(r, "差額") > 0)) return false;
        const int p = rowOf(b1, kNo, r.trimmed(kNo));
        // Only persons with a staff record pass, so the staff row numbers used further down are
        // not -1.
        return p >= 0 && !b1.trimmed(p, u"mail").isEmpty();
    });
    const dbf::RowSet c6 = monthRows(*s.c6, monthKey);
    auto c6Field = [&](const QString& from, const QString& as) {
        FieldDef d = fieldOf(c6, from, FieldDef::number(as, 8));
        // fieldOf names the copy after the source field, so the new name is set afterwards.
        d.name = as;
        return d;
    };
    QList<FieldDef> fields;
    const QStringList fromRow{"no", "考前", "考後", "前_公自", "前_撫自", "後_公自", "後_撫自", "獎金", "應稅_金", "稅", "差額",
                              "應稅_晉", "代扣", "扣", "倍", "月", "借"};
    // Each pair gives the name in the mail data first, then the ledger field it is taken from.
    const QList<std::pair<QString, QString>> renamed{
        {"前月", "前_月"}, {"前專", "前_專"}, {"前主", "前_主"}, {"前_地", "前_地"}, {"前總", "前_總"}, {"前_技", "前_技"},
        {"前_警", "前_警"}, {"後月", "後_月"}, {"後專", "後_專"}, {"後主", "後_主"}, {"後_地", "後_地"}, {"後總", "後_總"},
        {"後_技", "後_技"}, {"後_警", "後_警"}};
    for (const QString& f : fromRow) fields << c6Field(f, f);
    for (const auto& [as, from] : renamed) fields << c6Field(from, as);
    for (const char* f : {"姓名", "單位", "職稱", "專業", "支薪", "mail"})
        fields << fieldOf(b1, QString::fromUtf8(f), FieldDef::text(QString::fromUtf8(f), 40));
    const dbf::RowSet a1 = dbf::RowSet::load(*s.a1);
    fields << fieldOf(a1, QStringLiteral("校名"), FieldDef::text(QStringLiteral("校名"), 40))
           << fieldOf(a1, QStringLiteral("通知"), FieldDef::text(QStringLiteral("通知"), 120))
           << FieldDef::text(QStringLiteral("月份"), 40);
    for (const char* f : {"發", "應扣", "實"}) fields << FieldDef::number(QString::fromUtf8(f), 8);
    for (const char* f : {"A1", "a2", "a3", "a4", "a5", "a6"}) fields << FieldDef::text(QString::fromUtf8(f), 8);
    // Ordered by the staff record's pay class, then the base pay before, highest first.
    QList<std::pair<int, int>> order; // ledger row, staff row
    for (int i = 0; i < rows.size(); ++i) order.append({i, rowOf(b1, kNo, rows.trimmed(i, kNo))});
    std::stable_sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
        const int c = big5::compare(b1.trimmed(a.second, u"支薪"), b1.trimmed(b.second, u"支薪"));
        if (c != 0) return c < 0;
        return rows.number(a.first, u"前_月") > rows.number(b.first, u"前_月");
    });
    dbf::RowSet out(fields);
    const QString period = a1.isEmpty() ? QString() : a1.trimmed(0, u"年月");
    for (const auto& [i, p] : order) {
        QList<Value> row;
        for (const QString& f : fromRow) row << rows.value(i, f);
        for (const auto& [as, from] : renamed) row << rows.value(i, from);
        for (const char* f : {"姓名", "單位", "職稱", "專業", "支薪", "mail"}) row << b1.value(p, QString::fromUtf8(f));
        row << (a1.isEmpty() ? Value() : a1.value(0, u"校名")) << (a1.isEmpty() ? Value() : a1.value(0, u"通知"))
            << Value(period);
        // Nine empty values stand for 發, 應扣, 實 and the six captions; the number must match the
        // fields declared last.
        for (int k = 0; k < 9; ++k) row << Value();
        out.append(row);
    }
    // Narrowed before the captions and totals are set, so that work is done only for the rows that
    // remain.
    out = marked(out, s);
    for (int i = 0; i < out.size(); ++i) {
        auto zero = [&](const char* f) { out.set(i, QString::fromUtf8(f), Value(Decimal(0))); };
        auto caption = [&](const char* f, const char* c) { out.set(i, QString::fromUtf8(f), Value(QString::fromUtf8(c))); };
        if (bonusSwitch) {
            caption("A1", "考績獎金");
            caption("a2", "獎金應稅");
            caption("a3", "所得稅");
        } else {
            // Zeroed before the totals are formed, so that a part switched off neither counts in
            // them nor shows its old figures.
            for (const char* f : {"獎金", "應稅_金", "稅", "倍"}) zero(f);
        }
        if (differenceSwitch) {
            caption("a4", "晉級差額");
            caption("a5", "差額應稅");
            caption("a6", "代扣差額");
        } else {
            for (const char* f : {"差額", "應稅_晉", "代扣", "月"}) zero(f);
        }
        const Decimal paid = out.number(i, u"獎金") + out.number(i, u"差額");
        const Decimal withheld = out.number(i, u"代扣") + out.number(i, u"扣") + out.number(i, u"稅");
        out.set(i, u"發", Value(paid));
        out.set(i, u"應扣", Value(withheld));
        // 借 comes off here whatever the switches are and is not part of 應扣. A bonus of 30000 and a
        // difference of 6000, with 代扣 500, 扣 0, 稅 2500 and 借 1000, give a 發 of 36000, a 應扣 of 3000
        // and a 實 of 32000.
        out.set(i, u"實", Value(paid - withheld - out.number(i, u"借")));
    }
    return out;
}

QStringList assessmentMailKeys() {
    // The mail rows also hold no, 專業 and 支薪, which this list leaves out.
    return {"校名", "月份", "姓名", "單位", "職稱", "考前", "考後", "通知", "mail", "A1", "A2", "A3", "A4", "A5", "A6",
            "倍", "月", "獎金", "應稅_金", "稅", "差額", "應稅_晉", "代扣", "扣", "借", "發", "應扣", "實", "前月", "後月",
            "前專", "後專", "前主", "後主", "前總", "後總", "前_地", "後_地", "前_技", "後_技", "前_警", "後_警",
            "前_公自", "後_公自", "前_撫自", "後_撫自"};
}

} // namespace lorq::bonus
