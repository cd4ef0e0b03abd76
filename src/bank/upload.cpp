/*
 * Turns one month of pay tables into personnel upload lines, keeps them in a pair of tables and
 * writes those out as a fixed-width file. make() runs one Maker over the ticked items and returns
 * the result in memory, so a refused amount leaves the stored tables as they were. store() then
 * replaces the stored lines and fills the header. fileLines(), fileName() and writeFile() take
 * their data from those two tables, so store() has to run before a file can be named. Header field
 * a13 links the steps: store() sets it, clearComputed() empties it and fileName() demands it.
 */
#include "bank/upload.h"
#include "platform/core/big5.h"
#include "platform/core/decimal.h"
#include "platform/core/error.h"
#include "platform/core/rocdate.h"
#include "platform/core/root.h"
#include "platform/core/textfile.h"
#include "platform/dbf/query.h"
#include "platform/dbf/table.h"
#include <QDir>
#include <QHash>
#include <algorithm>

namespace lorq::bank::upload {

using dbf::Table;
using dbf::Value;

namespace {

// The numeric value of a text as the pay standards' keys are read: leading blanks, a sign,
// the digits and decimals that begin it; 0 when it begins with none.
Decimal numericValue(const QString& text) {
    const QString t = text.trimmed();
    int end = 0;
    if (end < t.size() && (t[end] == u'-' || t[end] == u'+')) ++end;
    bool point = false;
    // Only the first point is taken, so "12.5.1" reads as 12.5 and "7級" as 7.
    while (end < t.size() && (t[end].isDigit() || (t[end] == u'.' && !point))) {
        if (t[end] == u'.') point = true;
        ++end;
    }
    return Decimal::parse(t.left(end)).value_or(Decimal());
}

// Blank and non-numeric keys read as 0 and so fail. Callers copy the key's text, not the parsed
// number, so "05" passes and stays "05".
bool oneToFourteen(const QString& key) {
    const Decimal v = numericValue(key);
    return v >= Decimal(1) && v <= Decimal(14);
}

// The staff records by trimmed staff number (the first of a number).
QHash<QString, int> staffRows(const Table& b1) {
    QHash<QString, int> out;
    for (int row : b1.visibleRows()) {
        const QString no = b1.trimmed(row, u"no");
        if (!out.contains(no)) out.insert(no, row);
    }
    return out;
}

// A null table gives an empty list. The key is compared with trimmed values, so it must arrive
// trimmed.
QList<int> rowsOfMonth(const Table* t, const QString& key) {
    QList<int> out;
    if (!t) return out;
    for (int row : t->visibleRows())
        if (t->trimmed(row, u"年月") == key) out.append(row);
    return out;
}

// Collects the lines of one making in the order its methods are called. The sources and header are
// held by reference and must outlive it. Agency code, month, sign and zero fill are left to
// make(), which sets them on every line at the end.
struct Maker {
    const Sources& s;
    const HeaderInput& header;
    QString key;
    // Read by yearEnd() alone, since c4 is matched by year and not by month.
    QString year;
    QHash<QString, int> staff;
    QList<Line> lines;

    // The staff row of a source row, -1 for a person missing from b1.
    int staffOf(const Table& t, int row) const { return staff.value(t.trimmed(row, u"no"), -1); }

    // staffRow must be a real b1 row, so callers drop -1 first. The returned reference points into
    // `lines` and holds only until the next append, so further fields have to be set on it at
    // once.
    Line& add(const QString& code, int staffRow, int64_t amount) {
        Line l;
        l.a[3] = code;
        l.a[12] = QString::number(amount);
        l.who = s.b1.trimmed(staffRow, u"姓名");
        splitId(s.b1.trimmed(staffRow, u"身分證"), l);
        // Zero passes. The throw comes before the append and abandons the whole making, not this
        // line alone.
        if (amount < 0 || amount > 99999999)
            throw Error(QStringLiteral("「%1」的 %2 金額 %3 無法寫入上傳檔（八位數，不可為負），未製作上傳資料")
                            .arg(l.who, code)
                            .arg(amount));
        lines.append(l);
        return lines.last();
    }

