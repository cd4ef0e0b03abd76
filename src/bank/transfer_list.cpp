/*
 * Gathers payments and deductions from the ledger tables and shapes them into per-person transfer
 * details, slips and lists. Sources::load reads the tables into memory, and the other functions
 * work on that snapshot and a Choice without changing either. offeredItems, payableNames and
 * deductionNames tell what can be chosen; itemRows turns the choice into signed rows by way of
 * gather; sums nets them per person, and the detail functions pick the institution, add staff
 * fields and sort. totalsOf and payeesOf then read a detail by its column names, so renaming a
 * column affects both ends.
 */
#include "bank/transfer_list.h"
#include "platform/core/big5.h"
#include "platform/core/decimal.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "reports/paysheet.h"
#include <QHash>
#include <QSet>
#include <algorithm>

namespace lorq::bank {

using dbf::FieldDef;
using dbf::RowSet;
using dbf::Value;

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// A missing table becomes an empty row set, so loops over it do nothing and its items are not
// offered.
RowSet loadIfThere(const QString& table) {
    const QString path = root::table(table);
    return dbf::Table::exists(path) ? RowSet::load(path) : RowSet();
}

// A column the table lacks counts as 0, which lets one list of fields serve tables of different
// layout. Each field is rounded by itself before any adding.
qint64 money(const RowSet& r, int row, const char* field) {
    const QString f = U(field);
    return r.fieldIndex(f) < 0 ? 0 : r.number(row, f).roundedInt();
}

// Compares the whole key, year and month together, such as "11303".
bool ofMonth(const RowSet& r, int row, const QString& key) { return r.trimmed(row, U("年月")) == key; }
// Used for the tables that keep the year in a field of its own. It is a prefix test: year "113"
// accepts "113" and also "11301".
bool ofYear(const RowSet& r, int row, const QString& year) { return r.trimmed(row, U("年")).startsWith(year); }

// A payment month kept as text ("01", " 1"): compared as a number.
bool sameMonth(const QString& stored, const QString& month) {
    // "01" and " 1" both become 1 and match. Blank or non-numeric text matches nothing, not even
    // the same text.
    bool a = false, b = false;
    const int x = stored.trimmed().toInt(&a), y = month.trimmed().toInt(&b);
    return a && b && x == y;
}

// What one transfer item code takes: for each row of its source, the amount of the row.
struct Source {
    const char* code;
    const char* caption;
    const char* item;
};
// The order here is the order in which items are offered. A new code also needs a branch in
// offeredItems and one in gather; without them it is not offered or yields no rows. B3 is absent
// because its names come from the ledger itself, through payableNames.
const Source kSources[] = {
    {"B4", "每月固定薪資", "固定薪資"},   {"C3", "依小時加班費", "加班費"},     {"C61", "考績獎金", "考績獎金"},
    {"C62", "晉級差額", "晉級差額"},     {"C4", "年終工作獎金", "年終獎金"},   {"C8", "年終慰問金", "年終慰問金"},
    {"C7", "子女教育補助", "子女教育補助"}, {"C5", "未休假加班費", "未休假加班費"},
};

// One ledger row reduced to staff number, item name and whole-dollar amount. itemRows adds
// deductions with a negative amount, so a plain sum gives the net.
struct Gathered {
    QString no, item;
    qint64 amount;
};

// Yields one entry for each matching ledger row, so a person can appear several times; adding up
// is left to sums. An unknown code gives an empty list.
QList<Gathered> gather(const Sources& s, const ChosenItem& chosen, const Choice& c) {
    QList<Gathered> out;
    const QString key = c.monthKey();
    // keep and amount receive a row index, so they must read the same table that is passed as r.
    // amount runs just for the rows that keep accepts.
    auto take = [&](const RowSet& r, const QString& item, auto keep, auto amount) {
        for (int i = 0; i < r.size(); ++i)
            if (keep(i)) out.append({r.trimmed(i, U("no")), item, amount(i)});
    };
    const QString code = chosen.code;
    if (code == U("B4")) {
        take(s.b4, U("固定薪資"), [&](int i) { return ofMonth(s.b4, i, key); }, [&](int i) {
            // Net pay is nine pay fields less ten deduction fields: 60000 of pay with 3500 of
            // deductions gives 56500.
            qint64 v = 0;
            for (const char* f : {"月支薪額", "專業加給", "主管加給", "地域加給", "技術", "警勤", "原月支薪額", "原專業加給",
                                  "原主管加給"})
                v += money(s.b4, i, f);
            for (const char* f : {"公自", "勞自", "健自", "退自", "福利互助", "警察互助", "稅", "自提儲金", "自提勞退",
                                  "補充保費"})
                v -= money(s.b4, i, f);
            return v;
        });
    } else if (code == U("C3")) {
        take(s.c3, U("加班費"), [&](int i) { return ofMonth(s.c3, i, key); }, [&](int i) { return money(s.c3, i, "金額"); });
    } else if (code == U("C61")) {
        take(s.c6, U("考績獎金"), [&](int i) { return ofMonth(s.c6, i, key); }, [&](int i) {
            // C61 and C62 read the same c6 rows but different money, so choosing both gives two
            // entries per row. A 獎金 of 50000 with 稅 2500 and 借 1000 leaves 46500.
            return money(s.c6, i, "獎金") - money(s.c6, i, "稅") - money(s.c6, i, "扣") - money(s.c6, i, "借");
        });
    } else if (code == U("C62")) {
        take(s.c6, U("晉級差額"), [&](int i) { return ofMonth(s.c6, i, key); },
             [&](int i) { return money(s.c6, i, "差額") - money(s.c6, i, "代扣"); });
    } else if (code == U("C4")) {
        // Only the bonus rows of the chosen payment month: the rows of the year's other
        // payment month were paid in that month.
        take(s.c4, U("年終獎金"),
             [&](int i) { return ofYear(s.c4, i, c.year) && sameMonth(s.c4.text(i, U("年月")), c.month); },
             [&](int i) {
                 // This table keeps the year in 年 and just the payment month in 年月, so the two are
                 // tested separately instead of against the joined key.
                 return money(s.c4, i, "金額") + money(s.c4, i, "金上") - money(s.c4, i, "稅") - money(s.c4, i, "扣") -
                        money(s.c4, i, "補保");
             });
    } else if (code == U("C8")) {
        // No month test here: the rows of the chosen year are taken whichever month is chosen.
        // Rows whose 金額 is not positive are left out before the tax is subtracted.
        take(s.c8, U("年終慰問金"), [&](int i) { return ofYear(s.c8, i, c.year) && money(s.c8, i, "金額") > 0; },
             [&](int i) { return money(s.c8, i, "金額") - money(s.c8, i, "稅"); });
    } else if (code == U("C7")) {
        take(s.c7, U("子女教育補助"), [&](int i) { return ofMonth(s.c7, i, key); },
             [&](int i) { return money(s.c7, i, "金額") - money(s.c7, i, "稅") - money(s.c7, i, "借支"); });
    } else if (code == U("C5")) {
        take(s.c5, U("未休假加班費"), [&](int i) { return ofMonth(s.c5, i, key); }, [&](int i) {
            // The two products are rounded separately and then added. Products of 1000.3 and 200.4
            // give 1000 + 200 = 1200, while rounding their sum would give 1201.
            return roundDollars(s.c5.number(i, U("單")) * s.c5.number(i, U("天"))) +
                   roundDollars(s.c5.number(i, U("補單")) * s.c5.number(i, U("補天")));
        });
    } else if (code == U("B3")) {
        // 發扣 1 marks a payment and 2, in deductionRow, a deduction. All payments of this kind
        // share the code B3, so the item name has to equal the chosen caption to tell them apart.
        for (int i = 0; i < s.b3.size(); ++i)
            if (ofMonth(s.b3, i, key) && s.b3.number(i, U("發扣")) == Decimal(1) &&
                s.b3.trimmed(i, U("項")) == chosen.caption)
                out.append({s.b3.trimmed(i, U("no")), s.b3.trimmed(i, U("項")),
                            money(s.b3, i, "金額") - money(s.b3, i, "稅") - money(s.b3, i, "補保")});
    }
    return out;
}

// With the setting 1, a deduction belongs to the month in its row. With any other value the month
// is ignored, and each deduction row counts for whichever month is chosen.
bool deductionRow(const Sources& s, int i, const QString& key) {
    return s.b3.number(i, U("發扣")) == Decimal(2) && (s.deductionsPerMonth != 1 || ofMonth(s.b3, i, key));
}

// The staff records by trimmed staff number.
QHash<QString, int> byNumber(const RowSet& b1) {
    QHash<QString, int> h;
    // insert replaces an earlier entry, so of two records with the same number the later one is
    // used.
    for (int i = 0; i < b1.size(); ++i) h.insert(b1.trimmed(i, U("no")), i);
    return h;
}

// Here the first row of a key wins. Keys are trimmed, so lookups must trim too. Callers also use
// the map to test whether a unit or title exists at all.
QHash<QString, QString> orderOf(const RowSet& table, const char* keyField) {
    QHash<QString, QString> h;
    for (int i = 0; i < table.size(); ++i) {
        const QString k = table.trimmed(i, U(keyField));
        if (!h.contains(k)) h.insert(k, table.text(i, U("inx")));
    }
    return h;
}

// An empty filter admits everybody; otherwise one matching entry is enough. Trailing blanks are
// ignored on both sides, but leading blanks count.
bool passes(const Sources& s, int person, const Choice& c) {
    if (c.filter.isEmpty()) return true;
    for (const FilterEntry& e : c.filter) {
        switch (c.mode) {
        case FilterMode::Unit:
            if (text::rtrim(s.b1.text(person, U("單位"))) == text::rtrim(e.key)) return true;
            break;
        case FilterMode::Person:
            if (text::rtrim(s.b1.text(person, U("no"))) == text::rtrim(e.key)) return true;
            break;
        case FilterMode::Class:
            if (text::rtrim(s.b1.text(person, U("支薪"))) == text::rtrim(e.key)) return true;
            break;
        }
    }
    return false;
}

struct KindFields {
    QString bank, account;
};
// Each kind has its own pair of bank and account fields in b1. Everything that depends on the kind
// goes through this pair, so the institution test and the account written out stay in step.
KindFields fieldsOf(Kind k) {
    switch (k) {
    case Kind::Salary: return {U("行庫"), U("帳號")};
    case Kind::Preferential: return {U("優行"), U("優惠")};
    case Kind::Spare: return {U("行庫a"), U("帳號a")};
    }
    return {};
}

bool ofInstitution(const Sources& s, int person, Kind kind, const QString& key) {
    const KindFields f = fieldsOf(kind);
    return belongs(s.b1.text(person, f.bank), s.b1.text(person, f.account), key);
}

// The pay level of the register order: trimmed 月支, and for a professional allowance of a
// category beginning with 公, three blanks and trimmed 專業.
QString payLevel(const Sources& s, int person) {
    // With 月支 "450" and 專業 "20790" the result is "450   20790" when 區專 begins with 公, and "450"
    // otherwise.
    QString v = s.b1.trimmed(person, U("月支"));
    if (s.b1.trimmed(person, U("區專")).startsWith(U("公")))
        v += QStringLiteral("   ") + s.b1.trimmed(person, U("專業"));
    return v;
}

FieldDef T(const char* name, int width) { return FieldDef::text(U(name), width); }
FieldDef N(const char* name, int width) { return FieldDef::number(U(name), width); }

// Per person, in the order of their first item row: the sum of the person's item rows.
struct Person {
    int row;
    qint64 sum;
};
// Rows of 30000, 500 and -1200 give 29300. Zero rows, numbers without a staff record and persons
// refused by keep are passed over. A person whose rows cancel out stays in the list with sum 0, so
// callers test the sum themselves.
QList<Person> sums(const Sources& s, const RowSet& items, const std::function<bool(int)>& keep) {
    const QHash<QString, int> staff = byNumber(s.b1);
    QList<Person> out;
    // Maps a staff number to its position in out. A position stays valid when the list grows and
    // moves its elements, which a pointer would not.
    QHash<QString, int> at;
    for (int i = 0; i < items.size(); ++i) {
        const qint64 a = items.number(i, U("金額")).roundedInt();
        if (a == 0) continue;
        const QString no = items.trimmed(i, U("no"));
        const auto p = staff.constFind(no);
        if (p == staff.cend() || !keep(*p)) continue;
        if (auto it = at.constFind(no); it != at.cend()) {
            out[*it].sum += a;
        } else {
            at.insert(no, int(out.size()));
            out.append({*p, a});
        }
    }
    return out;
}

// The file and slip shapes, and the preferential shape, share their columns but for mail.
RowSet detailShape(bool withMail, bool preferential) {
    // Callers append values by position, so their order must follow this one. The preferential
    // shape puts mail before 帳號, the other shape after it, and withMail has no effect when
    // preferential is set.
    QList<FieldDef> f{T("no", 5), N("金額", 10), T("姓名", 40), T("身分證", 10)};
    if (preferential) f << T("mail", 50) << T("帳號", 23);
    else {
        f << T("帳號", 23);
        if (withMail) f << T("mail", 50);
    }
    // The pay level holds 月支, three blanks and 專業 in full, as the registers keep it.
    f << T("支", 1) << FieldDef::text(U("薪額"), reports::payLevelWidth()) << T("inx", 3) << T("職", 3);
    return RowSet(f);
}

// The register order a1.序 of the monthly registers on the transfer detail's columns; with a
// setting other than 1, 2 or 3 the persons stay in staff-number order.
RowSet ordered(const RowSet& rows, int order) {
    if (order < 1 || order > 3) return rows.ordered({{U("no")}});
    reports::RegisterColumns columns;
    // The register order expects a column with the unit's rank; in these details that column is
    // called inx.
    columns.unitOrder = U("inx");
    return reports::inRegisterOrder(rows, order, columns);
}

} // namespace

