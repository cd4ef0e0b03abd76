/*
 * Moves one pay month's savings contributions into the savings program's tables and copies those
 * tables out. ensureTables supplies missing files and prepareMaster puts the master row and its
 * date fields in order, so both come before readMonth. readMonth gathers the month through
 * monthEntries, checks fields and widths, and only then rewrites the detail rows and the master
 * row. detailRows and writeCopies work from whatever the tables hold at that moment, not from a
 * month of their own.
 */
#include "bank/savings_handover.h"
#include "platform/core/error.h"
#include "platform/core/rocdate.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include <QDir>
#include <QFile>
#include <QHash>

namespace lorq::bank::savings {

using dbf::FieldDef;
using dbf::Table;
using dbf::Value;

namespace {

Value num(int64_t v) { return Value(Decimal(static_cast<long long>(v))); }

// The layouts the hand-over makes when the savings program's tables are missing.
QList<FieldDef> masterFields() {
    // acrdt and acrdt1 already have the type and widths that prepareMaster enforces, so a table
    // made here needs no conversion.
    return {FieldDef::text(QStringLiteral("unit"), 10),   FieldDef::text(QStringLiteral("actno1"), 12),
            FieldDef::text(QStringLiteral("actno2"), 12), FieldDef::text(QStringLiteral("name"), 40),
            FieldDef::number(QStringLiteral("mnorg"), 10), FieldDef::number(QStringLiteral("mnemp"), 10),
            FieldDef::text(QStringLiteral("acrdt"), 7),   FieldDef::text(QStringLiteral("acrdt1"), 5),
            FieldDef::number(QStringLiteral("total"), 6)};
}
QList<FieldDef> detailFields() {
    // send is the one-character mark with which readMonth tells old rows from rows of the current
    // month. The widths of s_amount and t_amount limit one person's contribution to 99999999 in a
    // table made here.
    return {FieldDef::text(QStringLiteral("number"), 10),  FieldDef::text(QStringLiteral("id"), 10),
            FieldDef::text(QStringLiteral("name"), 40),    FieldDef::number(QStringLiteral("s_amount"), 8),
            FieldDef::number(QStringLiteral("t_amount"), 8), FieldDef::text(QStringLiteral("send"), 1)};
}
QList<FieldDef> userFields() {
    // copyOrdered sorts this table by id, so the field has to exist even though no method here
    // fills it.
    return {FieldDef::text(QStringLiteral("id"), 10), FieldDef::text(QStringLiteral("name"), 40)};
}

// An empty dBase III table (version 0x03, code page mark 0x78 for Big5), the kind of table
// the savings program was written for.
void writeDbase3(const QString& path, const QList<FieldDef>& fields) {
    // Bytes not set below stay zero, among them the record count in bytes 4 to 7, which makes the
    // table empty.
    QByteArray h(32, '\0');
    const QDate today = QDate::currentDate();
    h[0] = 0x03;
    // The header stores the year as an offset from 1900, so 2025 becomes 125.
    h[1] = char(today.year() - 1900);
    h[2] = char(today.month());
    h[3] = char(today.day());
    // A 32-byte header, 32 bytes for each field and one terminator byte. The nine master fields
    // give 32 + 288 + 1 = 321.
    const int headerLength = 32 + 32 * int(fields.size()) + 1;
    // Starts at 1 for the deletion flag that precedes the fields of each record. The user table
    // gives 1 + 10 + 40 = 51.
    int recordLength = 1;
    for (const FieldDef& f : fields) recordLength += f.width;
    // Both lengths are stored low byte first: 321 is 0x0141, so byte 8 gets 0x41 and byte 9 gets
    // 0x01.
    h[8] = char(headerLength & 0xFF);
    h[9] = char(headerLength >> 8);
    h[10] = char(recordLength & 0xFF);
    h[11] = char(recordLength >> 8);
    h[29] = 0x78;
    for (const FieldDef& f : fields) {
        QByteArray d(32, '\0');
        // A field name has 11 bytes in the descriptor; cutting it at 10 keeps the last one zero as
        // its end mark.
        const QByteArray name = f.name.toLatin1().left(10);
        for (int i = 0; i < name.size(); ++i) d[i] = name[i];
        d[11] = char(f.type);
        d[16] = char(f.width);
        d[17] = char(f.decimals);
        h += d;
    }
    // 0x0D closes the field list and is the extra byte counted in headerLength; 0x1A is the
    // end-of-file mark after the (absent) records.
    h += '\x0D';
    h += '\x1A';
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile out(path);
    // Flushing inside the condition also reports a write that fails only when the buffer reaches
    // the disk.
    if (!out.open(QIODevice::WriteOnly) || out.write(h) != h.size() || !out.flush())
        throw Error(QStringLiteral("無法建立資料表 %1").arg(path));
}

// Whether a whole number fits a numeric field as the table defines it.
bool fits(const Table& t, QStringView field, int64_t value) {
    // The widths come from the open table and not from the layouts above, because an existing
    // table may define its fields differently.
    const int i = t.fieldIndex(field);
    if (i < 0) throw Error(QStringLiteral("資料表 %1 沒有欄位 %2").arg(t.name(), field.toString()));
    const FieldDef& f = t.field(i);
    if (f.type != dbf::FieldType::Numeric && f.type != dbf::FieldType::Float) return true;
    // A field with decimals loses those places and the point: width 10 with 2 decimals leaves 7
    // for the whole part. A minus sign counts as one character of the value.
    const int room = f.decimals > 0 ? f.width - f.decimals - 1 : f.width;
    return QString::number(value).size() <= room;
}

// Throws with the person or total in who, so the user can find the value. readMonth calls it only
// before its first write, which is what makes the message's statement that nothing was read in
// true.
void mustFit(const Table& t, QStringView field, int64_t value, const QString& who) {
    if (!fits(t, field, value))
        throw Error(QStringLiteral("%1的 %2 %3 超出資料表 %4 的欄寬，未讀入任何資料")
                        .arg(who, field.toString())
                        .arg(value)
                        .arg(t.name()));
}

// Picks the first row that is visible, the same one the screen edits, and throws when there is
// none.
int masterRow(const Table& t) {
    const QList<int> rows = t.visibleRows();
    if (rows.isEmpty()) throw Error(QStringLiteral("資料表 %1 沒有資料").arg(t.name()));
    return rows.first();
}

// A table copied into a folder with its visible rows ordered by id.
void copyOrdered(const Table& source, const QString& target) {
    // Copying the whole table first gives the target the same structure; the loop then overwrites
    // its rows in the new order. Reading from source throughout means an overwritten row is never
    // needed again.
    source.copyTo(target);
    const dbf::RowSet ids = [&] {
        dbf::RowSet s({FieldDef::text(QStringLiteral("id"), 20), FieldDef::number(QStringLiteral("row"), 10)});
        // Keeps each row's position beside its id, so that after sorting the row number still
        // leads back to the source record.
        for (int row : source.visibleRows()) s.append({Value(source.text(row, u"id")), num(row)});
        return s.ordered({{QStringLiteral("id")}});
    }();
    Table copy = Table::open(target, dbf::OpenMode::Exclusive);
    for (int i = 0; i < ids.size(); ++i) {
        const int from = int(ids.number(i, u"row").toInt64());
        // Raw bytes are moved instead of values, so the field contents arrive exactly as they
        // stand, without a conversion.
        for (int f = 0; f < copy.fieldCount(); ++f) copy.setRawBytes(i, f, source.rawBytes(from, f));
        // Position i may have held a deleted record in the source, and its mark came along with
        // the copy.
        copy.markDeleted(i, false);
    }
    // Rows beyond the visible count are left over from the copy. With five records of which one is
    // deleted, rows 0 to 3 are filled and row 4 is marked and packed away.
    for (int i = int(ids.size()); i < copy.rowCount(); ++i) copy.markDeleted(i, true);
    if (copy.rowCount() > ids.size()) copy.pack();
}

} // namespace

QString tablePath(const QString& name) { return root::table(QStringLiteral("台銀/") + name); }

void ensureTables() {
    const std::pair<const char*, QList<FieldDef>> tables[] = {
        {"rpmrdb", masterFields()}, {"rpsrdb", detailFields()}, {"rpurdb", userFields()}};
    for (const auto& [name, fields] : tables) {
        const QString path = tablePath(QString::fromUtf8(name));
        // An existing table is left alone, whatever its layout; readMonth checks the fields it
        // needs later.
        if (!Table::exists(path)) writeDbase3(path, fields);
    }
}

QString Month::text() const { return QStringLiteral("%1 年 %2 月").arg(year.trimmed(), month.trimmed()); }

void prepareMaster(Table& rpmrdb) {
    // Other code takes the first visible master row without making one, so it has to exist from
    // here on.
    if (rpmrdb.visibleCount() == 0) rpmrdb.append();
    for (auto [field, width] : {std::pair{u"acrdt", 7}, std::pair{u"acrdt1", 5}}) {
        const QString name = QString::fromUtf16(field);
        const int i = rpmrdb.fieldIndex(name);
        if (i < 0) {
            rpmrdb.addFields({{FieldDef::text(name, width), Value()}});
            continue;
        }
        const FieldDef& f = rpmrdb.field(i);
        // The seven characters of acrdt take a date such as 1140305 and the five of acrdt1 a month
        // key such as 11403. A field of another type or width is converted in place.
        if (f.type != dbf::FieldType::Character || f.width != width)
            rpmrdb.alterField(name, FieldDef::text(f.name, width));
    }
}

QList<Entry> monthEntries(const Table& b4, const Table& b1, const QString& monthKey) {
    QHash<QString, int> staff;
    for (int row : b1.visibleRows()) {
        const QString no = b1.trimmed(row, u"no");
        // The first visible record wins when a staff number occurs twice.
        if (!staff.contains(no)) staff.insert(no, row);
    }
    dbf::RowSet list({FieldDef::text(QStringLiteral("no"), 5), FieldDef::text(QStringLiteral("身分證"), 10),
                      FieldDef::text(QStringLiteral("姓名"), 40), FieldDef::number(QStringLiteral("自提儲金")),
                      FieldDef::number(QStringLiteral("公提儲金"))});
    const QString key = monthKey.trimmed();
    for (int row : b4.visibleRows()) {
        if (b4.trimmed(row, u"年月") != key) continue;
        const Decimal own = b4.number(row, u"自提儲金"), employer = b4.number(row, u"公提儲金");
        // The test is on the sum, so a person with only one of the two contributions is kept,
        // while a row with neither is dropped.
        if (!(own + employer > Decimal())) continue;
        const auto s = staff.constFind(b4.trimmed(row, u"no"));
        // Without a staff record there is no ID number or name to hand over, so the row is left
        // out.
        if (s == staff.constEnd()) continue;
        list.append({Value(b1.trimmed(*s, u"no")), Value(b1.trimmed(*s, u"身分證")), Value(b1.trimmed(*s, u"姓名")),
                     Value(own), Value(employer)});
    }
    list.sortBy({{QStringLiteral("身分證")}});
    QList<Entry> out;
    for (int i = 0; i < list.size(); ++i)
        out.append({list.text(i, u"no"), list.text(i, u"身分證"), list.text(i, u"姓名"),
                    list.number(i, u"自提儲金").roundedInt(), list.number(i, u"公提儲金").roundedInt()});
    return out;
}

QString readDate(const QDate& day) {
    // For ROC year 114, 114 % 100 is 14, so 5 March 2025 gives 1140305. Padding to two places
    // keeps the length at seven.
    return QStringLiteral("1%1%2%3")
        .arg(roc::rocYear(day.year()) % 100, 2, 10, QChar(u'0'))
        .arg(day.month(), 2, 10, QChar(u'0'))
        .arg(day.day(), 2, 10, QChar(u'0'));
}

ReadResult readMonth(Table& rpmrdb, Table& rpsrdb, const Table& b4, const Table& b1, const Table& a1,
                     const Month& month, const QDate& today) {
    // Every field the read writes must be there before anything is written.
    for (auto [t, fields] : {std::pair<const Table*, QStringList>{&rpsrdb, {"number", "id", "name", "s_amount", "t_amount", "send"}},
                             std::pair<const Table*, QStringList>{&rpmrdb, {"name", "mnorg", "mnemp", "acrdt", "acrdt1", "total"}}})
        for (const QString& f : fields)
            if (!t->hasField(f)) throw Error(QStringLiteral("資料表 %1 沒有欄位 %2，未讀入任何資料").arg(t->name(), f));
    // Everything from here to the first setValues only reads and checks, so an Error leaves both
    // tables as they were.
    const QList<Entry> entries = monthEntries(b4, b1, month.key());
    ReadResult result;
    result.persons = int(entries.size());
    for (const Entry& e : entries) {
        mustFit(rpsrdb, u"s_amount", e.employee, e.name);
        mustFit(rpsrdb, u"t_amount", e.employer, e.name);
        result.employee += e.employee;
        result.employer += e.employer;
    }
    // The sums are checked apart from the persons, since amounts that each fit can add up to more
    // than the master field holds.
    mustFit(rpmrdb, u"mnorg", result.employer, QStringLiteral("公提合計"));
    mustFit(rpmrdb, u"mnemp", result.employee, QStringLiteral("自提合計"));
    mustFit(rpmrdb, u"total", result.persons, QStringLiteral("人數"));
    const int master = masterRow(rpmrdb);
    const QList<int> unitRows = a1.visibleRows();
    const QString unitName = unitRows.isEmpty() ? QString() : a1.trimmed(unitRows.first(), u"校名");

    const QString pending = QStringLiteral("*");
    // Marks the old rows instead of deleting them, so that a person who is still paid keeps the
    // existing row and its other fields.
    for (int row : rpsrdb.visibleRows())
        rpsrdb.setValues(row, {{QStringLiteral("s_amount"), num(0)}, {QStringLiteral("t_amount"), num(0)},
                               {QStringLiteral("send"), Value(pending)}});
    for (const Entry& e : entries) {
        int found = -1;
        for (int row : rpsrdb.visibleRows())
            if (rpsrdb.trimmed(row, u"number") == e.no) {
                found = row;
                break;
            }
        if (found < 0) found = rpsrdb.append();
        // The empty send clears the mark and so saves the row from the deletion below.
        rpsrdb.setValues(found, {{QStringLiteral("number"), Value(e.no)},
                                 {QStringLiteral("id"), Value(e.id)},
                                 {QStringLiteral("name"), Value(e.name)},
                                 {QStringLiteral("s_amount"), num(e.employee)},
                                 {QStringLiteral("t_amount"), num(e.employer)},
                                 {QStringLiteral("send"), Value(QString())}});
    }
    for (int row : rpsrdb.visibleRows())
        if (rpsrdb.trimmed(row, u"send") == pending) rpsrdb.markDeleted(row);
    // Packing renumbers the rows, so it waits until no row number from above is needed.
    rpsrdb.pack();

    // unit, actno1 and actno2 are not in this list, so the codes and accounts typed on the screen
    // outlast a new read.
    rpmrdb.setValues(master, {{QStringLiteral("name"), Value(unitName)},
                              {QStringLiteral("mnorg"), num(result.employer)},
                              {QStringLiteral("mnemp"), num(result.employee)},
                              {QStringLiteral("acrdt"), Value(readDate(today))},
                              {QStringLiteral("acrdt1"), Value(month.key())},
                              {QStringLiteral("total"), num(result.persons)}});
    return result;
}

dbf::RowSet detailRows(const Table& rpsrdb) {
    return dbf::RowSet::load(rpsrdb).ordered({{QStringLiteral("id")}});
}

void writeCopies(const Table& rpmrdb, const Table& rpsrdb, const Table& rpurdb, const QString& folder) {
    if (!QDir().mkpath(folder)) throw Error(QStringLiteral("無法寫入資料夾 %1").arg(folder));
    const QDir dir(folder);
    // In the tables' own folder the copies would replace the very files they are read from, so
    // that folder is refused before the first copy.
    if (QFileInfo(dir.absolutePath()) == QFileInfo(QFileInfo(rpmrdb.path()).absolutePath()))
        throw Error(QStringLiteral("資料夾 %1 是台銀系統本身的資料夾，請選擇其他資料夾").arg(folder));
    rpmrdb.copyTo(dir.filePath(QStringLiteral("rpmrdb.dbf")));
    copyOrdered(rpsrdb, dir.filePath(QStringLiteral("rpsrdb.dbf")));
    copyOrdered(rpurdb, dir.filePath(QStringLiteral("rpurdb.dbf")));
}

} // namespace lorq::bank::savings
