/*
 * Keeps the d3 records by staff number, which is compared trimmed throughout. An edit starts with
 * staffOfGroup offering the persons and entryForStaff filling in what b1 knows; save then takes
 * the name from b1 again and writes the record, and load turns it back into an Entry. No state is
 * kept between calls: rows are searched afresh each time, so no row number has to survive a pack.
 */
#include "reports/pension_changes.h"
#include "platform/core/error.h"
#include "platform/dbf/table.h"

namespace lorq::reports::changes {

using dbf::Value;

namespace {

QStringList fromUtf8(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* s : list) out << QString::fromUtf8(s);
    return out;
}

// Gives the first visible row whose trimmed number equals the trimmed key, or -1. A blank key is
// compared like any other and would match a row with a blank number, which is why save stops
// before searching with one.
int findRow(const dbf::Table& t, const QString& no) {
    const QString key = no.trimmed();
    for (int row : t.visibleRows())
        if (t.trimmed(row, u"no") == key) return row;
    return -1;
}

} // namespace

QString groupCaption(Group g) {
    switch (g) {
    case Group::Civil: return QStringLiteral("公務人員");
    case Group::Teacher: return QStringLiteral("教育人員");
    case Group::Military: return QStringLiteral("軍職人員");
    case Group::None: break;
    }
    return {};
}

QString groupCategory(Group g) {
    switch (g) {
    case Group::Civil: return QStringLiteral("公");
    case Group::Teacher: return QStringLiteral("教");
    case Group::Military: return QStringLiteral("軍");
    case Group::None: break;
    }
    return {};
}

QStringList categories() { return fromUtf8({"加入", "俸點變更", "退離", "其他異動"}); }

QStringList reasons(const QString& category) {
    const QStringList c = categories();
    // The case numbers are positions in categories(), so both lists must be reordered together.
    // The match is exact, and indexOf gives -1 for any other text, which ends in default.
    switch (c.indexOf(category)) {
    case 0: return fromUtf8({"新加入", "調任", "轉任", "離職退休後再任", "其他"});
    case 1: return fromUtf8({"調升", "復審提敘", "試用期滿", "降級改敘", "考績晉級", "專案考績", "年資加薪"});
    case 2: return fromUtf8({"轉調機關", "辭職", "退休", "死亡", "資遣", "其他", "留職停薪"});
    case 3: return fromUtf8({"身分證字號", "姓名", "出生日期"});
    default: return {};
    }
}

QList<Staff> staffOfGroup(const dbf::Table& b1, Group g) {
    const QString category = groupCategory(g);
    // Without this exit Group::None would pick the staff whose 區月 is blank.
    if (category.isEmpty()) return {};
    dbf::RowSet set = dbf::RowSet::load(b1).filtered(
        [&](const dbf::RowSet::Ref& r) { return r.trimmed(u"區月") == category; });
    set.sortBy({{QStringLiteral("姓名")}});
    QList<Staff> out;
    for (int i = 0; i < set.size(); ++i) out.append({set.trimmed(i, u"no"), set.trimmed(i, u"姓名")});
    return out;
}

Entry entryForStaff(const dbf::Table& b1, Group g, const QString& no) {
    Entry e;
    e.group = g;
    e.no = no.trimmed();
    const int row = findRow(b1, no);
    // An unknown number still comes back with its group and number; the other boxes keep their
    // defaults.
    if (row < 0) return e;
    e.id = b1.trimmed(row, u"身分證");
    // A grade key 450 becomes 0450; a blank key leaves a single 0.
    if (g != Group::Military) e.payPoint = QStringLiteral("0") + b1.trimmed(row, u"月支");
    return e;
}