    // Makes one pass over the month's rows per item code, so lines come out grouped by code. The
    // stable sort in fileLines() later groups them by person and keeps this code order within
    // each. One person can get several lines, for example A0001, B1001 and C1001.
    void salary() {
        const QList<int> rows = rowsOfMonth(s.b4, key);
        const Table& b1 = s.b1;
        const Table& b4 = *s.b4;
        // Rows of persons missing from b1 are dropped here, so the passes below can use p as a b1
        // row.
        auto each = [&](auto&& f) {
            for (int row : rows) {
                const int p = staffOf(b4, row);
                if (p >= 0) f(row, p);
            }
        };
        auto category = [&](int p, const char* c) { return b1.trimmed(p, u"區月").startsWith(QString::fromUtf8(c)); };
        auto money = [&](int row, QStringView field) { return b4.number(row, field).roundedInt(); };
        each([&](int row, int p) {
            if (!category(p, "公")) return;
            Line& l = add(QStringLiteral("A0001"), p, money(row, u"月支薪額"));
            const QString pro = b1.trimmed(p, u"專業");
            // A key outside 1 to 14 still gets its line; a05 then holds two blanks, which store()
            // passes on because the text is not empty.
            l.a[5] = oneToFourteen(pro) ? pro : QStringLiteral("  ");
            l.a[7] = b1.trimmed(p, u"月支");
            l.a[26] = header.budget;
        });
        for (auto [code, cat] : {std::pair{"A00011", "教"}, std::pair{"A0003", "工"}})
            each([&](int row, int p) {
                if (!category(p, cat)) return;
                Line& l = add(QString::fromUtf8(code), p, money(row, u"月支薪額"));
                l.a[7] = b1.trimmed(p, u"月支");
                l.a[26] = header.budget;
            });
        each([&](int row, int p) {
            if (!category(p, "軍")) return;
            Line& l = add(QStringLiteral("A0016"), p, money(row, u"月支薪額"));
            l.a[5] = QStringLiteral("MIR");
            // The rank is read from the beginning of 專業: a text starting with 少校 gives a06 "50". A
            // rank not listed leaves a06 empty but keeps the line.
            static const std::pair<const char*, const char*> ranks[] = {
                {"上校", "30"}, {"中校", "40"}, {"少校", "50"}, {"上尉", "60"}, {"中尉", "70"}, {"少尉", "80"}};
            const QString pro = b1.trimmed(p, u"專業");
            for (auto [rank, rankCode] : ranks)
                if (pro.startsWith(QString::fromUtf8(rank))) {
                    l.a[6] = QString::fromUtf8(rankCode);
                    break;
                }
        });
        // Unlike A0001 above, a key outside 1 to 14 gives no line here. The amount is not tested,
        // so an allowance of 0 still makes one.
        each([&](int row, int p) {
            const QString pro = b1.trimmed(p, u"專業");
            if (category(p, "公") && oneToFourteen(pro)) add(QStringLiteral("B1001"), p, money(row, u"專業加給")).a[5] = pro;
        });
        // This pass tests 區專, not the 區月 that the other passes go by.
        each([&](int row, int p) {
            if (b1.trimmed(p, u"區專").startsWith(u"工")) add(QStringLiteral("B10011"), p, money(row, u"專業加給"));
        });
        each([&](int row, int p) {
            if (category(p, "教")) add(QStringLiteral("B2004"), p, money(row, u"專業加給"));
        });
        // The grade comes from 主管 and not 專業, so a person's a05 may differ between B1001 and
        // C1001.
        each([&](int row, int p) {
            const QString chief = b1.trimmed(p, u"主管");
            if (category(p, "公") && oneToFourteen(chief))
                add(QStringLiteral("C1001"), p, money(row, u"主管加給")).a[5] = chief;
        });
        // The amount serves as the lookup key into a2, so it must be above 0. When no post carries
        // it, or a2 is null, the person gets no C1009 line.
        each([&](int row, int p) {
            const int64_t amount = money(row, u"主管加給");
            if (!category(p, "教") || amount <= 0 || !s.a2) return;
            // One line per person: the first civil-service post whose supervisory amount is the
            // person's, in stored order.
            for (int r : s.a2->visibleRows())
                if (s.a2->trimmed(r, u"區分").startsWith(u"公") && s.a2->number(r, u"主管").roundedInt() == amount) {
                    add(QStringLiteral("C1009"), p, amount).a[5] = s.a2->trimmed(r, u"職務");
                    break;
                }
        });
    }

