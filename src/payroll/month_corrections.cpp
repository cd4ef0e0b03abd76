/*
 * Reads a list of dated corrections from a text file and applies them to the stored rows of a
 * month. The two health corrections compare each target row with the same person's row of the
 * month before, paired by pairs; the taxable one works on the target month alone. Each apply
 * function changes the amounts as they stand and leaves no mark, so a second call would correct
 * the corrected amounts again. taxableCorrectionDue tells from the amounts whether the taxable
 * correction is still open.
 */
#include "payroll/month_corrections.h"
#include "payroll/fixed_pay_table.h"
#include "platform/core/error.h"
#include "platform/core/rocdate.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

namespace lorq::payroll {

namespace {

const QString kNo = QStringLiteral("no");

QString twoDigits(int month) { return QStringLiteral("%1").arg(month, 2, 10, QChar(u'0')); }

// The month number of a key that parses.
int monthOf(const QString& key) {
    int y = 0, m = 0;
    roc::parseMonthKey(key, &y, &m);
    return m;
}

// The target rows that have a base row: pairs of stored rows (target, base), matched on
// the trimmed staff number, the first base row of a number answering.
QList<std::pair<int, int>> pairs(dbf::Table& b4, const DatedCorrection& c) {
    FixedPayTable table(b4);
    QHash<QString, int> base;
    for (int r : table.monthRows(c.base())) {
        const QString no = b4.trimmed(r, kNo);
        if (!base.contains(no)) base.insert(no, r);
    }
    QList<std::pair<int, int>> out;
    for (int r : table.monthRows(c.target)) {
        auto it = base.constFind(b4.trimmed(r, kNo));
        if (it != base.constEnd()) out.append({r, *it});
    }
    return out;
}

const QString kEmployee = QStringLiteral("健自");
const QString kEmployer = QStringLiteral("補助健保");

} // namespace

// January steps back into December of the year before, so 11401 gives 11312. A target that does
// not parse gives an empty key.
QString DatedCorrection::base() const {
    int y = 0, m = 0;
    if (!roc::parseMonthKey(target, &y, &m)) return QString();
    return m == 1 ? roc::monthKey(y - 1, 12) : roc::monthKey(y, m - 1);
}

QString DatedCorrection::caption() const {
    switch (kind) {
    case CorrectionKind::HealthCatchUp:
        // Target month first, then its base: 11401 is shown as 01-12.
        return QStringLiteral("計算 ") + twoDigits(monthOf(target)) + u'-' + twoDigits(monthOf(base())) +
               QStringLiteral(" 健保差額");
    case CorrectionKind::HealthDifference:
        return QStringLiteral("計算健保差額至 ") + target;
    case CorrectionKind::TaxableIncome:
        return QStringLiteral("重計") + target + QStringLiteral("應稅所得");
    }
    return QString();
}

// These words are also the file format: parseCorrections compares the first word of a line with
// them, so changing one here changes what the file must contain.
QString kindWord(CorrectionKind kind) {
    switch (kind) {
    case CorrectionKind::HealthCatchUp: return QStringLiteral("健保補計");
    case CorrectionKind::HealthDifference: return QStringLiteral("健保差額");
    case CorrectionKind::TaxableIncome: return QStringLiteral("應稅所得");
    }
    return QString();
}

QString correctionsFile() { return root::file(QStringLiteral("month_corrections.txt")); }

QList<DatedCorrection> loadCorrections(const QString& path) {
    // No file means no corrections, but a file that exists and cannot be opened is an error, so
    // that listed corrections are not silently dropped.
    if (!QFileInfo::exists(path)) return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw Error(QStringLiteral("無法讀取 %1").arg(path));
    return parseCorrections(QString::fromUtf8(f.readAll()), QFileInfo(path).fileName());
}

// Takes one correction per line, a kind word and a month key; text after # is ignored. The first
// bad line throws, so the caller gets the full list or none of it.
QList<DatedCorrection> parseCorrections(const QString& text, const QString& fileName) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QList<CorrectionKind> kinds = {CorrectionKind::HealthCatchUp, CorrectionKind::HealthDifference,
                                         CorrectionKind::TaxableIncome};
    QList<DatedCorrection> out;
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        // Trimming also removes the carriage return that a Windows line ending leaves after the
        // split.
        const QString line = lines[i].section(u'#', 0, 0).trimmed();
        if (line.isEmpty()) continue;
        const QString where = QStringLiteral("%1 第 %2 行").arg(fileName).arg(i + 1);
        const QStringList words = line.split(blanks);
        std::optional<CorrectionKind> kind;
        for (CorrectionKind k : kinds)
            if (words.value(0) == kindWord(k)) kind = k;
        int y = 0, m = 0;
        // The word count is tested first because words[1] is read further on. Writing the parsed
        // month back and comparing it admits only one spelling per month, which the duplicate test
        // below relies on.
        if (words.size() != 2 || !kind || !roc::parseMonthKey(words[1], &y, &m) || roc::monthKey(y, m) != words[1])
            throw Error(QStringLiteral("%1 不是「修正種類 月份」：%2").arg(where, line));
        const DatedCorrection c{*kind, words[1]};
        if (out.contains(c)) throw Error(QStringLiteral("%1 重複列出：%2").arg(where, line));
        out.append(c);
    }
    return out;
}