// b1, a6, a7 and a1 are loaded without a check for existence, while the other ledgers may be
// missing.
Sources Sources::load() {
    Sources s;
    s.b1 = RowSet::load(root::table(U("dbf/b1")));
    s.b3 = loadIfThere(U("dbf/b3"));
    s.b4 = loadIfThere(U("dbf/b4"));
    s.a6 = RowSet::load(root::table(U("dbf/a6")));
    s.a7 = RowSet::load(root::table(U("dbf/a7")));
    s.a9 = loadIfThere(U("dbf/a9"));
    s.c3 = loadIfThere(U("dbf/c3"));
    s.c4 = loadIfThere(U("dbf/c4"));
    s.c5 = loadIfThere(U("dbf/c5"));
    s.c6 = loadIfThere(U("dbf/c6"));
    s.c7 = loadIfThere(U("dbf/c7"));
    s.c8 = loadIfThere(U("dbf/c8"));
    const RowSet a1 = RowSet::load(root::table(U("dbf/a1")));
    // The settings come from the first record of a1. If the table is empty, both members keep
    // their initial values.
    if (a1.size() > 0) {
        s.deductionsPerMonth = int(a1.number(0, U("非扣")).toInt64());
        s.order = int(a1.number(0, U("序")).toInt64());
    }
    return s;
}

