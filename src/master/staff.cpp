/*
 * Issues staff numbers and interprets a few stored staff codes. issueNumber() takes the higher of
 * the counter and the numbers found in the tables, adds one through nextNumber(), and writes the
 * result to the counter before returning it. noteIssued() moves the same counter forward for
 * numbers assigned elsewhere.
 */
#include "master/staff.h"
#include "data/schema.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include <algorithm>

namespace lorq::master::staff {

namespace {

const QString kCounter = QStringLiteral("編號");

QString counterPath() { return root::table(data::schema(kCounter).path); }

// A missing counter table, or rows without a readable number, count as 0.
int storedCounter() {
    QString path = counterPath();
    if (!dbf::Table::exists(path)) return 0;
    dbf::Table t = dbf::Table::open(path, dbf::OpenMode::Shared);
    int highest = 0;
    for (int r = 0; r < t.rowCount(); ++r) highest = std::max(highest, numberValue(t.text(r, u"no")).value_or(0));
    return highest;
}

// The highest staff number in every table under dbf whose layout has a staff number.
int highestInTables() {
    int highest = 0;
    for (const data::TableSchema* s : data::allSchemas()) {
        if (s->name == kCounter || s->fieldIndex(u"no") < 0 || !s->path.startsWith(QStringLiteral("dbf/")))
            continue;
        QString path = root::table(s->path);
        if (!dbf::Table::exists(path)) continue;
        dbf::Table t = dbf::Table::open(path, dbf::OpenMode::Shared);
        // The file on disk may lack a field its schema lists, so the open table is checked too.
        if (!t.hasField(u"no")) continue;
        int field = t.fieldIndex(u"no");
        // Deleted rows count too: their numbers were issued.
        for (int r = 0; r < t.rowCount(); ++r)
            highest = std::max(highest, numberValue(dbf::asText(t.value(r, field))).value_or(0));
    }
    return highest;
}

void writeCounter(int number) {
    QString path = counterPath();
    dbf::Table t = dbf::Table::exists(path) ? dbf::Table::open(path, dbf::OpenMode::Exclusive)
                                            : dbf::Table::create(path, data::schema(kCounter).fields);
    // The counter lives in row 0; a row is added only when the table is empty.
    int row = t.rowCount() > 0 ? 0 : t.append();
    t.setText(row, u"no", formatNumber(number));
}

} // namespace

QString formatNumber(int number) { return QStringLiteral("%1").arg(number, 5, 10, QLatin1Char('0')); }

std::optional<int> numberValue(QStringView text) {
    QString t = text::trim(text);
    // Nine digits are at most 999999999, which fits an int; ten might not.
    if (t.isEmpty() || t.size() > 9) return std::nullopt;
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    return t.toInt();
}

QString nextNumber(int highestIssued) {
    if (highestIssued >= kHighestNumber)
        throw Error(QStringLiteral("員工編號已用到 %1，無法再編新號").arg(formatNumber(kHighestNumber)));
    return formatNumber(std::max(highestIssued, 0) + 1);
}

int highestIssued() { return std::max(storedCounter(), highestInTables()); }

QString issueNumber() {
    QString no = nextNumber(highestIssued());
    // The counter is written before the caller stores a record, so a failure afterwards leaves a
    // gap and not a number issued twice.
    writeCounter(numberValue(no).value());
    return no;
}

void noteIssued(int number) {
    // The counter only moves forward: with 120 stored, noting 80 changes nothing.
    if (number > storedCounter()) writeCounter(std::min(number, kHighestNumber));
}

QString storedIdKind(QStringView kind) {
    QString k = text::trim(kind);
    return k.isEmpty() ? QStringLiteral("0") : k;
}

Withholding withholdingMethod(int code) {
    if (code == 2) return Withholding::FlatRate;
    if (code == 3) return Withholding::None;
    return Withholding::TaxTable;
}

} // namespace lorq::master::staff