    void regional() {
        static const char* const codes[] = {"D1001", "D1002", "D1003"};
        // Only the exact texts "1", "2" and "3" select a code; anything else, a digit with blanks
        // around it included, makes no regional lines.
        const int kind = header.regional == u"1" ? 1 : header.regional == u"2" ? 2 : header.regional == u"3" ? 3 : 0;
        if (kind == 0) return;
        for (int row : rowsOfMonth(s.b4, key)) {
            const int p = staffOf(*s.b4, row);
            const int64_t amount = s.b4->number(row, u"地域加給").roundedInt();
            if (p < 0 || amount <= 0) continue;
            Line& l = add(QString::fromUtf8(codes[kind - 1]), p, amount);
            // "1" gives D1001 with a15 "1", while "2" gives D1002 with a15 empty.
            if (kind == 1) l.a[15] = header.regional;
        }
    }

    void education() {
        static const char* const counts[] = {"a1", "a2", "a3", "b1", "b2", "b3", "c1", "c2",
                                             "d1", "d2", "e1", "e2", "e3", "e4", "f1", "g1"};
        for (int row : rowsOfMonth(s.c7, key)) {
            const int p = staffOf(*s.c7, row);
            if (p < 0) continue;
            Decimal children;
            // A count field that c7 lacks adds nothing to the sum.
            for (const char* c : counts)
                if (s.c7->hasField(QString::fromUtf8(c))) children += s.c7->number(row, QString::fromUtf8(c));
            Line& l = add(QStringLiteral("E0001"), p, s.c7->number(row, u"金額").roundedInt());
            // Multiplying by 10 before rounding keeps one decimal of the count: 2 becomes "0020"
            // and 1.5 becomes "0015".
            l.a[14] = QStringLiteral("%1").arg(roundDollars(children * Decimal(10)), 4, 10, QChar(u'0'));
        }
    }

    // The item name must match in full. Rows of persons missing from b1 are still returned, so
    // callers check staffOf() themselves.
    QList<int> payable(const char* item) const {
        QList<int> out;
        for (int row : rowsOfMonth(s.b3, key))
            if (s.b3->number(row, u"發扣") == Decimal(1) && s.b3->trimmed(row, u"項") == QString::fromUtf8(item))
                out.append(row);
        return out;
    }

    // Makes a line per row, not per person: two rows of the same item for one person give two
    // lines.
    void nonFixed(const char* item, const char* code, bool mark) {
        for (int row : payable(item)) {
            const int p = staffOf(*s.b3, row);
            if (p < 0) continue;
            Line& l = add(QString::fromUtf8(code), p, s.b3->number(row, u"金額").roundedInt());
            if (mark) l.a[17] = QStringLiteral("01");
        }
    }

    // Makes a single line for the item's total, even when no row matches and the total is 0. No
    // staff row stands behind it, so it cannot go through add() and tests the range of the sum
    // itself.
    void agency(const char* item, const char* code) {
        int64_t sum = 0;
        for (int row : payable(item))
            if (staffOf(*s.b3, row) >= 0) sum += s.b3->number(row, u"金額").roundedInt();
        Line l;
        l.a[3] = QString::fromUtf8(code);
        l.a[12] = QString::number(sum);
        l.who = QStringLiteral("報送機關");
        // The agency code takes the place of an ID, so the overtime and duty totals share one
        // identity and make() counts them as one person.
        splitId(header.agency, l);
        if (sum < 0 || sum > 99999999)
            throw Error(QStringLiteral("%1 的合計 %2 無法寫入上傳檔（八位數，不可為負），未製作上傳資料").arg(l.a[3]).arg(sum));
        lines.append(l);
    }

    void untakenLeave() {
        for (int row : rowsOfMonth(s.c5, key)) {
            const int p = staffOf(*s.c5, row);
            // The product is rounded once, after multiplying: 1000.4 for 3 days is 3001.2 and
            // gives 3001, where rounding the unit first would give 3000.
            if (p >= 0) add(QStringLiteral("F0055-0"), p, roundDollars(s.c5->number(row, u"單") * s.c5->number(row, u"天")));
        }
    }