QList<ChosenItem> offeredItems(const Sources& s, const QString& year, const QString& month) {
    const QString key = year + month;
    // Stops at the first matching row, since one is enough to offer an item.
    auto any = [](const RowSet& r, auto keep) {
        for (int i = 0; i < r.size(); ++i)
            if (keep(i)) return true;
        return false;
    };
    QList<ChosenItem> out;
    // The conditions mirror those in gather and must change together with them. C8 is looser here:
    // a year whose 金額 are all zero is offered, yet gathers nothing.
    for (const Source& src : kSources) {
        const QString code = U(src.code);
        bool offered = false;
        if (code == U("B4")) offered = any(s.b4, [&](int i) { return ofMonth(s.b4, i, key); });
        else if (code == U("C3")) offered = any(s.c3, [&](int i) { return ofMonth(s.c3, i, key); });
        else if (code == U("C61") || code == U("C62")) offered = any(s.c6, [&](int i) { return ofMonth(s.c6, i, key); });
        else if (code == U("C4"))
            offered = any(s.c4, [&](int i) { return ofYear(s.c4, i, year) && sameMonth(s.c4.text(i, U("年月")), month); });
        else if (code == U("C8")) offered = any(s.c8, [&](int i) { return ofYear(s.c8, i, year); });
        else if (code == U("C7")) offered = any(s.c7, [&](int i) { return ofMonth(s.c7, i, key); });
        else if (code == U("C5")) offered = any(s.c5, [&](int i) { return ofMonth(s.c5, i, key); });
        if (offered) out.append({U(src.caption), code});
    }
    return out;
}

