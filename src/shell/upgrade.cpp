#include "shell/upgrade.h"
#include "data/schema.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace lorq::shell::upgrade {

namespace {

using dbf::FieldDef;
using dbf::FieldType;
using dbf::Table;

QString typeText(const FieldDef& f) {
    switch (f.type) {
    case FieldType::Character: return QStringLiteral("C(%1)").arg(f.width);
    case FieldType::Numeric:
    case FieldType::Float:
        return f.decimals ? QStringLiteral("N(%1,%2)").arg(f.width).arg(f.decimals) : QStringLiteral("N(%1)").arg(f.width);
    default: return QString(QChar(char(f.type)));
    }
}

// Whether every stored value of a field keeps its value under another definition: no text
// cut, no number that does not fit, no decimal dropped.
bool keepsValues(const Table& t, int field, const FieldDef& to) {
    const FieldDef& from = t.field(field);
    const bool textTo = to.type == FieldType::Character;
    const bool numberTo = to.type == FieldType::Numeric || to.type == FieldType::Float;
    if (!textTo && !numberTo) return from.type == to.type;
    if (from.type == FieldType::Memo) return false;
    for (int row = 0, rows = t.rowCount(); row < rows; ++row) {
        const dbf::Value v = t.value(row, field);
        if (textTo) {
            const QString s = from.isNumber() ? dbf::asNumber(v).normalized().toString(from.decimals) : dbf::asText(v);
            if (big5::width(text::rtrim(s)) > to.width) return false;
            continue;
        }
        Decimal d;
        if (from.isNumber()) {
            d = dbf::asNumber(v);
        } else if (from.type == FieldType::Character) {
            const QString s = dbf::asText(v).trimmed();
            if (s.isEmpty()) continue;
            auto parsed = Decimal::parse(s);
            if (!parsed) return false;
            d = *parsed;
        } else {
            return false;
        }
        if (d.roundHalfAway(to.decimals) != d) return false;
        if (d.withScale(to.decimals).toString(to.decimals).size() > to.width) return false;
    }
    return true;
}

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

// Copies a file into place: beside its final name first, renamed when complete.
void copyFile(const QString& from, const QString& to) {
    const QString part = to + QStringLiteral(".part");
    QFile::remove(part);
    QDir().mkpath(QFileInfo(to).absolutePath());
    if (!QFile::copy(from, part) || !QFile::rename(part, to)) {
        QFile::remove(part);
        throw Error(QStringLiteral("無法將 %1 複製到 %2").arg(native(from), native(to)));
    }
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

// Makes a missing table from its template, or empty at its current layout when there is no
// template either (the template archive could not be read, say).
void makeMissing(const Chain& chain, const data::TableSchema& schema, const QString& path) {
    if (!chain.templatePath.isEmpty()) {
        const QString from = root::table(chain.templatePath);
        if (QFileInfo::exists(from)) {
            if (chain.missing == WhenMissing::CopyFile) {
                copyFile(from, path);
            } else {
                Table::open(from).copyTo(path);
            }
            return;
        }
    }
    QList<FieldDef> fields = schema.fields;
    if (chain.createFields >= 0) fields = fields.mid(0, chain.createFields);
    Table::create(path, fields).close();
}

// The fields of a step, or why it cannot be taken.
std::optional<QString> stepRefused(const Table& t, const Step& step) {
    for (const Added& a : step.add) {
        if (t.hasField(a.name)) return QStringLiteral("已有欄位 %1").arg(a.name);
        if (!a.from.isEmpty() && !t.hasField(a.from)) return QStringLiteral("沒有欄位 %1").arg(a.from);
    }
    for (const auto& [from, to] : step.renames) {
        bool added = false;
        for (const Added& a : step.add) added = added || a.name.compare(from, Qt::CaseInsensitive) == 0;
        if (!added && !t.hasField(from)) return QStringLiteral("沒有欄位 %1").arg(from);
        if (t.hasField(to)) return QStringLiteral("已有欄位 %1").arg(to);
    }
    for (const auto& w : step.writes)
        if (!t.hasField(w.first)) return QStringLiteral("沒有欄位 %1").arg(w.first);
    return std::nullopt;
}

void takeStep(Table& t, const data::TableSchema& schema, const Step& step) {
    QList<Table::NewField> add;
    for (const Added& a : step.add) {
        FieldDef def = a.def ? *a.def : schema.field(a.name);
        add.append({def, a.start, a.from});
    }
    if (!add.isEmpty()) t.addFields(add);
    for (const auto& [from, to] : step.renames) t.renameField(from, to);
    for (const auto& [field, value] : step.writes)
        for (int row = 0, rows = t.rowCount(); row < rows; ++row) t.setValue(row, field, value);
}

} // namespace

QStringList run(QStringView table) { return run(chain(table)); }

QStringList run(const Chain& chain) {
    QStringList problems;
    const data::TableSchema* found = data::findSchema(chain.table);
    if (!found) return {QStringLiteral("沒有資料表 %1 的定義，未能更新結構").arg(chain.table)};
    const data::TableSchema& schema = *found;
    const QString path = root::table(schema.path);
    const QString name = chain.table;
    try {
        if (!Table::exists(path)) makeMissing(chain, schema, path);
    } catch (const Error& e) {
        problems.append(e.message());
        return problems;
    }

    Table t;
    try {
        t = Table::open(path, dbf::OpenMode::Exclusive);
    } catch (const Error& e) {
        problems.append(QStringLiteral("資料表 %1 未能更新結構：%2").arg(name, e.message()));
        return problems;
    }

    for (const Step& step : chain.steps) {
        if (t.fieldCount() != step.fields) continue;
        if (auto why = stepRefused(t, step)) {
            problems.append(QStringLiteral("資料表 %1 有 %2 個欄位，但%3，未能更新結構")
                                .arg(name)
                                .arg(t.fieldCount())
                                .arg(*why));
            break;
        }
        try {
            takeStep(t, schema, step);
        } catch (const Error& e) {
            problems.append(QStringLiteral("資料表 %1 未能更新結構：%2").arg(name, e.message()));
            break;
        }
    }

    for (const QString& field : chain.widths) {
        const int i = t.fieldIndex(field);
        if (i < 0) continue;
        FieldDef want = schema.field(field);
        want.name = t.field(i).name; // the stored name keeps its letter case
        if (t.field(i) == want) continue;
        if (!keepsValues(t, i, want)) {
            problems.append(QStringLiteral("資料表 %1 的欄位 %2 有資料放不進 %3，未調整欄寬")
                                .arg(name, t.field(i).name, typeText(want)));
            continue;
        }
        try {
            t.alterField(t.field(i).name, want);
        } catch (const Error& e) {
            problems.append(e.message());
        }
    }
    return problems;
}

} // namespace lorq::shell::upgrade
