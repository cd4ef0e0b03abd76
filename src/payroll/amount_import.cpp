#include "payroll/amount_import.h"
#include "platform/core/big5.h"
#include "platform/core/root.h"
#include "platform/core/textfile.h"
#include "platform/dbf/table.h"
#include "platform/services/launcher.h"
#include "platform/services/prompt.h"

namespace lorq::payroll {

using dbf::FieldDef;
using dbf::Value;

namespace {

const QString kImportTitle = QStringLiteral("薪資管理系統");

// The counts of the messages take four places; a larger count shows as asterisks.
QString count4(int n) {
    const QString s = QString::number(n);
    return s.size() > 4 ? QStringLiteral("****") : s;
}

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
        int i = 0;
        line.name = column(fields, i++, kImportNameWidth);
        line.amount = column(fields, i++, kImportAmountWidth);
        if (layout.taxColumn) line.tax = column(fields, i++, kImportTaxWidth);
        if (layout.matchById) line.id = column(fields, i++, kImportIdWidth);
        lines.append(line);
    }

    // The work table of the lines read, rebuilt by each import.
    QList<FieldDef> defs{FieldDef::text(QStringLiteral("a"), kImportNameWidth),
                         FieldDef::text(QStringLiteral("b"), kImportAmountWidth)};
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
    return lines;
}

Decimal leadingNumber(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    QString number;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) number.append(text[i++]);
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9') {
            number.append(c);
            digits = true;
        } else if (c == u'.' && !point) {
            number.append(c);
            point = true;
        } else {
            break;
        }
    }
    if (!digits) return Decimal();
    if (number.endsWith(u'.')) number.chop(1);
    return Decimal::parse(number).value_or(Decimal());
}

QList<StaffMatchKey> staffMatchKeys(const dbf::Table& b1) {
    QList<StaffMatchKey> keys;
    for (int r : b1.visibleRows()) {
        if (b1.isDeleted(r)) continue;
        keys.append({b1.trimmed(r, u"no"), b1.trimmed(r, u"姓名"), b1.trimmed(r, u"身分證")});
    }
    return keys;
}

AmountImportResult importAmounts(const QString& path, const AmountFileLayout& layout,
                                 const QList<StaffMatchKey>& staff, const std::function<void()>& replace,
                                 const ApplyAmount& apply) {
    const QList<AmountLine> lines = readAmountFile(path, layout);

    // Each line against every staff record: namesakes each receive the line.
    struct Pair {
        int line;
        QString no;
    };
    QList<Pair> pairs;
    QList<bool> matched(lines.size(), false);
    for (int i = 0; i < lines.size(); ++i) {
        const QString key = text::trim(layout.matchById ? lines[i].id : lines[i].name);
        if (key.isEmpty()) continue;
        for (const StaffMatchKey& s : staff) {
            if ((layout.matchById ? s.id : s.name) != key) continue;
            pairs.append({i, s.no});
            matched[i] = true;
        }
    }

    if (replace) replace();

    AmountImportResult result;
    for (const Pair& p : pairs) {
        const int64_t amount = roundDollars(leadingNumber(lines[p.line].amount));
        if (amount == 0) continue;
        ++result.lines;
        if (apply(p.no, lines[p.line], amount)) ++result.persons;
    }
    for (int i = 0; i < lines.size(); ++i)
        if (!matched[i]) result.unread.append(lines[i]);

    prompt::message(QStringLiteral("共計讀入 %1 筆  /  %2 人  資料").arg(count4(result.lines), count4(result.persons)),
                    kImportTitle, prompt::Icon::Information);
    if (!result.unread.isEmpty()) {
        prompt::message(QStringLiteral("共計未讀入 %1 筆  /  %2 人  資料，將秀於文字檔畫面")
                            .arg(count4(int(result.unread.size())), count4(result.persons)),
                        kImportTitle, prompt::Icon::Information);
        result.unreadFile = root::file(QStringLiteral("未讀.txt"));
        textfile::Writer out(result.unreadFile);
        for (const AmountLine& l : result.unread) {
            out.text(l.name, kImportNameWidth).text(l.amount, kImportAmountWidth);
            if (layout.taxColumn) out.text(l.tax, kImportTaxWidth);
            if (layout.matchById) out.text(l.id, kImportIdWidth);
            out.endLine();
        }
        out.commit();
        launcher::openWith(QStringLiteral("notepad.exe"), result.unreadFile);
    }
    return result;
}

} // namespace lorq::payroll