namespace {
QStringList distinctSorted(QStringList names) {
    names.removeDuplicates();
    names.removeAll(QString());
    // Sorted by big5::compare and not by QString's own order, which goes by Unicode values.
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return big5::compare(a, b) < 0; });
    return names;
}
} // namespace

// The names returned here are what gather compares with the caption of a B3 item.
QStringList payableNames(const Sources& s, const QString& key) {
    QStringList n;
    for (int i = 0; i < s.b3.size(); ++i)
        if (ofMonth(s.b3, i, key) && s.b3.number(i, U("發扣")) == Decimal(1)) n << s.b3.trimmed(i, U("項"));
    return distinctSorted(n);
}

// Uses the same deductionRow test as itemRows, so each name offered has at least one row behind
// it.
QStringList deductionNames(const Sources& s, const QString& key) {
    QStringList n;
    for (int i = 0; i < s.b3.size(); ++i)
        if (deductionRow(s, i, key)) n << s.b3.trimmed(i, U("項"));
    return distinctSorted(n);
}

RowSet itemRows(const Sources& s, const Choice& c) {
    RowSet out({T("no", 5), T("項", 24), N("金額", 7)});
    // Chosen items come first and deductions after them; sums lists persons by first appearance,
    // so this sequence also sets the order of its result.
    QList<Gathered> all;
    for (const ChosenItem& item : c.items) all += gather(s, item, c);
    const QString key = c.monthKey();
    // Deductions enter negated: 1200 in the ledger becomes -1200 and lowers the person's total.
    for (const QString& name : c.deductions)
        for (int i = 0; i < s.b3.size(); ++i)
            if (deductionRow(s, i, key) && s.b3.trimmed(i, U("項")) == name)
                all.append({s.b3.trimmed(i, U("no")), s.b3.trimmed(i, U("項")), -money(s.b3, i, "金額")});
    const QHash<QString, int> staff = byNumber(s.b1);
    for (const Gathered& g : all) {
        if (g.amount == 0) continue;
        // With a filter, a number that has no staff record is dropped here. Without one the row
        // goes through, and sums or itemList drops it later.
        if (!c.filter.isEmpty()) {
            const auto p = staff.constFind(g.no);
            if (p == staff.cend() || !passes(s, *p, c)) continue;
        }
        out.append({g.no, g.item, Decimal(g.amount)});
    }
    return out;
}

