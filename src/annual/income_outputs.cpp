/*
 * Shapes the gathered item lines, the statement list and the ledgers into row sets for notices,
 * archive lists, totals, the yearly income certificate and mail. Most of them look people up
 * through People, which loads the staff and unit tables afresh on each call, so a result reflects
 * the tables at that moment. Lists ordered by unit carry a helper column `_inx` through the sort
 * and drop it before returning. Field lists and rows are built separately and matched by position,
 * so a column added to one must be added to the other at the same place.
 */
#include "annual/income_outputs.h"
#include "annual/gathering.h"
#include "annual/statements.h"
#include "data/schema.h"
#include "payroll/mailer.h"
#include "platform/core/big5.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <algorithm>

namespace lorq::annual {

using dbf::FieldDef;
using dbf::RowSet;
using dbf::Value;

namespace {

QString trim(QStringView s) { return text::trim(s); }

// The two row sets are declared before the hashes that index them, and staff entries are row
// numbers into `b1`, so `b1` must not be reordered once the object is built.
struct People {
    RowSet b1, a7;
    QHash<QString, int> staff;     // trimmed staff number -> first staff row
    QHash<QString, QString> units; // trimmed unit -> report order
    People() : b1(loadIfThere(u"b1")), a7(loadIfThere(u"a7")) {
        // Walking backwards makes the first row win: insert replaces an earlier entry, and row 0
        // comes last.
        for (int r = b1.size() - 1; r >= 0; --r) staff.insert(b1.trimmed(r, u"no"), r);
        for (int r = a7.size() - 1; r >= 0; --r) units.insert(a7.trimmed(r, u"單位"), a7.text(r, u"inx"));
    }
    // The staff row of a person whose unit is in a7, or -1.
    int placed(const QString& no, QString* order = nullptr) const {
        // Both lookups must succeed. A person whose unit is not in a7 gives -1 just like an
        // unknown one, and `order` is then left untouched.
        const auto s = staff.constFind(trim(no));
        if (s == staff.cend()) return -1;
        const auto u = units.constFind(b1.trimmed(*s, u"單位"));
        if (u == units.cend()) return -1;
        if (order) *order = *u;
        return *s;
    }
    // Works without a staff table too, since loadIfThere still supplies the fields.
    FieldDef field(const char* name) const { return b1.fields()[b1.fieldIndex(QString::fromUtf8(name))]; }
};

const QStringList kNoticeStaff{QStringLiteral("姓名"), QStringLiteral("單位"), QStringLiteral("職稱"), QStringLiteral("身分證"),
                               QStringLiteral("縣市"), QStringLiteral("鄉鎮"), QStringLiteral("地址")};
const QStringList kArchiveStaff{QStringLiteral("姓名"), QStringLiteral("單位")};

// Extends each line with the named staff columns. The added fields and values follow the order of
// `columns`, with the order text last.
RowSet joinStaff(const RowSet& lines, const QStringList& columns, const People& p, bool withOrder) {
    QList<FieldDef> f = lines.fields();
    for (const QString& c : columns) f << p.b1.fields()[p.b1.fieldIndex(c)];
    if (withOrder) f << FieldDef::text(QStringLiteral("_inx"), 3);
    RowSet out(f);
    for (int i = 0; i < lines.size(); ++i) {
        QString order;
        const int s = p.placed(lines.text(i, u"no"), &order);
        // Lines of people who cannot be placed in a unit are dropped here, so they appear in
        // neither notices nor archive lists.
        if (s < 0) continue;
        QList<Value> row = lines.row(i);
        for (const QString& c : columns) row << p.b1.value(s, c);
        if (withOrder) row << order;
        out.append(row);
    }
    return out;
}

QStringList namesOf(const RowSet& s) {
    QStringList out;
    for (const FieldDef& f : s.fields()) out << f.name;
    return out;
}

} // namespace

RowSet lineList(const RowSet& lines, LineList kind) {
    const People p;
    RowSet rows = joinStaff(lines, kind == LineList::Notices ? kNoticeStaff : kArchiveStaff, p, true);
    // The order text serves the sort alone, so it is removed only afterwards.
    rows.sortBy({{QStringLiteral("_inx")}, {QStringLiteral("姓名")}, {QStringLiteral("項")}});
    QStringList keep = namesOf(rows);
    keep.removeAll(QStringLiteral("_inx"));
    return rows.selected(keep);
}

RowSet personNotice(const RowSet& lines, const QString& staffNo) {
    const People p;
    const RowSet mine = lines.filtered([&](const RowSet::Ref& r) { return r.trimmed(u"no") == trim(staffNo); });
    // Narrowing the columns before the join fixes the layout of the notice: these six fields, then
    // the staff columns.
    RowSet rows = joinStaff(mine.selected({QStringLiteral("no"), QStringLiteral("項"), QStringLiteral("得"), QStringLiteral("稅"),
                                           QStringLiteral("註"), QStringLiteral("退自")}),
                            kNoticeStaff, p, false);
    rows.sortBy({{QStringLiteral("項")}});
    return rows;
}

RowSet onlyPersons(const RowSet& rows, const QSet<QString>& persons) {
    return rows.filtered([&](const RowSet::Ref& r) { return persons.contains(r.trimmed(u"no")); });
}

RowSet withoutMailed(const RowSet& rows) {
    const dbf::Table a1 = dbf::Table::open(root::table(data::schema(u"a1").path));
    // Who still gets paper is decided by the mailer, so that rule is kept in one place with the
    // mailing itself.
    return payroll::mailer::paperNotices(rows, a1, loadIfThere(u"b1"));
}

RowSet itemTotals(const RowSet& lines) {
    const People p;
    // Keyed by bytes so that the items come out in Big5 order, not in Unicode order. Text that
    // Big5 cannot hold falls back to its UTF-8 bytes and still gets a key.
    QMap<QByteArray, int> at; // by the Big5 bytes of the item text
    QList<QList<Value>> sums;
    for (int i = 0; i < lines.size(); ++i) {
        // A staff row is enough here. A person whose unit is missing from a7 counts in these
        // totals although lineList leaves them out.
        if (!p.staff.contains(lines.trimmed(i, u"no"))) continue;
        const QString item = lines.text(i, u"項");
        // Trailing blanks are cut, so items that differ only in padding fall into one sum.
        const QByteArray k = big5::encode(text::rtrim(item)).value_or(text::rtrim(item).toUtf8());
        auto it = at.find(k);
        if (it == at.end()) {
            it = at.insert(k, int(sums.size()));
            sums.append({item, Decimal(), Decimal()});
        }
        // `at` holds positions in `sums`: lines of 100 for A, 50 for B and 20 for A give A 120 and
        // B 50.
        sums[*it][1] = dbf::asNumber(sums[*it][1]) + lines.number(i, u"得");
        sums[*it][2] = dbf::asNumber(sums[*it][2]) + lines.number(i, u"稅");
    }
    RowSet out({FieldDef::text(QStringLiteral("inx"), 16), FieldDef::number(QStringLiteral("金"), 12),
                FieldDef::number(QStringLiteral("稅"), 12)});
    // Reads the sums in key order, not in the order in which the items were first met.
    for (int index : at) out.append(sums[index]);
    return out;
}

RowSet statementPrint(const QString& year, const QSet<QString>* persons, const QString& format) {
    RowSet list = statementList(year);
    // Without a set of persons the list is returned whole and `format` is not applied. An empty
    // set is different: it matches nobody.
    if (!persons) return list;
    const QString code = trim(format);
    return list.filtered([&](const RowSet::Ref& r) {
        // The format is a prefix, so "9" takes both 9A and 9B.
        return persons->contains(r.trimmed(u"no")) && text::beginsWith(r.text(u"格式"), code);
    });
}

Certificate certificate(const QString& year, const QString& staffNo) {
    const QString y = trim(year), no = trim(staffNo);
    const RowSet b4 = loadIfThere(u"b4");
    // Numeric keys keep the months in order, so firstKey and lastKey are the ends of the period
    // named in the title.
    QMap<qint64, int> months; // month key as a number -> last row of it
    Decimal month, special, head;
    for (int r = 0; r < b4.size(); ++r) {
        const QString key = b4.trimmed(r, u"年月");
        if (b4.trimmed(r, u"no") != no || key.isEmpty() || !text::beginsWith(b4.text(r, u"年月"), y)) continue;
        if (!months.contains(key.toLongLong())) months.insert(key.toLongLong(), r);
        // Each matching row adds to the yearly sums, including a second row of the same month.
        month += b4.number(r, u"月支薪額");
        special += b4.number(r, u"專業加給");
        head += b4.number(r, u"主管加給");
    }
    // The certificate adds up the amounts paid, not the taxable parts, and the award includes the
    // promotion difference.
    Decimal bonus, award;
    const RowSet c4 = loadIfThere(u"c4");
    for (int r = 0; r < c4.size(); ++r)
        if (c4.trimmed(r, u"no") == no && c4.trimmed(r, u"年") == y) bonus += c4.number(r, u"金額");
    const RowSet c6 = loadIfThere(u"c6");
    for (int r = 0; r < c6.size(); ++r)
        if (c6.trimmed(r, u"no") == no && text::beginsWith(c6.text(r, u"年月"), y) && !c6.trimmed(r, u"年月").isEmpty())
            award += c6.number(r, u"獎金") + c6.number(r, u"差額");

    const People p;
    const data::TableSchema& b4s = data::schema(u"b4");
    // Thirteen columns: five from the staff row, three monthly amounts and five yearly sums. The
    // row below is filled in the same order.
    QList<FieldDef> f{p.field("姓名"), p.field("單位"), p.field("職稱"), p.field("月支"), p.field("保險"),
                      b4s.field(u"月支薪額"), b4s.field(u"專業加給"), b4s.field(u"主管加給")};
    for (const char* n : {"全月", "全專", "全主", "終", "績"}) f << FieldDef::number(QString::fromUtf8(n), 10);
    Certificate c{RowSet(f), {}};
    QList<Value> row;
    const auto s = p.staff.constFind(no);
    // An unknown person still gets a row, with empty texts here and whatever the ledgers hold for
    // the number.
    for (const char* n : {"姓名", "單位", "職稱", "月支", "保險"})
        row << (s == p.staff.cend() ? Value(QString()) : p.b1.value(*s, QString::fromUtf8(n)));
    // The monthly columns show the pay of the latest month found, or zeros when the year has none.
    const int last = months.isEmpty() ? -1 : months.last();
    for (const char* n : {"月支薪額", "專業加給", "主管加給"})
        row << (last < 0 ? Value(Decimal()) : Value(b4.number(last, QString::fromUtf8(n))));
    row << month << special << head << bonus << award;
    c.row.append(row);
    const auto mm = [&](qint64 key) { return QString::number(key).right(2); };
    // With months 11301 to 11312 the title reads "113 年 01 - 12 月「全年所得證明」"; without pay rows the
    // period is left out.
    c.title = months.isEmpty() ? y + QStringLiteral(" 年「全年所得證明」")
                               : y + QStringLiteral(" 年 ") + mm(months.firstKey()) + QStringLiteral(" - ") +
                                     mm(months.lastKey()) + QStringLiteral(" 月「全年所得證明」");
    return c;
}

// These names must equal field names of mailRows, including the two-digit slot numbers such as
// 項01.
QStringList mailKeys() {
    QStringList k{QStringLiteral("校名"), QStringLiteral("年月"), QStringLiteral("姓名"), QStringLiteral("單位"),
                  QStringLiteral("職稱"), QStringLiteral("身分證"), QStringLiteral("地址"), QStringLiteral("得"),
                  QStringLiteral("稅"), QStringLiteral("mail")};
    for (const char* slot : {"項", "得", "稅"})
        for (int i = 1; i <= kMailSlots; ++i) k << QString::fromUtf8(slot) + QStringLiteral("%1").arg(i, 2, 10, QChar(u'0'));
    return k;
}

RowSet mailRows(const RowSet& lines) {
    const People p;
    const RowSet a1 = loadIfThere(u"a1");
    const data::TableSchema& a1s = data::schema(u"a1");
    // Twelve fixed fields, then three blocks of slots, then the order text. The rows below rely on
    // this order.
    QList<FieldDef> f{FieldDef::text(QStringLiteral("no"), 5), FieldDef::number(QStringLiteral("得"), 12),
                      FieldDef::number(QStringLiteral("稅"), 12)};
    f << p.field("姓名") << p.field("單位") << p.field("職稱") << p.field("mail") << a1s.field(u"校名") << a1s.field(u"年月")
      << p.field("身分證") << FieldDef::text(QStringLiteral("地址"), 130) << FieldDef::text(QStringLiteral("a"), 2);
    for (int i = 1; i <= kMailSlots; ++i) f << FieldDef::text(QStringLiteral("項%1").arg(i, 2, 10, QChar(u'0')), 16);
    for (int i = 1; i <= kMailSlots; ++i) f << FieldDef::text(QStringLiteral("得%1").arg(i, 2, 10, QChar(u'0')), 7);
    for (int i = 1; i <= kMailSlots; ++i) f << FieldDef::text(QStringLiteral("稅%1").arg(i, 2, 10, QChar(u'0')), 7);
    f << FieldDef::text(QStringLiteral("_inx"), 3);

    // Sums per person over every line and format.
    QHash<QString, std::pair<Decimal, Decimal>> sums;
    for (int i = 0; i < lines.size(); ++i) {
        // A person's first line creates the entry with zero sums.
        auto& s = sums[lines.trimmed(i, u"no")];
        s.first += lines.number(i, u"得");
        s.second += lines.number(i, u"稅");
    }
    RowSet out(f);
    for (auto it = sums.cbegin(); it != sums.cend(); ++it) {
        QString order;
        const int s = p.placed(it.key(), &order);
        // People without a mail address, or whose unit is not in a7, get no row.
        if (s < 0 || p.b1.trimmed(s, u"mail").isEmpty()) continue;
        QList<Value> row{it.key(), it->first, it->second};
        for (const char* n : {"姓名", "單位", "職稱", "mail"}) row << p.b1.value(s, QString::fromUtf8(n));
        row << (a1.isEmpty() ? Value(QString()) : a1.value(0, u"校名")) << (a1.isEmpty() ? Value(QString()) : a1.value(0, u"年月"));
        row << p.b1.value(s, u"身分證")
            << p.b1.text(s, u"郵號") + p.b1.trimmed(s, u"縣市") + p.b1.trimmed(s, u"鄉鎮") + p.b1.trimmed(s, u"地址");
        // The field `a` and the slots start empty. The padding stops one short of the end so that
        // the order text lands in the last field.
        row << QString();
        while (row.size() < f.size() - 1) row << QString();
        row << order;
        out.append(row);
    }
    // The hash above yields people in no fixed order, so the sort must come before `rowOf` records
    // the row numbers.
    out.sortBy({{QStringLiteral("_inx")}, {QStringLiteral("姓名")}});

    // The item slots: each person's lines by item text, the first sixty.
    QHash<QString, int> rowOf;
    for (int i = 0; i < out.size(); ++i) rowOf.insert(out.trimmed(i, u"no"), i);
    // Lines of people without a mail row are removed first, so the lookup in `rowOf` below finds a
    // row for each line left.
    RowSet sorted = lines.filtered([&](const RowSet::Ref& r) { return rowOf.contains(r.trimmed(u"no")); });
    sorted.sortBy({{QStringLiteral("no")}, {QStringLiteral("項")}});
    QHash<QString, int> counter;
    for (int i = 0; i < sorted.size(); ++i) {
        const QString no = sorted.trimmed(i, u"no");
        const int n = ++counter[no];
        const int r = rowOf.value(no);
        // Rewritten with each line, so it ends as the person's line count: five lines leave "05".
        // It stops at 99 because the field has two characters.
        out.set(r, u"a", QStringLiteral("%1").arg(std::min(n, 99), 2, 10, QChar(u'0')));
        // Lines beyond the slots are not itemised, but they are in the count and in the sums made
        // earlier.
        if (n > kMailSlots) continue;
        const QString nn = QStringLiteral("%1").arg(n, 2, 10, QChar(u'0'));
        out.set(r, QStringLiteral("項") + nn, sorted.value(i, u"項"));
        // Amounts are stored as text, padded on the left to seven characters so that digits line
        // up: 1234 becomes "   1234".
        out.set(r, QStringLiteral("得") + nn, QStringLiteral("%1").arg(sorted.number(i, u"得").toString(), 7));
        out.set(r, QStringLiteral("稅") + nn, QStringLiteral("%1").arg(sorted.number(i, u"稅").toString(), 7));
    }
    QStringList keep = namesOf(out);
    keep.removeAll(QStringLiteral("_inx"));
    return out.selected(keep);
}

void writeScratch(const RowSet& rows, const QString& relative) {
    const QString path = root::table(relative);
    // The folder is created first, since a new installation may not have it yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    rows.writeTo(path);
}

} // namespace lorq::annual
