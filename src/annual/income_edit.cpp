/*
 * Turns one person's ledger rows of a year into editable lines, carries an edited amount back to
 * the row behind it, and builds and corrects the person lists drawn from d2. detailLines and
 * writeBack mirror each other: a deduction taken off for display is put back before storing, and
 * in the last view the item text written by the one is what the other reads to find the ledger.
 * Storing an amount ends in a check that removes a row left without content. That check packs the
 * table, which renumbers rows, so row numbers found earlier must not be used after it.
 */
#include "annual/income_edit.h"
#include "data/schema.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include <QHash>
#include <QMap>

namespace lorq::annual {

using dbf::FieldDef;
using dbf::RowSet;
using dbf::Table;
using dbf::Value;

namespace {

QString trim(QStringView s) { return text::trim(s); }
QString f8(const char* s) { return QString::fromUtf8(s); }
// The leading zero matters: months are compared and sorted as text, and "03" comes before "10"
// where "3" would not.
QString mm(int m) { return QStringLiteral("%1").arg(m, 2, 10, QChar(u'0')); }

// Matches by prefix, so "11301" belongs to year "113". A row with a blank month key belongs to no
// year.
bool inYear(const Table& t, int r, const QString& year) {
    const QString key = t.text(r, u"年月");
    return !trim(key).isEmpty() && text::beginsWith(key, year);
}
// `no` must come in trimmed, because only the stored number is trimmed here. A null table gives an
// empty list without calling `keep`, which is why detailLines can dereference its ledger pointers
// inside those lambdas.
QList<int> rowsOf(const Table* t, const QString& no, const std::function<bool(int)>& keep = {}) {
    QList<int> out;
    if (!t) return out;
    for (int r : t->visibleRows())
        if (trim(t->text(r, u"no")) == no && (!keep || keep(r))) out << r;
    return out;
}
Decimal num(const Table& t, int r, const char* f) { return t.number(r, f8(f)); }

// Blank means "holds nothing worth keeping the row for": zero and false count as blank just like
// spaces. A value of a kind not tested here counts as content, so that doubt keeps the row.
bool isBlank(const Value& v) {
    if (std::holds_alternative<std::monostate>(v)) return true;
    if (auto s = std::get_if<QString>(&v)) return trim(*s).isEmpty();
    if (auto d = std::get_if<Decimal>(&v)) return d->isZero();
    if (auto d = std::get_if<QDate>(&v)) return !d->isValid();
    if (auto b = std::get_if<bool>(&v)) return !*b;
    if (auto t = std::get_if<QDateTime>(&v)) return !t->isValid();
    return false;
}

// A row whose test amounts are zero goes when nothing else is in it: a row that holds the
// month's pay, the hours, the days or a payment keeps its zero amounts.
void removeIfEmpty(Table& t, int row, const QStringList& test, const QStringList& keys) {
    // One test amount that is not zero is enough to keep the row, for example a tax of 200 beside
    // an income of 0.
    for (const QString& f : test)
        if (!t.number(row, f).isZero()) return;
    // The key fields are passed over because they are filled in every row; tested like the others,
    // they would keep each row alive.
    for (int i = 0; i < t.fieldCount(); ++i) {
        if (keys.contains(t.field(i).name) || test.contains(t.field(i).name)) continue;
        if (!isBlank(t.value(row, i))) return;
    }
    // Packing shifts the rows behind this one, so callers do this as their last step with the row
    // number.
    t.markDeleted(row);
    t.pack();
}

// The views treat a null table as having no rows, but a write needs its table, so here a null
// pointer ends in an error that names the table.
Table& need(Table* t, const char* name) {
    if (!t) throw Error(QStringLiteral("資料表 %1 未開啟。").arg(f8(name)));
    return *t;
}

// The first match takes the edit, and further matches stay as they are. An appended row holds just
// the given keys, and the caller then stores the amount.
int findOrAdd(Table& t, const QList<int>& found, bool add, const QList<std::pair<QString, Value>>& keys) {
    if (!found.isEmpty()) return found.first();
    if (!add) return -1;
    return t.append(keys);
}

// The first staff row with the number decides, even when its code is blank. An absent table or an
// unknown person gives an empty text.
QString businessOf(const Table* b1, const QString& no) {
    if (!b1) return {};
    for (int r : b1->visibleRows())
        if (trim(b1->text(r, u"no")) == no) return trim(b1->text(r, u"業別"));
    return {};
}

// The assessment award line's pension difference of one row.
Decimal pensionDiff(const Table& c6, int r) {
    // The monthly contribution after the change less the one before, times the months: (1200 -
    // 1000) * 3 = 600.
    return (num(c6, r, "後_撫自") - num(c6, r, "前_撫自")) * num(c6, r, "月_退");
}

} // namespace

// The order of these fields is the order in which the `line` lambda of detailLines lists its
// values, so change both together. The item field is taken from the b3 schema so that the two
// definitions stay equal.
QList<FieldDef> detailFields() {
    return {FieldDef::text(QStringLiteral("月"), 2), data::schema(u"b3").field(u"項"),
            FieldDef::number(QStringLiteral("所得"), 10), FieldDef::number(QStringLiteral("稅"), 6),
            FieldDef::text(QStringLiteral("格式"), 2), FieldDef::text(QStringLiteral("業別"), 2)};
}

RowSet detailLines(DetailView view, const Ledgers& l, const Switches& sw, const QString& year, const QString& staffNo) {
    const QString y = trim(year), no = trim(staffNo);
    RowSet out(detailFields());
    QMap<QString, QList<QList<Value>>> byMonth; // ordered by month, stored order within one
    const auto line = [](const QString& m, const QString& item, const Decimal& amount, const Decimal& tax,
                         const QString& format = {}, const QString& business = {}) {
        return QList<Value>{m, item, amount, tax, format, business};
    };
    // Must run after the ledger rows are collected, since it fills just the months that have no
    // line. With rows in month 03 alone, eleven empty lines are added; a month with two rows keeps
    // both.
    const auto completeMonths = [&] {
        for (int m = 1; m <= 12; ++m)
            if (!byMonth.contains(mm(m))) byMonth[mm(m)].append(line(mm(m), {}, {}, {}));
    };
    // The last two characters of the month key: "11303" gives "03".
    const auto monthOf = [](const Table& t, int r) { return trim(t.text(r, u"年月")).right(2); };
    const bool y110 = y == kContributionYear;

    switch (view) {
    case DetailView::Fixed:
        for (int r : rowsOf(l.b4, no, [&](int r) { return inYear(*l.b4, r, y); })) {
            const Decimal income = num(*l.b4, r, "所得"), tax = num(*l.b4, r, "稅");
            // The test uses the gross income, before the contribution comes off, so a row is shown
            // or skipped alike with and without the deduction.
            if ((income + tax).isZero()) continue;
            // With an income of 50000 and a contribution of 2000, the line shows 48000. writeBack
            // adds the 2000 again under the same two conditions.
            const Decimal shown = y110 && sw.fundRule ? income - num(*l.b4, r, "退自") : income;
            byMonth[monthOf(*l.b4, r)].append(line(monthOf(*l.b4, r), {}, shown, tax));
        }
        completeMonths();
        break;
    case DetailView::NonFixed: {
        const QString business = businessOf(l.b1, no);
        // The same item name may also stand in rows with another 發扣, so the value 1 is part of the
        // match here, in writeBack and in setLineFormat.
        for (int r : rowsOf(l.b3, no, [&](int r) { return inYear(*l.b3, r, y) && num(*l.b3, r, "發扣") == Decimal(1); })) {
            if (num(*l.b3, r, "應稅").isZero()) continue;
            const QString format = trim(l.b3->text(r, u"格式"));
            byMonth[monthOf(*l.b3, r)].append(line(monthOf(*l.b3, r), trim(l.b3->text(r, u"項")), num(*l.b3, r, "應稅"),
                                                   num(*l.b3, r, "稅"), format,
                                                   format == u"9A" || format == u"9B" ? business : QString()));
        }
        // Months are not completed in this view, so a person without payments gets one empty line
        // instead of an empty grid.
        if (byMonth.isEmpty()) byMonth[QString()].append(line({}, {}, {}, {}));
        break;
    }
    case DetailView::Overtime:
        // With the switch off the view has no lines at all, not even the twelve empty months.
        if (!sw.overtime) break;
        for (int r : rowsOf(l.c3, no, [&](int r) { return inYear(*l.c3, r, y); }))
            if (!num(*l.c3, r, "應稅").isZero())
                byMonth[monthOf(*l.c3, r)].append(line(monthOf(*l.c3, r), {}, num(*l.c3, r, "應稅"), {}));
        completeMonths();
        break;
    case DetailView::Education:
        for (int r : rowsOf(l.c7, no, [&](int r) { return inYear(*l.c7, r, y); }))
            if (!(num(*l.c7, r, "應稅") + num(*l.c7, r, "稅")).isZero())
                byMonth[monthOf(*l.c7, r)].append(line(monthOf(*l.c7, r), {}, num(*l.c7, r, "應稅"), num(*l.c7, r, "稅")));
        completeMonths();
        break;
    case DetailView::Other: {
        QList<QList<Value>> lines;
        Decimal award, awardTax, promotion;
        for (int r : rowsOf(l.c6, no, [&](int r) { return inYear(*l.c6, r, y); })) {
            // Tax counts only from rows that carry a taxable award. writeBack sums the other rows
            // by the same test, so the two must change together.
            if (!num(*l.c6, r, "應稅_金").isZero()) {
                award += num(*l.c6, r, "應稅_金");
                awardTax += num(*l.c6, r, "稅");
            }
            // In the contribution year the pension difference comes off row by row: 5000 with a
            // difference of 600 adds 4400. Rounding waits until the sum is complete.
            if (!num(*l.c6, r, "應稅_晉").isZero())
                promotion += num(*l.c6, r, "應稅_晉") - (y110 ? pensionDiff(*l.c6, r) : Decimal());
        }
        lines << line({}, QStringLiteral("考績獎金"), award, awardTax);
        lines << line({}, QStringLiteral("晉級差額"), promotion.roundHalfAway(0), {});
        Decimal bonus, bonusTax;
        // Unlike the award above, this is no sum: the first row of the year with a taxable amount
        // supplies both bonus and tax.
        for (int r : rowsOf(l.c4, no, [&](int r) { return trim(l.c4->text(r, u"年")) == y; }))
            if (!num(*l.c4, r, "應稅").isZero()) {
                bonus = num(*l.c4, r, "應稅");
                bonusTax = num(*l.c4, r, "稅");
                break;
            }
        lines << line({}, QStringLiteral("年終工作獎金"), bonus, bonusTax);
        if (sw.consolation) {
            Decimal c, ct;
            for (int r : rowsOf(l.c8, no, [&](int r) { return trim(l.c8->text(r, u"年")) == y; }))
                if (!num(*l.c8, r, "應稅").isZero()) {
                    c = num(*l.c8, r, "應稅");
                    ct = num(*l.c8, r, "稅");
                    break;
                }
            lines << line({}, QStringLiteral("年終慰問金"), c, ct);
        }
        // One line per row, with the month in the item text, such as "03月未休假". writeBack reads the
        // month back from its first two characters.
        for (int r : rowsOf(l.c5, no, [&](int r) { return inYear(*l.c5, r, y); }))
            if (!num(*l.c5, r, "應稅").isZero())
                lines << line({}, monthOf(*l.c5, r) + QStringLiteral("月未休假"), num(*l.c5, r, "應稅"), {});
        // These lines keep the order in which they were built and bypass `byMonth`, since they
        // carry no month.
        for (const auto& li : lines) out.append(li);
        return out;
    }
    }
    // QMap iterates in key order, and the two-digit keys make that the order of the months.
    for (const auto& group : byMonth)
        for (const auto& li : group) out.append(li);
    return out;
}

// Each branch finds or adds the row, stores the amount, then lets removeIfEmpty drop it if nothing
// is left. Typing 0 is therefore how a plain entry is deleted.
bool writeBack(DetailView view, const Ledgers& l, const Switches& sw, const QString& year, const QString& staffNo,
               const DetailEdit& e) {
    const QString y = trim(year), no = trim(staffNo), month = trim(e.month), item = trim(e.item);
    const bool y110 = y == kContributionYear;
    // Year and month joined as the ledgers store them: "113" and "03" give "11303". It is compared
    // whole, not by prefix.
    const QString key = y + month;
    const auto keyed = [&](Table& t) {
        return rowsOf(&t, no, [&](int r) { return trim(t.text(r, u"年月")) == key; });
    };
    const QList<std::pair<QString, Value>> monthKeys{{QStringLiteral("年月"), key}, {QStringLiteral("no"), no}};
    const QStringList monthKeyNames{QStringLiteral("年月"), QStringLiteral("no")};

    switch (view) {
    case DetailView::Fixed: {
        Table& b4 = need(l.b4, "b4");
        const int r = findOrAdd(b4, keyed(b4), true, monthKeys);
        // The view showed the income less the contribution: the ledger keeps the gross amount.
        const Decimal back = !e.tax && y110 && sw.fundRule ? num(b4, r, "退自") : Decimal();
        b4.setNumber(r, e.tax ? u"稅" : u"所得", e.value + back);
        removeIfEmpty(b4, r, {QStringLiteral("所得"), QStringLiteral("稅")}, monthKeyNames);
        return true;
    }
    case DetailView::NonFixed: {
        // Month and item together identify the row; without either there is nothing to store the
        // amount under.
        if (month.isEmpty() || item.isEmpty()) return false;
        Table& b3 = need(l.b3, "b3");
        // A line without a format is stored as "50", the same class that ensureCatalogueItem gives
        // a new item.
        const QString format = trim(e.format).isEmpty() ? QStringLiteral("50") : trim(e.format);
        const QList<int> found = rowsOf(&b3, no, [&](int r) {
            return trim(b3.text(r, u"年月")) == key && trim(b3.text(r, u"項")) == item && num(b3, r, "發扣") == Decimal(1);
        });
        const int r = findOrAdd(b3, found, true,
                                {{QStringLiteral("年月"), key}, {QStringLiteral("項"), item}, {QStringLiteral("no"), no},
                                 {QStringLiteral("發扣"), Decimal(1)}});
        // The format is written with either amount, so a row just added has one whichever cell was
        // typed first.
        if (e.tax)
            b3.setValues(r, {{QStringLiteral("稅"), e.value}, {QStringLiteral("格式"), format}});
        else
            b3.setValues(r, {{QStringLiteral("應稅"), e.value}, {QStringLiteral("金額"), e.value},
                             {QStringLiteral("格式"), format}});
        // 發扣 and 格式 are listed as keys because the code above fills them. 金額 is not, so a row with
        // a sum paid but no taxable part stays.
        removeIfEmpty(b3, r, {QStringLiteral("應稅"), QStringLiteral("稅")},
                      {QStringLiteral("年月"), QStringLiteral("no"), QStringLiteral("項"), QStringLiteral("發扣"),
                       QStringLiteral("格式")});
        return true;
    }
    case DetailView::Overtime: {
        // Overtime lines carry no tax, so a tax cell has no field to go to.
        if (e.tax) return false;
        Table& c3 = need(l.c3, "c3");
        const int r = findOrAdd(c3, keyed(c3), true, monthKeys);
        c3.setNumber(r, u"應稅", e.value);
        removeIfEmpty(c3, r, {QStringLiteral("應稅")}, monthKeyNames);
        return true;
    }
    case DetailView::Education: {
        Table& c7 = need(l.c7, "c7");
        const int r = findOrAdd(c7, keyed(c7), true, monthKeys);
        c7.setNumber(r, e.tax ? u"稅" : u"應稅", e.value);
        removeIfEmpty(c7, r, {QStringLiteral("應稅"), QStringLiteral("稅")}, monthKeyNames);
        return true;
    }
    case DetailView::Other:
        break;
    }

    const QList<std::pair<QString, Value>> yearKeys{{QStringLiteral("年"), y}, {QStringLiteral("no"), no}};
    const QStringList yearKeyNames{QStringLiteral("年"), QStringLiteral("no")};
    // The remaining view has no month to search by, so the item text chooses the ledger. These
    // texts must equal the ones detailLines writes.
    if (item == u"考績獎金" || item == u"晉級差額") {
        const bool promotion = item == u"晉級差額";
        if (promotion && e.tax) return false; // the line carries no tax
        Table& c6 = need(l.c6, "c6");
        const QList<int> rows = rowsOf(&c6, no, [&](int r) { return inYear(c6, r, y); });
        // When the year has no row, the new one is filed under month 01, "11301" for year 113.
        // `rows` was collected before, so it does not include the new row.
        const int r = findOrAdd(c6, rows, true, {{QStringLiteral("年月"), y + QStringLiteral("01")}, {QStringLiteral("no"), no}});
        // The view shows the sum of the year's rows: the first row takes what the others lack.
        Decimal others;
        // Leaves out the row being written and applies the view's own tests and deductions to the
        // rest. With 30000 and 5000 stored, the view shows 35000; typing 36000 leaves 5000 in the
        // others and puts 31000 into the first row.
        for (int o : rows) {
            if (o == r) continue;
            if (promotion) {
                if (!num(c6, o, "應稅_晉").isZero()) others += num(c6, o, "應稅_晉") - (y110 ? pensionDiff(c6, o) : Decimal());
            } else if (!num(c6, o, "應稅_金").isZero()) {
                others += num(c6, o, e.tax ? "稅" : "應稅_金");
            }
        }
        Decimal stored = e.value - others;
        // Undoes the view's deduction for this row: a typed 4800 with a difference of 600 is
        // stored as 5400 and shown as 4800 again.
        if (promotion && y110) stored += pensionDiff(c6, r);
        c6.setNumber(r, promotion ? u"應稅_晉" : (e.tax ? u"稅" : u"應稅_金"), stored.roundHalfAway(0));
        removeIfEmpty(c6, r, {QStringLiteral("應稅_金"), QStringLiteral("應稅_晉"), QStringLiteral("稅")}, monthKeyNames);
        return true;
    }
    if (item == u"年終工作獎金" || item == u"年終慰問金") {
        const bool bonus = item == u"年終工作獎金";
        Table& t = bonus ? need(l.c4, "c4") : need(l.c8, "c8");
        const int r = findOrAdd(t, rowsOf(&t, no, [&](int r) { return trim(t.text(r, u"年")) == y; }), true, yearKeys);
        // For the consolation the paid amount follows the taxable one, while for the bonus 金額
        // stays untouched and keeps its row from being removed.
        if (e.tax) t.setNumber(r, u"稅", e.value);
        else if (bonus) t.setNumber(r, u"應稅", e.value);
        else t.setValues(r, {{QStringLiteral("應稅"), e.value}, {QStringLiteral("金額"), e.value}});
        removeIfEmpty(t, r, {QStringLiteral("應稅"), QStringLiteral("稅")}, yearKeyNames);
        return true;
    }
    if (item.contains(QStringLiteral("未休假"))) {
        if (e.tax) return false;
        Table& c5 = need(l.c5, "c5");
        // The line's own month is empty in this view, so it is cut from the item text.
        const QString m = item.left(2);
        const QList<int> rows = rowsOf(&c5, no, [&](int r) { return inYear(c5, r, y) && trim(c5.text(r, u"年月")).right(2) == m; });
        if (rows.isEmpty()) return true;
        c5.setNumber(rows.first(), u"應稅", e.value);
        removeIfEmpty(c5, rows.first(), {QStringLiteral("應稅")}, monthKeyNames);
        return true;
    }
    return false;
}

// An item of the same name with another 發扣 does not count as present. A blank name adds nothing.
void ensureCatalogueItem(dbf::Table& a3, const QString& name) {
    const QString n = trim(name);
    if (n.isEmpty()) return;
    for (int r : a3.visibleRows())
        if (trim(a3.text(r, u"非固")) == n && a3.number(r, u"發扣") == Decimal(1)) return;
    a3.append({{QStringLiteral("非固"), n}, {QStringLiteral("發扣"), Decimal(1)}, {QStringLiteral("稅_類"), QStringLiteral("50")},
               {QStringLiteral("稅"), Decimal(1)}});
}

void setLineFormat(const Ledgers& l, const QString& year, const QString& staffNo, const QString& month,
                   const QString& item, const QString& format) {
    const QString key = trim(year) + trim(month), no = trim(staffNo), it = trim(item);
    // Only the first matching ledger row takes the format. The catalogue below is updated
    // independently, even when no ledger row matched.
    if (l.b3)
        for (int r : rowsOf(l.b3, no, [&](int r) {
                 return trim(l.b3->text(r, u"年月")) == key && trim(l.b3->text(r, u"項")) == it &&
                        num(*l.b3, r, "發扣") == Decimal(1);
             })) {
            l.b3->setText(r, u"格式", trim(format));
            break;
        }
    if (l.a3)
        for (int r : l.a3->visibleRows())
            if (trim(l.a3->text(r, u"非固")) == it && num(*l.a3, r, "發扣") == Decimal(1)) {
                l.a3->setText(r, u"稅_類", trim(format));
                break;
            }
}

// groupPersons and recordPersons append their values in this order, so a field added here needs a
// value there.
QList<FieldDef> personFields(bool withFormat) {
    QList<FieldDef> f{FieldDef::text(QStringLiteral("no"), 5), FieldDef::text(QStringLiteral("姓名"), 40),
                      FieldDef::number(QStringLiteral("得"), 10), FieldDef::number(QStringLiteral("稅"), 6)};
    if (withFormat) f << FieldDef::text(QStringLiteral("格式"), 2);
    return f;
}

RowSet groupPersons(const Table& staff, const std::function<bool(const Table&, int)>& inGroup, const Table& d2,
                    const QString& year, const QString& format) {
    RowSet out(personFields());
    for (int r : staff.visibleRows()) {
        // Without a group test everybody is listed.
        if (inGroup && !inGroup(staff, r)) continue;
        const QString no = trim(staff.text(r, u"no"));
        // A person without a record stays in the list with zeros, so that a total can be typed for
        // them.
        const int rec = findRecord(d2, year, no, format);
        out.append({staff.text(r, u"no"), staff.text(r, u"姓名"), rec < 0 ? Decimal() : d2.number(rec, u"得"),
                    rec < 0 ? Decimal() : d2.number(rec, u"稅")});
    }
    return out.ordered({{QStringLiteral("姓名")}});
}

RowSet recordPersons(const Table& staff, const Table& d2, const QString& year, const QString& format) {
    // Maps the staff number to its row, not to the name. The first row of a number wins.
    QHash<QString, int> names;
    for (int r : staff.visibleRows()) {
        const QString no = trim(staff.text(r, u"no"));
        if (!names.contains(no)) names.insert(no, r);
    }
    RowSet out(personFields(true));
    const QString y = trim(year), f = trim(format);
    for (int r : d2.visibleRows()) {
        if (trim(d2.text(r, u"年")) != y || trim(d2.text(r, u"格式")) != f || d2.number(r, u"得") <= Decimal(0)) continue;
        const auto s = names.constFind(trim(d2.text(r, u"no")));
        // A record whose person has no staff row is left out, as there is no name to show.
        if (s == names.cend()) continue;
        out.append({d2.text(r, u"no"), staff.text(*s, u"姓名"), d2.number(r, u"得"), d2.number(r, u"稅"), d2.text(r, u"格式")});
    }
    return out.ordered({{QStringLiteral("姓名")}});
}

void setTypedTotal(Table& d2, const QString& year, const QString& staffNo, const QString& format, bool tax,
                   const Decimal& value) {
    int r = findRecord(d2, year, staffNo, format);
    // Adding first keeps one path for both cases: a 0 typed for a person without a record appends
    // a row, and the test below removes it again.
    if (r < 0)
        r = d2.append({{QStringLiteral("年"), trim(year)}, {QStringLiteral("no"), trim(staffNo)}, {QStringLiteral("格式"), trim(format)}});
    d2.setNumber(r, tax ? u"稅" : u"得", value);
    if ((d2.number(r, u"得") + d2.number(r, u"稅")).isZero()) {
        d2.markDeleted(r);
        d2.pack();
    }
}

void sweepZeroRecords(Table& d2) {
    // The same test as in setTypedTotal, here over the whole table.
    removeRows(d2, [&](int r) { return (d2.number(r, u"得") + d2.number(r, u"稅")).isZero(); });
}

bool hasRecords(const Table& d2, const QString& year) {
    const QString y = trim(year);
    for (int r : d2.visibleRows())
        if (trim(d2.text(r, u"年")) == y) return true;
    return false;
}

} // namespace lorq::annual