// Compares over the shorter of the two lengths: field "ABC" belongs to key "ABCDE", and field
// "ABCDE" to key "ABC", but "ABD" belongs to neither. A blank account never belongs. A blank key
// matches any person with both bank and account filled in.
bool belongs(QStringView bankField, QStringView account, QStringView key) {
    const QString f = text::trim(bankField), k = text::trim(key);
    if (f.isEmpty() || text::trim(account).isEmpty()) return false;
    const qsizetype n = std::min(f.size(), k.size());
    return f.left(n) == k.left(n);
}

RowSet fileDetail(const Sources& s, const Choice& c, Kind kind, const QString& key) {
    const RowSet items = itemRows(s, c);
    const QHash<QString, QString> units = orderOf(s.a7, "單位"), titles = orderOf(s.a6, "職稱");
    // A person whose unit is not in a7 or whose title is not in a6 is left out, because the row
    // needs the inx of both.
    const QList<Person> people = sums(s, items, [&](int p) {
        return ofInstitution(s, p, kind, key) && units.contains(s.b1.trimmed(p, U("單位"))) &&
               titles.contains(s.b1.trimmed(p, U("職稱")));
    });
    RowSet out = detailShape(true, false);
    const QString account = fieldsOf(kind).account;
    for (const Person& p : people)
        out.append({s.b1.trimmed(p.row, U("no")), Decimal(p.sum), s.b1.text(p.row, U("姓名")), s.b1.text(p.row, U("身分證")),
                    s.b1.text(p.row, account), s.b1.text(p.row, U("mail")), s.b1.text(p.row, U("支薪")), payLevel(s, p.row),
                    units.value(s.b1.trimmed(p.row, U("單位"))), titles.value(s.b1.trimmed(p.row, U("職稱")))});
    // A transfer file can only pay out, so persons whose deductions reach or exceed their payments
    // are removed.
    return ordered(out, s.order).filtered([](const RowSet::Ref& r) { return r.number(U("金額")) > Decimal(0); });
}

