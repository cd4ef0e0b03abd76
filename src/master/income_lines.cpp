/*
 * Turns the payments of a range of years into income lines and writes them to three tables.
 * exportLines gathers the lines in one list, sums them per year and person, appends the totals and
 * numbers the fixed-pay lines. That list becomes tax/明細 and the sums become sql/明; joined with the
 * staff records, the lines are sorted and written as ff. Each stage builds on what the earlier
 * ones left in the list, so their order matters. Separately, storedFolder and storeFolder keep the
 * export folder in a small table.
 */
#include "master/income_lines.h"
#include "data/schema.h"
#include "master/maintenance.h"
#include "platform/core/error.h"
#include "platform/core/password.h"
#include "platform/core/root.h"
#include "platform/dbf/query.h"
#include "platform/dbf/table.h"
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <algorithm>

namespace lorq::master::income_lines {

using dbf::FieldDef;
using dbf::Value;

namespace {

QString trim(const QString& s) { return password::trimBlanks(s); }

// A path never fits the 30 characters of earlier layouts safely: a cut folder would send
// the table somewhere else, so the field holds the longest text a field can.
constexpr int kFolderWidth = 254;
// A person's yearly totals of every payment, with room to spare.
constexpr int kLineAmountWidth = 12;

QString folderTable() { return root::table(QStringLiteral("sql/網")); }

// Returns the table with row 0 and a field of full width in place, whichever state it was found
// in, because storedFolder and storeFolder address row 0 without looking.
dbf::Table openFolderTable() {
    const QString path = folderTable();
    if (!dbf::Table::exists(path)) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        dbf::Table t = dbf::Table::create(path, {FieldDef::text(QStringLiteral("網"), kFolderWidth)});
        t.append();
        return t;
    }
    dbf::Table t = dbf::Table::open(path, dbf::OpenMode::Exclusive);
    const int at = t.fieldIndex(u"網");
    if (at < 0)
        t.addFields({{FieldDef::text(QStringLiteral("網"), kFolderWidth), Value(), QString()}});
    else if (t.field(at).width < kFolderWidth)
        t.alterField(u"網", FieldDef::text(QStringLiteral("網"), kFolderWidth));
    if (t.rowCount() == 0) t.append();
    return t;
}

// Year and month of a month key: the trimmed key without its last two characters, and those two.
QString yearOf(const QString& key) {
    // The key 11303 gives 113; a key of one or two characters has no year part, and the empty
    // result keeps it out of a range.
    const QString k = trim(key);
    return k.size() > 2 ? k.left(k.size() - 2) : QString();
}
QString monthOf(const QString& key) { return trim(key).right(2); }

// Compares years as numbers, both ends included: as text, 99 would sort after 113. With an end
// below the start no year fits.
struct Range {
    qint64 start = 0, end = 0;
    bool holds(const QString& year) const {
        if (year.isEmpty()) return false; // standing rows carry no year
        const qint64 v = maintenance::leadingValue(year);
        return v >= start && v <= end;
    }
};

// A ledger that was never created counts as one without rows, so the loops over it do not run.
dbf::RowSet loadIfThere(const QString& name) {
    const QString path = root::table(data::schema(name).path);
    if (!dbf::Table::exists(path)) return dbf::RowSet(data::schema(name).fields);
    return dbf::RowSet::load(path);
}

// The column layout of 明細, which ff repeats behind its rr column. A row is a plain list of values
// whose positions follow m_fields, and m_index finds a position by name. The columns no and 稅 are
// not added here but must come with the fixed-pay fields, since later steps set them by name.
class Lines {
public:
    explicit Lines(const QList<FieldDef>& fixedPayFields) {
        m_fields << FieldDef::text(QStringLiteral("inx"), 3) << FieldDef::text(QStringLiteral("項"), 16);
        m_fields << fixedPayFields;
        for (const char* n : {"應發", "應扣", "實發", "得"})
            m_fields << FieldDef::number(QString::fromUtf8(n), kLineAmountWidth);
        m_fields << FieldDef::text(QStringLiteral("格式"), 2) << FieldDef::text(QStringLiteral("rec"), 6);
        for (int i = 0; i < m_fields.size(); ++i) m_index.insert(m_fields[i].name, i);
    }
    const QList<FieldDef>& fields() const { return m_fields; }
    QList<Value> blank() const { return QList<Value>(m_fields.size()); }
    // The field must be one of the layout: QHash::value answers 0 for an unknown name, which is
    // the position of inx.
    void set(QList<Value>& row, const QString& field, const Value& v) const { row[m_index.value(field)] = v; }
    Value get(const QList<Value>& row, const QString& field) const { return row[m_index.value(field)]; }

private:
    QList<FieldDef> m_fields;
    QHash<QString, int> m_index;
};

// One decimal is given up from ten on, so that 1.250 and 12.50 both fit the five characters of the
// 健保口 column in ff.
QString healthHeads(const Decimal& heads) {
    return heads.abs() >= Decimal(10) ? heads.toString(2) : heads.toString(3);
}

} // namespace

