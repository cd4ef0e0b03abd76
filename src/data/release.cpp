/*
 * Turns text sources into table files by two routes that share one CSV reader. build walks a
 * source tree and matches each CSV to a registered layout, whose fields the heading line picks by
 * name. buildTemplateArchive writes empty tables from registered layouts, then tables whose first
 * line defines their own fields, and packs them into one archive. On both routes readLines loads
 * the text, a list maps columns to field indexes, readRows converts the cells and writeOrFail
 * writes the table. A misfit ends the run with an exception, and what build has written by then
 * stays.
 */
#include "data/release.h"
#include "data/schema.h"
#include "platform/core/error.h"
#include "platform/archive/archive.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace lorq::release {

namespace {
[[noreturn]] void fail(const QString& m) { throw Error(m); }

// One line of a UTF-8 CSV source: commas, fields in double quotes with doubled quotes.
QStringList splitCsv(const QString& line, bool* ok) {
    // A quote delimits only at the start of a cell; later ones in an unquoted cell are kept as
    // text. The line "a ""b""",d gives the two cells a "b" and d, and an empty line gives one
    // empty cell.
    QStringList out;
    QString cur;
    bool quoted = false, wasQuoted = false;
    *ok = true;
    for (int i = 0; i < line.size(); ++i) {
        QChar c = line[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < line.size() && line[i + 1] == u'"') {
                    cur += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cur += c;
            }
        } else if (c == u'"' && cur.isEmpty() && !wasQuoted) {
            quoted = wasQuoted = true;
        } else if (c == u',') {
            out.append(cur);
            cur.clear();
            wasQuoted = false;
        } else {
            cur += c;
        }
    }
    // An unclosed quote fails the line, so a quoted cell cannot hold a line break: the text has
    // been split at newlines before.
    if (quoted) *ok = false;
    out.append(cur);
    return out;
}

dbf::Value parseValue(const dbf::FieldDef& f, const QString& text, const QString& where) {
    // Comes first so that an empty cell is a blank of any type and never reaches the number or
    // date checks.
    if (text.isEmpty()) return dbf::Value();
    if (f.isNumber()) {
        auto d = Decimal::parse(text);
        if (!d) fail(QStringLiteral("%1：欄位 %2 的值「%3」不是數字").arg(where, f.name, text));
        return *d;
    }
    if (f.type == dbf::FieldType::Date) {
        // 2025-01-31 and 20250131 give the same date.
        QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        if (!d.isValid()) d = QDate::fromString(text, QStringLiteral("yyyyMMdd"));
        if (!d.isValid()) fail(QStringLiteral("%1：欄位 %2 的值「%3」不是日期").arg(where, f.name, text));
        return d;
    }
    // Other text, a lower-case t included, becomes false without an error.
    if (f.type == dbf::FieldType::Logical) return text == QStringLiteral("T") || text == QStringLiteral("1");
    return text;
}

QStringList readLines(const QString& csvPath) {
    QFile f(csvPath);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) fail(QStringLiteral("無法讀取 %1").arg(csvPath));
    QString all = QString::fromUtf8(f.readAll());
    // A byte order mark left in place would become part of the first field name, which would then
    // match no field.
    if (all.startsWith(QChar(0xFEFF))) all.remove(0, 1);
    QStringList lines = all.split(u'\n');
    // Splitting an empty file gives one empty string, so the test of the first line catches that
    // case too.
    if (lines.isEmpty() || lines[0].trimmed().isEmpty()) fail(QStringLiteral("%1 沒有欄位名稱列").arg(csvPath));
    return lines;
}

