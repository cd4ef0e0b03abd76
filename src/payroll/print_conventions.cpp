/*
 * Composes the signature line, keeps the texts of the current run and applies print marks and the
 * register order to data sets. Captions pass from the unit record through signatureCaptions and
 * signatureLine into a process-wide map that printValues copies out, so a layout finds the line
 * there only after buildSignature or setSignature has run. Marks set on the person table later
 * narrow the printed data by key. The unit record is the first visible row of a1, and the
 * functions that need it throw when there is none.
 */
#include "payroll/print_conventions.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/dbf/table.h"
#include "platform/services/prompt.h"

namespace lorq::payroll {

namespace {

constexpr QChar kIdeographicSpace(0x3000);

// Characters, not UTF-16 units: a character beyond the basic plane counts as one.
int characters(const QString& s) { return int(s.toUcs4().size()); }

// One map for the whole process, built on first use. A key absent from it means that no print has
// set that text, which differs from a text set empty.
struct Globals {
    QHash<QString, QString> values;
};
Globals& globals() {
    static Globals g;
    return g;
}

} // namespace

QString signatureLine(const QStringList& captions, SignatureForm form, int width) {
    const int taken = form == SignatureForm::NineCaptions ? 9 : 7;
    QStringList parts;
    for (int i = 0; i < taken; ++i) parts.append(i < captions.size() ? text::trim(captions[i]) : QString());
    // Empty captions go before anything is counted, because the nine-caption form divides by the
    // number left. The all-captions form keeps them so that each still adds its gap.
    if (form != SignatureForm::AllCaptions) parts.removeIf([](const QString& s) { return s.isEmpty(); });

    int a = 0;
    for (const QString& p : parts) a += characters(p);
    int w = 0, d = 6;
    switch (form) {
    case SignatureForm::SevenCaptions: w = 65; break;
    case SignatureForm::AllCaptions: w = 70; break;
    case SignatureForm::NineCaptions:
        w = width;
        // With no captions left, a divisor of 1 avoids dividing by zero; the line comes out empty
        // anyway.
        d = parts.isEmpty() ? 1 : int(parts.size());
        break;
    }
    // Three captions of 4 characters in the seven-caption form: a = 12, (65 - 12) / 6 = 8, so
    // eight spaces follow each caption, the last one included. With a = 80 the quotient is -2 and
    // is raised to 0.
    const int gap = std::max((w - a) / d, 0); // INT() truncates toward zero; below 1 gives none
    QString line;
    for (const QString& p : parts) line += p + QString(gap, kIdeographicSpace);
    return line;
}

QStringList signatureCaptions(const dbf::Table& a1) {
    if (a1.visibleCount() == 0) throw Error(QStringLiteral("單位資料 a1 沒有資料"));
    const int row = a1.visibleRows().first();
    QStringList out;
    for (int i = 1; i <= 9; ++i) {
        QString f = QStringLiteral("印%1").arg(i);
        out.append(a1.hasField(f) ? a1.trimmed(row, f) : QString());
    }
    return out;
}

void setSignature(const QString& line) { globals().values.insert(QStringLiteral("印"), line); }

QString buildSignature(const dbf::Table& a1, SignatureForm form, int width) {
    QString line = signatureLine(signatureCaptions(a1), form, width);
    setSignature(line);
    return line;
}

void setRemark(const QString& remark) { globals().values.insert(QStringLiteral("備"), remark); }
QHash<QString, QString> printValues() { return globals().values; }
void clearPrintValues() { globals().values.clear(); }

QString monthPeriod(int rocYear, int month) {
    return QStringLiteral("%1 年 %2 月").arg(rocYear).arg(month, 2, 10, QChar(u'0'));
}

void writeDisplayPeriod(dbf::Table& a1, const QString& period) {
    if (a1.visibleCount() == 0) throw Error(QStringLiteral("單位資料 a1 沒有資料"));
    a1.setText(a1.visibleRows().first(), QStringLiteral("年月"), period);
}

// Trimming lets a padded star count. Text other than the star reads as unmarked, so toggling
// replaces it with a star.
bool isMarked(QStringView mark) { return text::trim(mark) == kMark; }

QString toggledMark(QStringView mark) { return isMarked(mark) ? QStringLiteral(" ") : kMark; }

QString toggleMark(dbf::Table& persons, int row, const QString& markField) {
    QString next = toggledMark(persons.text(row, markField));
    persons.setText(row, markField, next);
    return next;
}

QSet<QString> markedKeys(const dbf::RowSet& persons, const QString& keyField, const QString& markField) {
    QSet<QString> keys;
    for (int i = 0; i < persons.size(); ++i)
        if (isMarked(persons.text(i, markField))) keys.insert(persons.trimmed(i, keyField));
    return keys;
}

dbf::RowSet keepMarked(const dbf::RowSet& data, const dbf::RowSet& persons, const QString& dataKey,
                       const QString& personKey, const QString& markField) {
    const QSet<QString> keys = markedKeys(persons, personKey, markField);
    // The set is empty only when nobody is marked. Marked persons without matching rows give an
    // empty result, not the whole set.
    if (keys.isEmpty()) return data;
    return data.filtered([&](const dbf::RowSet::Ref& r) { return keys.contains(r.trimmed(dataKey)); });
}

int registerOrderSetting(const dbf::Table& a1) {
    if (a1.visibleCount() == 0) throw Error(QStringLiteral("單位資料 a1 沒有資料"));
    return int(a1.integer(a1.visibleRows().first(), QStringLiteral("序")));
}

QList<dbf::RowSet::SortKey> registerOrder(int setting, const QList<dbf::RowSet::SortKey>& leading,
                                          const RegisterFields& f) {
    QList<dbf::RowSet::SortKey> keys = leading;
    switch (setting) {
    case 3:
        if (f.titleOrder.isEmpty()) throw Error(QStringLiteral("依職稱排序需要職稱順序欄位"));
        keys.append({f.titleOrder, false});
        keys.append({f.grade, true});
        break;
    case 2:
        keys.append({f.grade, true});
        break;
    default:
        break;
    }
    // The name comes last under each setting, so it settles ties among equal grades or titles.
    keys.append({f.name, false});
    return keys;
}

dbf::RowSet orderedForRegister(const dbf::RowSet& rows, int setting, const QList<dbf::RowSet::SortKey>& leading,
                               const RegisterFields& fields) {
    return rows.ordered(registerOrder(setting, leading, fields));
}

PrintChoice askPrintChoice() {
    prompt::Request r;
    r.title = prompt::kTitle;
    r.text = kPreviewQuestion;
    r.buttons = prompt::Buttons::YesNo;
    r.icon = prompt::Icon::Question;
    r.defaultAnswer = prompt::Answer::Yes;
    // Whatever answer is not Yes leads to the printer.
    return prompt::ask(r) == prompt::Answer::Yes ? PrintChoice::Preview : PrintChoice::Printer;
}

} // namespace lorq::payroll