QString storedFolder() {
    dbf::Table t = openFolderTable();
    return trim(t.text(0, u"網"));
}

void storeFolder(const QString& folder) {
    dbf::Table t = openFolderTable();
    t.setText(0, u"網", folder);
}

QStringList fixedPayYears(const dbf::Table& fixedPay) {
    // Keyed by number, the map drops repeated years and orders 99 before 113; walking it backwards
    // then puts the latest first.
    QMap<qint64, QString> years;
    for (int row : fixedPay.visibleRows()) {
        const QString y = yearOf(fixedPay.text(row, u"年月"));
        if (!y.isEmpty()) years.insert(maintenance::leadingValue(y), y);
    }
    QStringList out;
    for (auto it = years.cend(); it != years.cbegin();) out << *--it;
    return out;
}

Result exportLines(const QString& startYear, const QString& endYear, const QString& folder) {
    Result result;
    const QString start = trim(startYear);
    if (start.isEmpty()) return result;
    const QString end = trim(endYear).isEmpty() ? start : trim(endYear);
    const Range range{maintenance::leadingValue(start), maintenance::leadingValue(end)};

    const QList<FieldDef> fixedPayFields = data::schema(u"b4").fields;
    const Lines lines(fixedPayFields);
    QList<QList<Value>> out;
    const auto num = [](const dbf::RowSet& s, int r, const char* f) { return s.number(r, QString::fromUtf8(f)); };

    // Fixed pay first: their line numbers then run from 1.
    const dbf::RowSet b4 = loadIfThere(QStringLiteral("b4"));
    for (int r = 0; r < b4.size(); ++r) {
        const QString key = b4.text(r, u"年月");
        if (!range.holds(yearOf(key))) continue;
        Decimal gross, deductions;
        for (const char* f : {"月支薪額", "專業加給", "主管加給", "地域加給", "技術", "警勤", "原月支薪額", "原專業加給",
                              "原主管加給"})
            gross += num(b4, r, f);
        for (const char* f : {"自付公保", "自付勞保", "自付健保", "自付退撫", "福利互助", "警察互助", "稅"})
            deductions += num(b4, r, f);
        const Decimal net = gross - deductions;
        // Months whose deductions reach or exceed the gross give no line and add nothing to the
        // year's total.
        if (net <= Decimal(0)) continue;
        QList<Value> line = lines.blank();
        for (const FieldDef& f : fixedPayFields)
            if (b4.fieldIndex(f.name) >= 0) lines.set(line, f.name, b4.value(r, f.name));
        lines.set(line, QStringLiteral("inx"), yearOf(key));
        // For 11303 this reads 03月固定所得. The numbering of rec further down recognises fixed-pay
        // lines by the words 固定所得, so the two must change together.
        lines.set(line, QStringLiteral("項"), monthOf(key) + QStringLiteral("月固定所得"));
        lines.set(line, QStringLiteral("應發"), gross);
        lines.set(line, QStringLiteral("應扣"), deductions);
        lines.set(line, QStringLiteral("實發"), net);
        lines.set(line, QStringLiteral("得"), num(b4, r, "所得"));
        lines.set(line, QStringLiteral("格式"), QStringLiteral("50"));
        out << line;
    }

    // Adds a line for a payment outside the fixed pay. Such a payment brings only a taxable amount
    // and a tax, so gross, deductions and net are set to zero.
    const auto append = [&](const QString& year, const QString& no, const QString& item, const Decimal& taxable,
                            const Decimal& tax, const QString& format) {
        QList<Value> line = lines.blank();
        lines.set(line, QStringLiteral("inx"), year);
        lines.set(line, QStringLiteral("項"), item);
        lines.set(line, QStringLiteral("no"), trim(no));
        lines.set(line, QStringLiteral("稅"), tax);
        for (const char* f : {"應發", "應扣", "實發"}) lines.set(line, QString::fromUtf8(f), Decimal(0));
        lines.set(line, QStringLiteral("得"), taxable);
        lines.set(line, QStringLiteral("格式"), format);
        out << line;
    };
    const QString salary = QStringLiteral("50");

    QSet<QString> businessStaff; // persons paid under format 9A or 9B
    const dbf::RowSet b3 = loadIfThere(QStringLiteral("b3"));
    for (int r = 0; r < b3.size(); ++r) {
        const QString key = b3.text(r, u"年月");
        const Decimal taxable = num(b3, r, "應稅");
        if (!range.holds(yearOf(key)) || taxable.isZero()) continue;
        QString format = trim(b3.text(r, u"格式"));
        if (format.isEmpty()) format = salary;
        append(yearOf(key), b3.text(r, u"no"), monthOf(key) + QStringLiteral("月") + trim(b3.text(r, u"項")), taxable,
               num(b3, r, "稅"), format);
        // Reached only by rows that gave a line, so payments outside the years or without a
        // taxable amount do not lead to business code 98.
        if (format == u"9A" || format == u"9B") businessStaff.insert(trim(b3.text(r, u"no")));
    }

    // The ledgers, in this order: name, month-keyed, item text, taxable parts, whether it carries tax.
    struct Ledger {
        const char* table;
        bool monthly;
        const char* item;
        QList<const char*> taxable;
        bool withTax;
    };
    const QList<Ledger> ledgers{
        {"c3", true, "月加班費", {"應稅"}, false},
        {"c6", true, "月考績獎金", {"應稅_金", "應稅_晉"}, true},
        {"c4", false, "年終工作獎金", {"應稅"}, true},
        {"c8", false, "年終慰問金", {"應稅"}, true},
        {"c5", true, "月未休假加班費", {"應稅"}, false},
        {"c7", true, "月教育補助費", {"應稅"}, true},
    };
    for (const Ledger& l : ledgers) {
        const dbf::RowSet rows = loadIfThere(QString::fromUtf8(l.table));
        for (int r = 0; r < rows.size(); ++r) {
            const QString key = l.monthly ? rows.text(r, u"年月") : QString();
            const QString year = l.monthly ? yearOf(key) : trim(rows.text(r, u"年"));
            if (!range.holds(year)) continue;
            Decimal taxable;
            for (const char* f : l.taxable) taxable += num(rows, r, f);
            if (taxable.isZero()) continue;
            const QString item = (l.monthly ? monthOf(key) : QString()) + QString::fromUtf8(l.item);
            append(year, rows.text(r, u"no"), item, taxable, l.withTax ? num(rows, r, "稅") : Decimal(0), salary);
        }
    }

    // One total per year and person, in the order of their first line.
    QList<QPair<QString, QString>> keys;
    // The key joins year and number with a separator: without it, year 113 with number 4 and year
    // 11 with number 34 would share one total.
    QHash<QString, QPair<Decimal, Decimal>> sums;
    for (const QList<Value>& line : out) {
        const QString year = dbf::asText(lines.get(line, QStringLiteral("inx")));
        const QString no = trim(dbf::asText(lines.get(line, QStringLiteral("no"))));
        const QString k = year + QChar(0x1F) + no;
        // This test has to come before sums[k], which inserts a missing key; otherwise no person
        // would get into keys.
        if (!sums.contains(k)) keys << qMakePair(year, no);
        auto& s = sums[k];
        s.first += dbf::asNumber(lines.get(line, QStringLiteral("得")));
        s.second += dbf::asNumber(lines.get(line, QStringLiteral("稅")));
    }
    QList<QList<Value>> totals;
    for (const auto& [year, no] : keys) {
        const auto s = sums.value(year + QChar(0x1F) + no);
        totals << QList<Value>{year, no, s.first, s.second};
        QList<Value> line = lines.blank();
        lines.set(line, QStringLiteral("inx"), year);
        lines.set(line, QStringLiteral("項"), QStringLiteral("總計"));
        lines.set(line, QStringLiteral("no"), no);
        lines.set(line, QStringLiteral("得"), s.first);
        lines.set(line, QStringLiteral("稅"), s.second);
        // The totals join the list only after the summing loop is done, so they are not counted
        // themselves.
        out << line;
    }
    for (int i = 0; i < out.size(); ++i) {
        const bool fixed = dbf::asText(lines.get(out[i], QStringLiteral("項"))).contains(QStringLiteral("固定所得"));
        // The position in the list, padded to six digits: the first line gets 000001. Other lines,
        // totals included, get an asterisk.
        lines.set(out[i], QStringLiteral("rec"), fixed ? QStringLiteral("%1").arg(i + 1, 6, 10, QChar(u'0')) : QStringLiteral("*"));
    }

    QDir().mkpath(root::file(QStringLiteral("tax")));
    QDir().mkpath(root::file(QStringLiteral("sql")));
    dbf::writeTable(root::table(QStringLiteral("tax/明細")), lines.fields(), out);
    dbf::writeTable(root::table(QStringLiteral("sql/明")),
                    {FieldDef::text(QStringLiteral("inx"), 3), FieldDef::text(QStringLiteral("no"), 5),
                     FieldDef::number(QStringLiteral("得"), kLineAmountWidth),
                     FieldDef::number(QStringLiteral("稅"), kLineAmountWidth)},
                    totals);
    result.lines = int(out.size());

    // Business code 98 for persons paid under 9A or 9B who have none yet.
    const QString staffPath = root::table(data::schema(u"b1").path);
    // A code already entered is kept. The handle lives only inside this block, so it is gone
    // before the same table is loaded below.
    if (!businessStaff.isEmpty()) {
        dbf::Table b1 = dbf::Table::open(staffPath);
        for (int row : b1.visibleRows())
            if (businessStaff.contains(trim(b1.text(row, u"no"))) && trim(b1.text(row, u"業別")).isEmpty())
                b1.setText(row, u"業別", QStringLiteral("98"));
    }

    // The identity columns of the first staff record of each number.
    const dbf::RowSet staff = dbf::RowSet::load(staffPath);
    QHash<QString, int> staffRow;
    // Runs from the last row to the first because insert replaces: with the same number in rows 4
    // and 9, row 4 is stored last and stays.
    for (int r = staff.size() - 1; r >= 0; --r) staffRow.insert(staff.trimmed(r, u"no"), r);
    // The order of these fields must match the order in which the rows are put together below: rec
    // as rr, the line, the identity columns, the health heads.
    QList<FieldDef> ffFields{FieldDef::text(QStringLiteral("rr"), 6)};
    ffFields << lines.fields();
    const QStringList identity{QStringLiteral("姓名"), QStringLiteral("身分證"), QStringLiteral("職稱"),
                               QStringLiteral("保險"), QStringLiteral("扶養")};
    for (const QString& f : identity) ffFields << staff.fields()[staff.fieldIndex(f)];
    ffFields << FieldDef::text(QStringLiteral("健保口"), 5);

    dbf::RowSet joined(ffFields);
    for (const QList<Value>& line : out) {
        const auto it = staffRow.constFind(trim(dbf::asText(lines.get(line, QStringLiteral("no")))));
        // Lines of a number without a staff record stay in 明細 but do not reach ff, so written can
        // be smaller than lines.
        if (it == staffRow.cend()) continue;
        QList<Value> row{lines.get(line, QStringLiteral("rec"))};
        row << line;
        for (const QString& f : identity) row << staff.value(*it, f);
        row << healthHeads(staff.number(*it, u"健保口"));
        joined.append(row);
    }
    joined.sortBy({{QStringLiteral("inx")}, {QStringLiteral("項")}});
    const QString target = trim(folder).isEmpty() ? root::path() : trim(folder);
    result.ffPath = root::resolveIn(target, QStringLiteral("ff.dbf"));
    // Comes last: if this write throws, the other two tables and the business codes have already
    // been changed.
    joined.writeTo(result.ffPath);
    result.written = joined.size();
    return result;
}

} // namespace lorq::master::income_lines