// The rows after the first line; `columns` gives the field that each column fills.
QList<QList<dbf::Value>> readRows(const QStringList& lines, const QList<dbf::FieldDef>& fields,
                                  const QList<int>& columns, const QString& csvPath) {
    bool ok = true;
    QList<QList<dbf::Value>> rows;
    for (int ln = 1; ln < lines.size(); ++ln) {
        QString line = lines[ln];
        if (line.endsWith(u'\r')) line.chop(1);
        // The empty piece after a final newline is skipped here; a line of commas alone still
        // counts as a row.
        if (line.trimmed().isEmpty()) continue;
        QString where = QStringLiteral("%1 第 %2 行").arg(csvPath).arg(ln + 1);
        QStringList cells = splitCsv(line, &ok);
        if (!ok || cells.size() != columns.size())
            fail(QStringLiteral("%1：欄數 %2 與欄位名稱列的 %3 不符").arg(where).arg(cells.size()).arg(columns.size()));
        // One blank per layout field, so that fields without a column stay blank. With columns {2,
        // 0} the first cell goes to field 2 and the second to field 0.
        QList<dbf::Value> row(fields.size());
        for (int c = 0; c < cells.size(); ++c)
            row[columns[c]] = parseValue(fields[columns[c]], cells[c], where);
        rows.append(std::move(row));
    }
    return rows;
}

void writeOrFail(const QString& out, const QList<dbf::FieldDef>& fields, const QList<QList<dbf::Value>>& rows,
                 const QString& csvPath) {
    try {
        dbf::writeTable(out, fields, rows);
    } catch (const Error& e) {
        // Puts the source path in front of the writer's message, so that the error leads to the
        // CSV and not just to the output.
        fail(QStringLiteral("%1：%2").arg(csvPath, e.message()));
    }
}

void buildTable(const data::TableSchema& schema, const QString& csvPath, const QString& out) {
    const QStringList lines = readLines(csvPath);
    bool ok = true;
    QStringList names = splitCsv(lines[0].trimmed(), &ok);
    QList<int> columns;
    for (const auto& n : names) {
        int i = schema.fieldIndex(n.trimmed());
        // An unknown heading stops the build, so a misspelt column is not dropped unnoticed.
        if (i < 0) fail(QStringLiteral("%1：資料表 %2 沒有欄位 %3").arg(csvPath, schema.name, n));
        columns.append(i);
    }
    writeOrFail(out, schema.fields, readRows(lines, schema.fields, columns, csvPath), csvPath);
}

// One field of a template's field list: "name:C(10)", "name:N(7,2)", "name:N" (the store's
// default width), "name:M", "name:D", "name:L".
dbf::FieldDef parseFieldDef(const QString& text, const QString& where) {
    // The last colon separates the type, so a name may itself contain colons.
    const qsizetype colon = text.lastIndexOf(u':');
    const QString name = text.left(colon).trimmed();
    const QString type = text.mid(colon + 1).trimmed().toUpper();
    auto bad = [&] { fail(QStringLiteral("%1：欄位定義「%2」看不懂").arg(where, text)); };
    // A missing colon gives -1 and an empty name gives 0; both are refused.
    if (colon <= 0 || type.isEmpty()) bad();
    int width = 0, decimals = 0;
    if (type.size() > 1) {
        if (type[1] != u'(' || !type.endsWith(u')')) bad();
        // Takes what stands between the parentheses: N(7,2) has six characters, so three are taken
        // from position 2, giving 7 and 2. C() leaves one empty part, which toInt refuses below.
        const QStringList parts = type.mid(2, type.size() - 3).split(u',');
        bool ok1 = true, ok2 = true;
        width = parts[0].trimmed().toInt(&ok1);
        if (parts.size() == 2) decimals = parts[1].trimmed().toInt(&ok2);
        if (!ok1 || !ok2 || parts.size() > 2 || width <= 0 || decimals < 0) bad();
    }
    switch (type[0].unicode()) {
    case 'C':
        // Width 0 means that none was written, since a written width must be positive; a text
        // field needs one.
        if (width == 0) bad();
        return dbf::FieldDef::text(name, width);
    case 'N': return width ? dbf::FieldDef::number(name, width, decimals) : dbf::FieldDef::number(name);
    case 'M': return dbf::FieldDef::memo(name);
    case 'D': return dbf::FieldDef::date(name);
    case 'L': return dbf::FieldDef::logical(name);
    default: bad();
    }
    // Not reached, because bad throws; the lambda's type does not say so and the function must
    // return a value.
    return {};
}