    // Any month of a year selects the same rows: "11301" and "11312" both look for 年 "113".
    void yearEnd() {
        if (!s.c4) return;
        for (int row : s.c4->visibleRows()) {
            if (s.c4->trimmed(row, u"年") != year) continue;
            const int p = staffOf(*s.c4, row);
            if (p >= 0) add(QStringLiteral("G1001-0"), p, s.c4->number(row, u"金額").roundedInt());
        }
    }

    void assessment() {
        for (int row : rowsOfMonth(s.c6, key)) {
            const int p = staffOf(*s.c6, row);
            if (p >= 0) add(QStringLiteral("G1002-0"), p, s.c6->number(row, u"獎金").roundedInt());
        }
    }
};

// Cutting from the right serves keys of either length: "11312" gives "113" and "9912" gives "99".
QString yearOf(const QString& monthKey) {
    const QString k = monthKey.trimmed();
    return k.left(k.size() - 2);
}

// The text becomes part of a path, so separators, "..", control characters and the characters
// Windows reserves in names are refused.
bool isFileNameText(const QString& s) {
    if (s.isEmpty() || s.contains(QStringLiteral(".."))) return false;
    for (QChar c : s)
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c)) return false;
    return true;
}

// Cuts before it pads, so a cut that comes out short of the width is filled again. Empty input
// becomes a line of blanks.
QByteArray fixedLine(QByteArray bytes) {
    bytes = big5::cutBytes(bytes, kLineWidth);
    if (bytes.size() < kLineWidth) bytes.append(QByteArray(kLineWidth - bytes.size(), ' '));
    return bytes;
}

// Takes the stored bytes untrimmed, because column positions in the file depend on each field's
// full width. A field the table lacks adds nothing, and those after it move left.
QByteArray fieldsOf(const Table& t, int row, int count, int digits) {
    QByteArray out;
    for (int i = 1; i <= count; ++i) {
        const int f = t.fieldIndex(QStringLiteral("a%1").arg(i, digits, 10, QChar(u'0')));
        if (f >= 0) out += t.rawBytes(row, f);
    }
    return out;
}

} // namespace

// make() walks this list rather than the ticked set, because a QSet has no defined order.
QList<Item> items() {
    return {Item::Salary,   Item::Regional,     Item::Education, Item::Marriage, Item::Birth,   Item::Funeral,
            Item::Overtime, Item::Duty,         Item::UntakenLeave, Item::Vacation, Item::YearEnd, Item::Assessment};
}

QString caption(Item item) {
    switch (item) {
    case Item::Salary: return QStringLiteral("薪資");
    case Item::Regional: return QStringLiteral("地域加給");
    case Item::Education: return QStringLiteral("子女教育補助");
    case Item::Marriage: return QStringLiteral("結婚補助(非固定)");
    case Item::Birth: return QStringLiteral("生育補助(非固定)");
    case Item::Funeral: return QStringLiteral("喪葬補助(非固定)");
    case Item::Overtime: return QStringLiteral("加班費(非固定)");
    case Item::Duty: return QStringLiteral("值班費(非固定)");
    case Item::UntakenLeave: return QStringLiteral("不休假加班費");
    case Item::Vacation: return QStringLiteral("休假補助(非固定)");
    case Item::YearEnd: return QStringLiteral("年終工作獎金");
    case Item::Assessment: return QStringLiteral("考績獎金");
    }
    return {};
}

Offered offered(const Sources& s, const QString& monthKey, const QString& year) {
    Offered o;
    const QString key = monthKey.trimmed();
    const QList<int> pay = rowsOfMonth(s.b4, key);
    if (!pay.isEmpty()) o.ticked.insert(Item::Salary);
    // One positive amount is enough to tick the box; regional() likewise makes lines only for
    // amounts above 0.
    for (int row : pay)
        if (s.b4->number(row, u"地域加給") > Decimal()) {
            o.ticked.insert(Item::Regional);
            break;
        }
    if (!rowsOfMonth(s.c7, key).isEmpty()) o.ticked.insert(Item::Education);
    if (!rowsOfMonth(s.c5, key).isEmpty()) o.ticked.insert(Item::UntakenLeave);
    if (!rowsOfMonth(s.c6, key).isEmpty()) o.ticked.insert(Item::Assessment);
    // Compared with the caller's `year`, whereas make() cuts its year from the month key.
    if (s.c4)
        for (int row : s.c4->visibleRows())
            if (s.c4->trimmed(row, u"年") == year.trimmed()) o.yearEnd = true;
    const std::pair<Item, const char*> named[] = {{Item::Marriage, "結婚補助"}, {Item::Birth, "生育補助"},
                                                  {Item::Funeral, "喪葬補助"},  {Item::Vacation, "休假補助"},
                                                  {Item::Overtime, "加班費"},   {Item::Duty, "值班費"}};
    for (int row : rowsOfMonth(s.b3, key)) {
        if (!(s.b3->number(row, u"發扣") == Decimal(1))) continue;
        const QString item = s.b3->trimmed(row, u"項");
        // Names are compared by their beginning, so 加班費 with a suffix ticks Overtime while 不休假加班費
        // does not.
        for (auto [box, name] : named)
            if (item.startsWith(QString::fromUtf8(name))) o.ticked.insert(box);
    }
    return o;
}