// Adds the rise since the base month a second time: with 400 in the base and 500 in the target,
// the increase is 100 and 600 is stored. The two fields are judged separately, and one that fell
// or stayed equal is left alone.
int applyHealthCatchUp(dbf::Table& b4, const DatedCorrection& c) {
    int changed = 0;
    for (const auto& [target, base] : pairs(b4, c)) {
        QList<std::pair<QString, dbf::Value>> values;
        for (const QString& field : {kEmployee, kEmployer}) {
            const Decimal now = b4.number(target, field);
            const Decimal increase = now - b4.number(base, field);
            if (increase > Decimal()) values.append({field, now + increase});
        }
        // A row where neither field rose is neither written nor counted.
        if (values.isEmpty()) continue;
        b4.setValues(target, values);
        ++changed;
    }
    return changed;
}

// Unlike the catch-up, this carries a fall as well: base 500 and target 400 give 400 + (400 - 500)
// = 300. Every paired row is written, even with equal amounts, so the result counts pairs and not
// changed rows.
int applyHealthDifference(dbf::Table& b4, const DatedCorrection& c) {
    const QList<std::pair<int, int>> rows = pairs(b4, c);
    for (const auto& [target, base] : rows) {
        QList<std::pair<QString, dbf::Value>> values;
        for (const QString& field : {kEmployee, kEmployer}) {
            const Decimal now = b4.number(target, field);
            values.append({field, now + (now - b4.number(base, field))});
        }
        b4.setValues(target, values);
    }
    return int(rows.size());
}

// Looks for a row whose stored income still equals the pay items less the staff member's offset,
// with the pension not taken off. With 40000 + 20000 + 0 - 5000 the sum is 55000; a stored 55000
// means due, while 52000 after a pension of 3000 does not. One such row is enough.
bool taxableCorrectionDue(dbf::Table& b4, const dbf::Table& b1, bool pensionDeducted,
                          const DatedCorrection& c) {
    if (!pensionDeducted) return false;
    QHash<QString, Decimal> offsets;
    for (int r : b1.visibleRows()) {
        const QString no = b1.trimmed(r, kNo);
        // The first visible staff row of a number answers, as with the base rows in pairs.
        if (!offsets.contains(no)) offsets.insert(no, b1.number(r, u"抵扣"));
    }
    for (int r : FixedPayTable(b4).monthRows(c.target)) {
        // With no pension amount the income is the same before and after the correction, so the
        // row would prove nothing.
        if (b4.number(r, u"退自").isZero()) continue;
        const Decimal uncorrected = b4.number(r, u"月支薪額") + b4.number(r, u"專業加給") +
                                    b4.number(r, u"地域加給") - offsets.value(b4.trimmed(r, kNo));
        if (b4.number(r, u"所得") == uncorrected) return true;
    }
    return false;
}

// Takes the pension off the stored income, 55000 less 3000 giving 52000, and counts the rows
// changed. It does not ask taxableCorrectionDue itself, so that check belongs before the call;
// afterwards the uncorrected sum no longer matches.
int applyTaxableCorrection(dbf::Table& b4, bool pensionDeducted, const DatedCorrection& c) {
    if (!pensionDeducted) return 0;
    int lowered = 0;
    for (int r : FixedPayTable(b4).monthRows(c.target)) {
        const Decimal income = b4.number(r, u"所得");
        const Decimal pension = b4.number(r, u"退自");
        if (income <= Decimal() || pension.isZero()) continue;
        b4.setNumber(r, u"所得", income - pension);
        ++lowered;
    }
    return lowered;
}

} // namespace lorq::payroll