// Reads the 優惠存款 deductions straight from b3, so the items and deductions in the Choice play no
// part; its month and filter do. The amount stays positive, since what is withheld from pay is
// what goes into the deposit account. Rows are not added up: two deductions of one person give two
// rows.
RowSet preferentialDetail(const Sources& s, const Choice& c, const QString& key) {
    const QHash<QString, int> staff = byNumber(s.b1);
    const QHash<QString, QString> units = orderOf(s.a7, "單位"), titles = orderOf(s.a6, "職稱");
    RowSet out = detailShape(true, true);
    const QString monthKey = c.monthKey();
    for (int i = 0; i < s.b3.size(); ++i) {
        if (!deductionRow(s, i, monthKey) || s.b3.trimmed(i, U("項")) != U("優惠存款")) continue;
        const auto p = staff.constFind(s.b3.trimmed(i, U("no")));
        if (p == staff.cend() || !ofInstitution(s, *p, Kind::Preferential, key)) continue;
        const QString unit = s.b1.trimmed(*p, U("單位")), title = s.b1.trimmed(*p, U("職稱"));
        if (!units.contains(unit) || !titles.contains(title) || !passes(s, *p, c)) continue;
        out.append({s.b1.trimmed(*p, U("no")), Decimal(money(s.b3, i, "金額")), s.b1.text(*p, U("姓名")),
                    s.b1.text(*p, U("身分證")), s.b1.text(*p, U("mail")), s.b1.text(*p, U("優惠")),
                    s.b1.text(*p, U("支薪")), payLevel(s, *p), units.value(unit), titles.value(title)});
    }
    return out;
}

RowSet totalsDetail(const Sources& s, const Choice& c, Kind kind, const QString& key) {
    const KindFields f = fieldsOf(kind);
    // Unlike fileDetail this asks for no known unit or title, and it keeps negative totals.
    const QList<Person> people = sums(s, itemRows(s, c), [&](int p) { return ofInstitution(s, p, kind, key); });
    RowSet out({T("no", 5), N("金額", 10), T("姓名", 40), T("身分證", 10), T(kind == Kind::Spare ? "行庫a" : "行庫", 30),
                T("帳號", 23)});
    for (const Person& p : people)
        if (p.sum != 0)
            out.append({s.b1.trimmed(p.row, U("no")), Decimal(p.sum), s.b1.text(p.row, U("姓名")),
                        s.b1.text(p.row, U("身分證")), s.b1.text(p.row, f.bank), s.b1.text(p.row, f.account)});
    return out.ordered({{f.bank}, {U("帳號")}});
}

// The preferential kind reuses preferentialDetail, mail column included; the other kinds are built
// here without mail. Just a zero sum is left out, so a negative total still gets its slip, where
// fileDetail drops it.
RowSet slipDetail(const Sources& s, const Choice& c, Kind kind, const QString& key, bool fullIds) {
    RowSet out;
    if (kind == Kind::Preferential) {
        out = preferentialDetail(s, c, key);
    } else {
        const QHash<QString, QString> units = orderOf(s.a7, "單位"), titles = orderOf(s.a6, "職稱");
        const QList<Person> people = sums(s, itemRows(s, c), [&](int p) {
            return ofInstitution(s, p, kind, key) && units.contains(s.b1.trimmed(p, U("單位"))) &&
                   titles.contains(s.b1.trimmed(p, U("職稱")));
        });
        out = detailShape(false, false);
        const QString account = fieldsOf(kind).account;
        for (const Person& p : people)
            if (p.sum != 0)
                out.append({s.b1.trimmed(p.row, U("no")), Decimal(p.sum), s.b1.text(p.row, U("姓名")),
                            s.b1.text(p.row, U("身分證")), s.b1.text(p.row, account), s.b1.text(p.row, U("支薪")),
                            payLevel(s, p.row), units.value(s.b1.trimmed(p.row, U("單位"))),
                            titles.value(s.b1.trimmed(p.row, U("職稱")))});
    }
    // Masking is done on this result and not in the source, so other details made from the same
    // Sources keep the full number.
    if (!fullIds)
        for (int i = 0; i < out.size(); ++i) out.set(i, U("身分證"), maskedId(out.trimmed(i, U("身分證"))));
    return ordered(out, s.order);
}