QString fiveDigitMonth(const QString& monthKey) { return monthKey.trimmed().rightJustified(5, u'0'); }

// "ABCDEFGHIJ" gives a11 "A", a31 "BCDE" and a04 "FGHIJ". A shorter text leaves the later parts
// short or empty, and characters past the tenth are dropped.
void splitId(const QString& id, Line& line) {
    const QString t = id.trimmed();
    line.a[11] = t.left(1);
    line.a[31] = t.mid(1, 4);
    line.a[4] = t.mid(5, 5);
}

Making make(const Sources& s, const HeaderInput& header, const QString& monthKey, const QSet<Item>& ticked,
            const QDateTime& now) {
    // The initializers follow the order of Maker's members, so a member inserted among them shifts
    // the values.
    Maker m{s, header, monthKey.trimmed(), yearOf(monthKey), staffRows(s.b1), {}};
    for (Item item : items()) {
        if (!ticked.contains(item)) continue;
        switch (item) {
        case Item::Salary: m.salary(); break;
        case Item::Regional: m.regional(); break;
        case Item::Education: m.education(); break;
        case Item::Marriage: m.nonFixed("結婚補助", "E0002", false); break;
        case Item::Birth: m.nonFixed("生育補助", "E0003", false); break;
        case Item::Funeral: m.nonFixed("喪葬補助", "E0004", true); break;
        case Item::Overtime: m.agency("加班費", "F0001-1"); break;
        case Item::Duty: m.agency("值班費", "F0002-1"); break;
        case Item::UntakenLeave: m.untakenLeave(); break;
        case Item::Vacation: m.nonFixed("休假補助", "F0056-0", true); break;
        case Item::YearEnd: m.yearEnd(); break;
        case Item::Assessment: m.assessment(); break;
        }
    }
    Making out;
    out.month = fiveDigitMonth(monthKey);
    QSet<QString> persons;
    // These fields apply to every line, agency totals included. The loop alters m.lines, so it
    // must run before the copy into `out`. An amount of 1250 becomes "00001250".
    for (Line& l : m.lines) {
        l.a[1] = header.agency;
        l.a[2] = out.month;
        l.a[10] = QStringLiteral("+");
        l.a[12] = l.a[12].rightJustified(8, u'0');
        // The separator keeps two short IDs from running together into one key. Persons are told
        // apart by ID and not by staff number, so all lines with a blank ID count as one person.
        persons.insert(l.a[4] + u'\x1f' + l.a[11] + u'\x1f' + l.a[31]);
    }
    out.lines = m.lines;
    out.count = QStringLiteral("%1").arg(out.lines.size(), 6, 10, QChar(u'0'));
    out.persons = QStringLiteral("%1").arg(persons.size(), 6, 10, QChar(u'0'));
    const QDate d = now.date();
    // ROC year 99, month 3, day 5 at 09:07:03 gives "0990305090703", the thirteen characters
    // fileName() checks for.
    out.stamp = QStringLiteral("%1%2%3").arg(roc::rocYear(d.year()), 3, 10, QChar(u'0')).arg(d.month(), 2, 10, QChar(u'0'))
                    .arg(d.day(), 2, 10, QChar(u'0')) +
                now.time().toString(QStringLiteral("HHmmss"));
    return out;
}

int headerRow(Table& header) {
    const QList<int> rows = header.visibleRows();
    return rows.isEmpty() ? header.append() : rows.first();
}

