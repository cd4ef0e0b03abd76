/*
 * Turns a CSV of amounts into changes of staff rows in two stages. The first reads the lines,
 * parses their figures, pairs them with staff records and sums them per person; it may throw, and
 * up to then only the work table has been rewritten. The second calls `replace`, then `apply` for
 * each pair, and writes the unread lines to a text file. The lines, their parsed amounts and their
 * unread flags are parallel lists joined by index, so none may be filtered or reordered on its
 * own.
 */
#include "payroll/amount_import.h"
#include "payroll/records.h"
#include "platform/core/big5.h"
#include "platform/core/root.h"
#include "platform/core/textfile.h"
#include "platform/dbf/table.h"
#include "platform/core/error.h"
#include <QHash>

namespace lorq::payroll {

using dbf::FieldDef;
using dbf::Value;

namespace {

QString count(int n, CountForm form) {
    const QString s = QString::number(n);
    // 9999 still prints as digits; 10000 has five and becomes asterisks.
    return form == CountForm::FourAtMost && s.size() > 4 ? QStringLiteral("****") : s;
}

// Matching and number parsing both work on the text after this cut.
QString column(const QStringList& fields, int index, int width) {
    return index < fields.size() ? big5::cut(fields[index], width) : QString();
}

} // namespace

QList<AmountLine> readAmountFile(const QString& path, const AmountFileLayout& layout) {
    textfile::CsvReader reader(path);
    QList<AmountLine> lines;
    QStringList fields;
    while (reader.next(fields)) {
        AmountLine line;
        // The index advances only for columns the layout has: the ID is the third column without a
        // tax column and the fourth with one.
        int i = 0;
        line.name = column(fields, i++, kImportNameWidth);
        line.amount = column(fields, i++, kImportAmountWidth);
        if (layout.taxColumn) line.tax = column(fields, i++, kImportTaxWidth);
        if (layout.matchById) line.id = column(fields, i++, kImportIdWidth);
        lines.append(line);
    }

    // Stored as read, before any figure is parsed, so the table also shows the lines of an import
    // that is refused later.
    writeAmountWorkTable(lines, layout);
    return lines;
}

void writeAmountWorkTable(const QList<AmountLine>& lines, const AmountFileLayout& layout) {
    QList<FieldDef> defs{FieldDef::text(QStringLiteral("a"), kImportNameWidth),
                         FieldDef::text(QStringLiteral("b"), kImportAmountWidth)};
    // Letters are handed out in turn, so without a tax column the ID takes c. The rows below must
    // append their values in this same order.
    char next = 'c';
    if (layout.taxColumn) defs.append(FieldDef::text(QString(QLatin1Char(next++)), kImportTaxWidth));
    if (layout.matchById) defs.append(FieldDef::text(QString(QLatin1Char(next++)), kImportIdWidth));
    QList<QList<Value>> rows;
    for (const AmountLine& l : lines) {
        QList<Value> row{Value(l.name), Value(l.amount)};
        if (layout.taxColumn) row.append(Value(l.tax));
        if (layout.matchById) row.append(Value(l.id));
        rows.append(row);
    }
    dbf::writeTable(root::table(QStringLiteral("sql/讀")), defs, rows);
}

// One pass checks the separators while copying sign and digits to `number`. In "12,000" the comma
// comes after two digits and sets `group` to 0, three zeros bring it to 3, and 12000 is parsed.
std::optional<Decimal> readAmount(QStringView text) {
    QStringView t = text;
    while (!t.isEmpty() && (t.front() == u' ' || t.front() == u'\t')) t = t.mid(1);
    while (!t.isEmpty() && (t.back() == u' ' || t.back() == u'\t')) t.chop(1);
    // Zero and nullopt part ways in the import: a matched line of zero is dropped quietly, an
    // unreadable one is reported as unread.
    if (t.isEmpty()) return Decimal();
    QString number;
    qsizetype i = 0;
    if (t[0] == u'-' || t[0] == u'+') number.append(t[i++]);
    // The whole part: plain digits, or groups of three after one to three digits.
    int digits = 0, group = -1; // group: digits since the last separator, -1 before any
    for (; i < t.size() && t[i] != u'.'; ++i) {
        const QChar c = t[i];
        if (c >= u'0' && c <= u'9') {
            number.append(c);
            ++digits;
            // Refuses "1,2345" at its fourth digit after the comma.
            if (group >= 0 && ++group > 3) return std::nullopt;
        } else if (c == u',') {
            // The first comma needs one to three digits before it, a later one exactly three since
            // the last: "1234,567" and "1,23,456" both fail.
            if (digits == 0 || (group >= 0 ? group != 3 : digits > 3)) return std::nullopt;
            group = 0;
        } else {
            return std::nullopt;
        }
    }
    // Catches what the loop cannot see until the end: a lone sign, ".5" without a whole part, and
    // a short last group as in "12,00".
    if (digits == 0 || (group >= 0 && group != 3)) return std::nullopt;
    if (i < t.size()) { // the decimal part
        number.append(u'.');
        ++i;
        // "12." is accepted as 12, so the point just added is taken off again.
        if (i == t.size()) number.chop(1);
        for (; i < t.size(); ++i) {
            if (t[i] < u'0' || t[i] > u'9') return std::nullopt;
            number.append(t[i]);
        }
    }
    // No field of ours holds more than fifteen digits; beyond that nothing is an amount.
    if (digits > 15) return std::nullopt;
    return Decimal::parse(number);
}

// The minus sign takes a place too: at width 7, 9999999 and -999999 fit but -1000000 does not.
bool fitsWidth(int64_t amount, int width) {
    const QString s = QString::number(amount);
    return s.size() <= width;
}

QString importReadMessage(const AmountImportResult& r, CountForm form) {
    return QStringLiteral("共計讀入 %1 筆  /  %2 人  資料").arg(count(r.lines, form), count(r.persons, form));
}

QString importUnreadMessage(const AmountImportResult& r, CountForm form) {
    return QStringLiteral("共計未讀入 %1 筆  /  %2 人  資料，將秀於文字檔畫面")
        .arg(count(int(r.unread.size()), form), count(r.persons, form));
}

QList<StaffMatchKey> staffMatchKeys(const dbf::Table& b1) {
    QList<StaffMatchKey> keys;
    for (int r : liveRows(b1)) {
        keys.append({b1.trimmed(r, u"no"), b1.trimmed(r, u"姓名"), b1.trimmed(r, u"身分證")});
    }
    return keys;
}

AmountImportResult importAmounts(const QString& path, const AmountFileLayout& layout,
                                 const QList<StaffMatchKey>& staff, const std::function<void()>& replace,
                                 const ApplyAmount& apply, const AmountImportRules& rules) {
    const QList<AmountLine> lines = readAmountFile(path, layout);

    // Each line's amount (and tax, when taken): a line whose figures do not read, or whose
    // amount does not fit the field, is never written under a wrong amount; it is unread.
    QList<std::optional<int64_t>> amounts;
    for (const AmountLine& l : lines) {
        std::optional<int64_t> amount;
        if (const std::optional<Decimal> d = readAmount(l.amount)) {
            // The width is tested after rounding, since 9999999.5 becomes the eight-digit
            // 10000000.
            const int64_t whole = roundDollars(*d);
            if (fitsWidth(whole, rules.amountWidth)) amount = whole;
        }
        if (rules.taxRead && amount && *amount != 0) {
            const std::optional<Decimal> tax = readAmount(l.tax);
            if (!tax) amount.reset();
        }
        // Appended even when empty, to keep the index equal to the line's.
        amounts.append(amount);
    }

    // Each line against every staff record: namesakes each receive the line.
    struct Pair {
        int line;
        QString no;
    };
    QList<Pair> pairs;
    // Starts as true so that a line skipped below for its blank key is still reported.
    QList<bool> unread(lines.size(), true);
    for (int i = 0; i < lines.size(); ++i) {
        const QString key = text::trim(layout.matchById ? lines[i].id : lines[i].name);
        // Without this a blank key would match every staff record whose own key is blank.
        if (key.isEmpty()) continue;
        bool matched = false;
        for (const StaffMatchKey& s : staff) {
            if ((layout.matchById ? s.id : s.name) != key) continue;
            matched = true;
            if (amounts[i] && *amounts[i] != 0) pairs.append({i, s.no});
        }
        // A matched line of amount 0 is neither read nor unread.
        unread[i] = !matched || !amounts[i];
    }

    // Every person's row as the import would leave it, checked before anything is deleted.
    QStringList order;
    // A QHash has no dependable order, so `order` keeps the persons by first appearance and a
    // refusal names the first one in the file that fails.
    QHash<QString, std::pair<int64_t, int>> sums; // staff number: sum, last line
    for (const Pair& p : pairs) {
        auto it = sums.find(p.no);
        if (it == sums.end()) {
            order.append(p.no);
            it = sums.insert(p.no, {0, p.line});
        }
        // Lines that fit singly can overflow together: two of 6000000 make 12000000, too wide for
        // 7 places.
        it->first += *amounts[p.line];
        it->second = p.line;
    }
    for (const QString& no : order) {
        const auto [sum, last] = sums.value(no);
        const QString name = text::trim(lines[last].name);
        if (!fitsWidth(sum, rules.amountWidth))
            throw Error(QStringLiteral("「%1」（%2）的金額合計 %3 超過金額欄位的 %4 位，檔案未讀入，資料未變更")
                            .arg(name, no)
                            .arg(sum)
                            .arg(rules.amountWidth));
        if (rules.check) {
            const QString refusal = rules.check(no, lines[last], sum);
            if (!refusal.isEmpty())
                throw Error(QStringLiteral("「%1」（%2）：%3，檔案未讀入，資料未變更").arg(name, no, refusal));
        }
    }

    // Nothing above has touched the staff rows; no refusal of a person's sum may be moved below
    // this call. An empty function skips the deletion.
    if (replace) replace();

    AmountImportResult result;
    for (const Pair& p : pairs) {
        ++result.lines;
        // `apply` gets each line's own amount, not the sum. Two lines of one person count as two
        // lines, but as one person at most if only the first call appends a row.
        if (apply(p.no, lines[p.line], *amounts[p.line])) ++result.persons;
    }
    for (int i = 0; i < lines.size(); ++i)
        if (unread[i]) result.unread.append(lines[i]);

    // With no unread lines the path stays empty and a file from an earlier import is left as it
    // was.
    if (!result.unread.isEmpty()) {
        result.unreadFile = root::file(QStringLiteral("未讀.txt"));
        textfile::Writer out(result.unreadFile);
        for (const AmountLine& l : result.unread) {
            out.text(l.name, kImportNameWidth).text(l.amount, kImportAmountWidth);
            if (layout.taxColumn) out.text(l.tax, kImportTaxWidth);
            if (layout.matchById) out.text(l.id, kImportIdWidth);
            out.endLine();
        }
        out.commit();
    }
    return result;
}

} // namespace lorq::payroll