RowSet itemList(const Sources& s, const Choice& c) {
    const RowSet items = itemRows(s, c);
    const QHash<QString, int> staff = byNumber(s.b1);
    const QHash<QString, QString> units = orderOf(s.a7, "單位");
    RowSet out({T("no", 5), T("項", 24), N("金額", 10), T("姓名", 40), T("單位", 40), T("inx", 3)});
    // One output row per item row, without adding up per person. Rows are skipped when the staff
    // record or its unit is missing.
    for (int i = 0; i < items.size(); ++i) {
        const auto p = staff.constFind(items.trimmed(i, U("no")));
        if (p == staff.cend()) continue;
        const QString unit = s.b1.trimmed(*p, U("單位"));
        if (!units.contains(unit)) continue;
        out.append({items.trimmed(i, U("no")), items.text(i, U("項")), items.number(i, U("金額")),
                    s.b1.text(*p, U("姓名")), s.b1.text(*p, U("單位")), units.value(unit)});
    }
    // inx is needed for sorting but not in the result, so the columns are selected after the
    // ordering.
    return out.ordered({{U("inx")}, {U("姓名")}}).selected({U("no"), U("項"), U("金額"), U("姓名"), U("單位")});
}

// Covers all institutions at once, through the main bank and account fields. Both must be filled
// in, or the person is left out.
RowSet bankList(const Sources& s, const Choice& c) {
    const QList<Person> people = sums(s, itemRows(s, c), [&](int p) {
        return !text::trim(s.b1.text(p, U("行庫"))).isEmpty() && !text::trim(s.b1.text(p, U("帳號"))).isEmpty();
    });
    RowSet out({T("no", 5), N("金額", 10), T("姓名", 40), T("身分證", 10), T("行庫", 30), T("帳號", 23)});
    for (const Person& p : people)
        if (p.sum != 0)
            out.append({s.b1.trimmed(p.row, U("no")), Decimal(p.sum), s.b1.text(p.row, U("姓名")),
                        s.b1.text(p.row, U("身分證")), s.b1.text(p.row, U("行庫")), s.b1.text(p.row, U("帳號"))});
    return out.ordered({{U("行庫")}, {U("帳號")}});
}

// count is the number of rows, not of persons: someone with two preferential rows counts twice.
media::Totals totalsOf(const RowSet& detail) {
    media::Totals t;
    t.count = detail.size();
    for (int i = 0; i < detail.size(); ++i) t.sum += detail.number(i, U("金額")).roundedInt();
    return t;
}

// Field definitions and values are built side by side and matched by position, so a column added
// to one list needs its value at the same place in the other. The longer texts are cut to the
// width of their columns.
RowSet totalsTable(const TotalsRow& row, bool printed) {
    QList<FieldDef> f{N("筆", 10), N("金", 12)};
    QList<Value> v{Decimal(row.totals.count), Decimal(row.totals.sum)};
    if (printed) {
        f << T("行庫", 12) << T("行名", 12) << T("代號", 10) << T("帳號", 20) << T("摘要", 20) << FieldDef::date(U("日期"));
        v << big5::cut(row.bankKey, 12) << big5::cut(row.bankName, 12) << row.code << row.account << big5::cut(row.memo, 20)
          << row.date;
    }
    RowSet t(f);
    t.append(v);
    return t;
}

// Keeps the order of the detail. Slip details of the non-preferential kinds have no mail column,
// so its presence is checked and the address stays empty. Names and accounts lose their trailing
// blanks but keep leading ones.
QList<media::Payee> payeesOf(const RowSet& d) {
    QList<media::Payee> out;
    for (int i = 0; i < d.size(); ++i)
        out.append({d.trimmed(i, U("no")), text::rtrim(d.text(i, U("姓名"))), d.trimmed(i, U("身分證")),
                    text::rtrim(d.text(i, U("帳號"))), d.fieldIndex(U("mail")) < 0 ? QString() : d.trimmed(i, U("mail")),
                    d.number(i, U("金額")).roundedInt()});
    return out;
}

// "ABCDEFGHIJ" becomes "ABCDE*****". Five asterisks are added whatever the length, so "AB" gives
// "AB*****"; an empty number stays empty, so that a missing one still shows as missing.
QString maskedId(const QString& id) { return id.isEmpty() ? id : id.left(5) + QStringLiteral("*****"); }

// "113" and "03" give "113 年 03 月"; the texts are used as passed, leading zero included.
QString displayPeriod(const QString& year, const QString& month) {
    return year + QStringLiteral(" 年 ") + month + QStringLiteral(" 月");
}

} // namespace lorq::bank