// A template given by its own field list on the first line, then its rows.
void buildTemplate(const QString& csvPath, const QString& out) {
    const QStringList lines = readLines(csvPath);
    // Commas inside the parentheses of a width belong to the definition.
    QStringList defs{QString()};
    // 單價:N(7,2),次數:N is cut only at the second comma, where depth is back to 0, and gives two
    // definitions.
    int depth = 0;
    for (QChar c : lines[0].trimmed()) {
        if (c == u'(') ++depth;
        if (c == u')') --depth;
        if (c == u',' && depth == 0) defs.append(QString());
        else defs.last() += c;
    }
    QList<dbf::FieldDef> fields;
    QList<int> columns;
    for (const QString& d : defs) {
        fields.append(parseFieldDef(d, csvPath));
        // The definition line is also the heading, so column k fills field k.
        columns.append(int(fields.size()) - 1);
    }
    writeOrFail(out, fields, readRows(lines, fields, columns, csvPath), csvPath);
}
} // namespace

void build(const QString& sourceDir, const QString& outputDir) {
    QDir src(sourceDir);
    if (!src.exists()) fail(QStringLiteral("找不到出廠資料來源 %1").arg(sourceDir));
    QDir().mkpath(outputDir);
    QDirIterator it(sourceDir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QString file = it.next();
        QString rel = src.relativeFilePath(file);
        QString target = QDir(outputDir).filePath(rel);
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (rel.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) {
            // What remains after dropping .csv is compared with paths such as dbf/a1, so a source
            // is recognised by where it lies, not by the table's name.
            QString stem = rel.left(rel.size() - 4);
            const data::TableSchema* schema = nullptr;
            for (const auto* s : data::allSchemas())
                if (s->path.compare(stem, Qt::CaseInsensitive) == 0) schema = s;
            if (schema) {
                // The lower-cased stem makes dbf/A1.CSV end as dbf/a1.dbf, whatever the case of
                // the source name.
                buildTable(*schema, file, QDir(outputDir).filePath(stem.toLower() + QStringLiteral(".dbf")));
                continue;
            }
        }
        // QFile::copy does not overwrite, so the result of an earlier build must go first. A CSV
        // that matches no registered path is copied here as well.
        QFile::remove(target);
        if (!QFile::copy(file, target)) fail(QStringLiteral("無法複製 %1").arg(file));
    }
    // The iterator yields files only, so folders that have no file in the source are made here.
    for (const QString& d : root::folders()) QDir(outputDir).mkpath(d);
}

QList<PermanentTemplate> permanentTemplates() {
    // The cut at 39 goes by position: a field inserted among the first 39 of b5 would push another
    // out of the template.
    return {{QStringLiteral("d1"), -1}, {QStringLiteral("d3"), -1}, {QStringLiteral("b5"), 39}};
}

void buildTemplateArchive(const QString& templateDir, const QString& archivePath) {
    // The folder is deleted when this object goes out of scope, also on an exception, so the
    // archive has to be written before the function ends.
    QTemporaryDir work;
    if (!work.isValid()) fail(QStringLiteral("無法建立暫存資料夾"));
    QStringList made;
    for (const PermanentTemplate& t : permanentTemplates()) {
        const data::TableSchema& s = data::schema(t.table);
        const QList<dbf::FieldDef> fields = t.fields < 0 ? s.fields : s.fields.mid(0, t.fields);
        dbf::writeTable(work.filePath(t.table + QStringLiteral(".dbf")), fields, {});
        made.append(t.table.toLower());
    }
    if (!templateDir.isEmpty()) {
        if (!QFileInfo(templateDir).isDir()) fail(QStringLiteral("找不到暫存表範本來源 %1").arg(templateDir));
        const auto files = QDir(templateDir).entryInfoList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name);
        for (const QFileInfo& f : files) {
            const QString stem = f.completeBaseName().toLower();
            // Both lists hold lower-case stems, so D1.csv clashes with the permanent d1 instead of
            // replacing its file in the work folder.
            if (made.contains(stem)) fail(QStringLiteral("%1：範本 %2 重複").arg(f.filePath(), stem));
            buildTemplate(f.filePath(), work.filePath(stem + QStringLiteral(".dbf")));
            made.append(stem);
        }
    }
    QDir().mkpath(QFileInfo(archivePath).absolutePath());
    archive::write(archivePath, work.path());
}

} // namespace lorq::release