// With a13 empty, fileName() refuses, so no file can be written until store() has run again.
void clearComputed(Table& header) {
    const int row = headerRow(header);
    header.setValues(row, {{QStringLiteral("a08"), Value(QString())}, {QStringLiteral("a09"), Value(QString())},
                           {QStringLiteral("a11"), Value(QString())}, {QStringLiteral("a13"), Value(QString())}});
}

void store(Table& lines, Table& header, const Making& making) {
    lines.zap();
    // The lines go in as one batch, then the header's counts: a full disk or a kill leaves
    // either every line or none (and no lines make no file), never part of a making.
    Table::Batch batch(lines);
    for (const Line& l : making.lines) {
        QList<std::pair<QString, Value>> values;
        for (int i = 1; i <= 34; ++i)
            if (!l.a[i].isEmpty()) values.append({QStringLiteral("a%1").arg(i, 2, 10, QChar(u'0')), Value(l.a[i])});
        batch.append(values);
    }
    batch.commit();
    // The header's a11 is the month, while a line's a11 is the first character of the ID.
    header.setValues(headerRow(header), {{QStringLiteral("a08"), Value(making.persons)},
                                         {QStringLiteral("a09"), Value(making.count)},
                                         {QStringLiteral("a11"), Value(making.month)},
                                         {QStringLiteral("a13"), Value(making.stamp)}});
}

QList<QByteArray> fileLines(const Table& header, const Table& lines) {
    QList<QByteArray> out;
    const QList<int> h = header.visibleRows();
    // The header goes first and takes no part in the sort. Without a header row this is a line of
    // blanks.
    out.append(fixedLine(h.isEmpty() ? QByteArray() : fieldsOf(header, h.first(), 14, 2)));
    QList<int> rows = lines.visibleRows();
    // Keys are the stored bytes, so the order is that of the Big5 codes and not of decoded text. A
    // missing field compares as empty.
    auto keyOf = [&](int row) {
        QList<QByteArray> k;
        for (const char* f : {"a11", "a31", "a04", "a01"}) {
            const int i = lines.fieldIndex(QString::fromUtf8(f));
            k.append(i < 0 ? QByteArray() : lines.rawBytes(row, i));
        }
        return k;
    };
    // make() gives every line the same a01, so one person's lines tie and keep their stored order.
    std::stable_sort(rows.begin(), rows.end(), [&](int x, int y) { return keyOf(x) < keyOf(y); });
    for (int row : rows) out.append(fixedLine(fieldsOf(lines, row, 34, 2)));
    return out;
}

// Without a header row the agency code is empty, so the first refusal applies. Of the stamp only
// the length is checked.
QString fileName(const Table& header) {
    const QList<int> rows = header.visibleRows();
    const QString agency = rows.isEmpty() ? QString() : header.trimmed(rows.first(), u"a01");
    const QString stamp = rows.isEmpty() ? QString() : header.trimmed(rows.first(), u"a13");
    if (!isFileNameText(agency))
        throw Error(QStringLiteral("「報送機關代號」「%1」不能做為檔名，請輸入機關代號").arg(agency));
    if (stamp.size() != 13) throw Error(QStringLiteral("尚未製作上傳資料，請先執行「1. 製作上傳資料」"));
    return agency + u'.' + stamp;
}

QString writeFile(const Table& header, const Table& lines, const QString& folder) {
    // Naming the file comes first, so a refusal leaves the scratch table and the folder untouched.
    const QString path = QDir(folder).filePath(fileName(header));
    const QList<QByteArray> content = fileLines(header, lines);
    dbf::RowSet scratch({dbf::FieldDef::text(QStringLiteral("a"), kLineWidth)});
    // The scratch table takes decoded text, while the file below gets the original bytes without a
    // second conversion.
    for (const QByteArray& l : content) scratch.append({Value(big5::decode(l))});
    scratch.writeTo(root::table(QStringLiteral("sql/上傳")));
    if (!QDir().mkpath(folder)) throw Error(QStringLiteral("無法寫入資料夾 %1").arg(folder));
    textfile::Writer w(path);
    for (const QByteArray& l : content) w.raw(l).endLine();
    w.commit();
    return path;
}

} // namespace lorq::bank::upload
