#include "data/release.h"
#include "data/schema.h"
#include "platform/core/error.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace lorq::release {

namespace {
[[noreturn]] void fail(const QString& m) { throw Error(m); }

// One line of a UTF-8 CSV source: commas, fields in double quotes with doubled quotes.
QStringList splitCsv(const QString& line, bool* ok) {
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
    if (quoted) *ok = false;
    out.append(cur);
    return out;
}

dbf::Value parseValue(const dbf::FieldDef& f, const QString& text, const QString& where) {
    if (text.isEmpty()) return dbf::Value();
    if (f.isNumber()) {
        auto d = Decimal::parse(text);
        if (!d) fail(QStringLiteral("%1：欄位 %2 的值「%3」不是數字").arg(where, f.name, text));
        return *d;
    }
    if (f.type == dbf::FieldType::Date) {
        QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        if (!d.isValid()) d = QDate::fromString(text, QStringLiteral("yyyyMMdd"));
        if (!d.isValid()) fail(QStringLiteral("%1：欄位 %2 的值「%3」不是日期").arg(where, f.name, text));
        return d;
    }
    if (f.type == dbf::FieldType::Logical) return text == QStringLiteral("T") || text == QStringLiteral("1");
    return text;
}

void buildTable(const data::TableSchema& schema, const QString& csvPath, const QString& out) {
    QFile f(csvPath);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) fail(QStringLiteral("無法讀取 %1").arg(csvPath));
    QString all = QString::fromUtf8(f.readAll());
    if (all.startsWith(QChar(0xFEFF))) all.remove(0, 1);
    QStringList lines = all.split(u'\n');
    if (lines.isEmpty() || lines[0].trimmed().isEmpty()) fail(QStringLiteral("%1 沒有欄位名稱列").arg(csvPath));
    bool ok = true;
    QStringList names = splitCsv(lines[0].trimmed(), &ok);
    QList<int> columns;
    for (const auto& n : names) {
        int i = schema.fieldIndex(n.trimmed());
        if (i < 0) fail(QStringLiteral("%1：資料表 %2 沒有欄位 %3").arg(csvPath, schema.name, n));
        columns.append(i);
    }
    QList<QList<dbf::Value>> rows;
    for (int ln = 1; ln < lines.size(); ++ln) {
        QString line = lines[ln];
        if (line.endsWith(u'\r')) line.chop(1);
        if (line.trimmed().isEmpty()) continue;
        QString where = QStringLiteral("%1 第 %2 行").arg(csvPath).arg(ln + 1);
        QStringList cells = splitCsv(line, &ok);
        if (!ok || cells.size() != columns.size())
            fail(QStringLiteral("%1：欄數 %2 與欄位名稱列的 %3 不符").arg(where).arg(cells.size()).arg(columns.size()));
        QList<dbf::Value> row(schema.fields.size());
        for (int c = 0; c < cells.size(); ++c)
            row[columns[c]] = parseValue(schema.fields[columns[c]], cells[c], where);
        rows.append(std::move(row));
    }
    try {
        dbf::writeTable(out, schema.fields, rows);
    } catch (const Error& e) {
        fail(QStringLiteral("%1：%2").arg(csvPath, e.message()));
    }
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
            QString stem = rel.left(rel.size() - 4);
            const data::TableSchema* schema = nullptr;
            for (const auto* s : data::allSchemas())
                if (s->path.compare(stem, Qt::CaseInsensitive) == 0) schema = s;
            if (schema) {
                buildTable(*schema, file, QDir(outputDir).filePath(stem.toLower() + QStringLiteral(".dbf")));
                continue;
            }
        }
        QFile::remove(target);
        if (!QFile::copy(file, target)) fail(QStringLiteral("無法複製 %1").arg(file));
    }
    for (const QString& d : root::folders()) QDir(outputDir).mkpath(d);
}

} // namespace lorq::release