void save(dbf::Table& d3, const dbf::Table& b1, const Entry& entry) {
    if (entry.no.trimmed().isEmpty()) return;
    const int staffRow = findRow(b1, entry.no);
    // A number that b1 does not hold is still saved, with a blank name that also replaces a name
    // stored earlier.
    const QString name = staffRow >= 0 ? b1.trimmed(staffRow, u"姓名") : QString();
    const QList<std::pair<QString, Value>> values{
        {QStringLiteral("no"), Value(entry.no.trimmed())},
        {QStringLiteral("姓名"), Value(name)},
        {QStringLiteral("身分"), Value(Decimal(int(entry.group)))},
        {QStringLiteral("身分證"), Value(entry.id)},
        {QStringLiteral("出生"), Value(entry.birth)},
        {QStringLiteral("薪俸"), Value(entry.payPoint)},
        {QStringLiteral("生效"), Value(entry.effective)},
        {QStringLiteral("金額"), Value(Decimal(static_cast<long long>(entry.amount)))},
        {QStringLiteral("原因"), Value(entry.reason)},
        {QStringLiteral("類別"), Value(entry.category)},
    };
    const int row = findRow(d3, entry.no);
    if (row >= 0) d3.setValues(row, values);
    else d3.append(values);
}

void remove(dbf::Table& d3, const QString& no) {
    const QString key = no.trimmed();
    if (key.isEmpty()) return;
    bool any = false;
    // Marking leaves the row numbers as they are, so the loop can go on to further records of the
    // same number. Packing moves rows and therefore waits until the loop is done, and is left out
    // when nothing was marked.
    for (int row = 0; row < d3.rowCount(); ++row)
        if (!d3.isDeleted(row) && d3.trimmed(row, u"no") == key) {
            d3.markDeleted(row);
            any = true;
        }
    if (any) d3.pack();
}

void removeAll(dbf::Table& d3) { d3.zap(); }

std::optional<Entry> load(const dbf::Table& d3, const QString& no) {
    const int row = findRow(d3, no);
    if (row < 0) return std::nullopt;
    Entry e;
    const int64_t g = d3.integer(row, u"身分");
    // Only 1 to 3 are cast; a stored 0 or 7 loads as Group::None.
    e.group = g >= 1 && g <= 3 ? Group(g) : Group::None;
    e.no = d3.trimmed(row, u"no");
    e.id = d3.trimmed(row, u"身分證");
    e.birth = d3.date(row, u"出生");
    e.payPoint = d3.trimmed(row, u"薪俸");
    e.effective = d3.date(row, u"生效");
    e.amount = d3.integer(row, u"金額");
    e.category = d3.trimmed(row, u"類別");
    e.reason = d3.trimmed(row, u"原因");
    return e;
}

QList<GridRow> gridRows(const dbf::Table& d3) {
    dbf::RowSet set = dbf::RowSet::load(d3);
    // The order follows the stored group number, not the caption shown in its place.
    set.sortBy({{QStringLiteral("身分")}, {QStringLiteral("姓名")}});
    QList<GridRow> out;
    for (int i = 0; i < set.size(); ++i) {
        const int64_t g = set.number(i, u"身分").toInt64();
        // A group number outside 1 to 3 gets a blank caption, and a 生效 cell that holds no date
        // gives a null QDate.
        out.append({g >= 1 && g <= 3 ? groupCaption(Group(g)) : QString(), set.trimmed(i, u"姓名"),
                    set.trimmed(i, u"類別"), std::get_if<QDate>(&set.row(i)[set.fieldIndex(u"生效")])
                                                 ? *std::get_if<QDate>(&set.row(i)[set.fieldIndex(u"生效")])
                                                 : QDate(),
                    set.number(i, u"金額").toInt64(), set.trimmed(i, u"no")});
    }
    return out;
}

dbf::RowSet recordsOfGroup(const dbf::Table& d3, Group g) {
    return dbf::RowSet::load(d3).filtered(
        [&](const dbf::RowSet::Ref& r) { return r.number(u"身分") == Decimal(int(g)); });
}

} // namespace lorq::reports::changes
