/*
 * Brings a permanent table to its current layout by following a chain of steps. A missing table is
 * made first, then opened exclusively. `plan` folds the steps and width changes into one field
 * list for a single rewrite; when it gives up or the rewrite throws, `runStepwise` applies them
 * one after another. Both paths make the same checks with the same wording, so a change to one
 * belongs in the other too. What could not be done is collected as text and returned to the
 * caller.
 */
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

// Gives the type as the messages show it: a number of width 8 with 2 decimals is "N(8,2)", without
// decimals "N(8)". Types other than text and numbers show their one-character code.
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
    // For targets other than text or number there is no conversion to test, so only an unchanged
    // type passes.
    if (!textTo && !numberTo) return from.type == to.type;
    if (from.type == FieldType::Memo) return false;
    for (int row = 0, rows = t.rowCount(); row < rows; ++row) {
        const dbf::Value v = t.value(row, field);
        if (textTo) {
            // A number is measured as the text it would become, with its field's decimals. The
            // width is that of `big5::width`, not the count of QString characters, and trailing
            // blanks do not count.
            const QString s = from.isNumber() ? dbf::asNumber(v).normalized().toString(from.decimals) : dbf::asText(v);
            if (big5::width(text::rtrim(s)) > to.width) return false;
            continue;
        }
        Decimal d;
        if (from.isNumber()) {
            d = dbf::asNumber(v);
        } else if (from.type == FieldType::Character) {
            const QString s = dbf::asText(v).trimmed();
            // Blank text is no obstacle to a numeric field; text that does not parse as a number
            // is.
            if (s.isEmpty()) continue;
            auto parsed = Decimal::parse(s);
            if (!parsed) return false;
            d = *parsed;
        } else {
            return false;
        }
        // Rounding must change nothing: for 2 decimals, 12.30 passes, while 12.345 becomes 12.35
        // and is refused.
        if (d.roundHalfAway(to.decimals) != d) return false;
        // The width includes the decimal point and a sign: 12.5 with 2 decimals is "12.50", five
        // characters, and does not fit a width of 4.
        if (d.withScale(to.decimals).toString(to.decimals).size() > to.width) return false;
    }
    return true;
}

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

// Copies a file into place: beside its final name first, renamed when complete.
void copyFile(const QString& from, const QString& to) {
    const QString part = to + QStringLiteral(".part");
    // `QFile::copy` does not overwrite, so a part file left by an interrupted copy would make this
    // one fail.
    QFile::remove(part);
    QDir().mkpath(QFileInfo(to).absolutePath());
    if (!QFile::copy(from, part) || !QFile::rename(part, to)) {
        QFile::remove(part);
        throw Error(QStringLiteral("無法將 %1 複製到 %2").arg(native(from), native(to)));
    }
    // The copy takes over the source's permissions; a read-only template would otherwise leave a
    // table that cannot be written.
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

// Makes a missing table from its template, or empty at its current layout when there is no
// template either (the template archive could not be read, say).
void makeMissing(const Chain& chain, const data::TableSchema& schema, const QString& path) {
    if (!chain.templatePath.isEmpty()) {
        const QString from = root::table(chain.templatePath);
        if (QFileInfo::exists(from)) {
            // `CopyFile` takes the template's file as it is; the other case has the table class
            // write the copy.
            if (chain.missing == WhenMissing::CopyFile) {
                copyFile(from, path);
            } else {
                Table::open(from).copyTo(path);
            }
            return;
        }
    }
    QList<FieldDef> fields = schema.fields;
    // A negative `createFields` means the whole schema. With 12, only the first 12 fields are
    // created, and a step that expects 12 fields can then carry the table on.
    if (chain.createFields >= 0) fields = fields.mid(0, chain.createFields);
    // Closed at once, because `run` opens the table again for exclusive use.
    Table::create(path, fields).close();
}

// The fields of a step, or why it cannot be taken.
std::optional<QString> stepRefused(const Table& t, const Step& step) {
    // The whole step is checked before `takeStep` changes anything, so a refused step leaves the
    // table untouched.
    for (const Added& a : step.add) {
        if (t.hasField(a.name)) return QStringLiteral("已有欄位 %1").arg(a.name);
        if (!a.from.isEmpty() && !t.hasField(a.from)) return QStringLiteral("沒有欄位 %1").arg(a.from);
    }
    for (const auto& [from, to] : step.renames) {
        // A rename may start from a field that this same step adds, since additions are carried
        // out first.
        bool added = false;
        for (const Added& a : step.add) added = added || a.name.compare(from, Qt::CaseInsensitive) == 0;
        if (!added && !t.hasField(from)) return QStringLiteral("沒有欄位 %1").arg(from);
        if (t.hasField(to)) return QStringLiteral("已有欄位 %1").arg(to);
    }
    for (const auto& w : step.writes)
        if (!t.hasField(w.first)) return QStringLiteral("沒有欄位 %1").arg(w.first);
    return std::nullopt;
}

// The order matters: additions first, because a rename may refer to one of them, and writes last.
// A write puts the same value into every row, whatever the field held.
void takeStep(Table& t, const data::TableSchema& schema, const Step& step) {
    QList<Table::NewField> add;
    for (const Added& a : step.add) {
        // A definition given by the step takes precedence over the one in the schema.
        FieldDef def = a.def ? *a.def : schema.field(a.name);
        add.append({def, a.start, a.from});
    }
    if (!add.isEmpty()) t.addFields(add);
    for (const auto& [from, to] : step.renames) t.renameField(from, to);
    for (const auto& [field, value] : step.writes)
        for (int row = 0, rows = t.rowCount(); row < rows; ++row) t.setValue(row, field, value);
}

void runStepwise(Table& t, const Chain& chain, const data::TableSchema& schema, const QString& name,
                 QStringList& problems) {
    for (const Step& step : chain.steps) {
        // The field count tells which layout the table has. With steps for 10 and 12 fields, a
        // table of 10 that gains two in the first step then matches the second; a table of 12
        // starts at the second.
        if (t.fieldCount() != step.fields) continue;
        if (auto why = stepRefused(t, step)) {
            problems.append(QStringLiteral("資料表 %1 有 %2 個欄位，但%3，未能更新結構")
                                .arg(name)
                                .arg(t.fieldCount())
                                .arg(*why));
            // Later steps build on this one, so they are not tried; the width changes below still
            // are.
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
        // Checked against the stored rows first, so a field whose data would be damaged keeps its
        // old definition and the others go on.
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
}


// The complete field list that the rewrite should produce, with the steps and width changes that
// had to be left out.
struct Plan {
    QList<Table::Reshaped> fields;
    QStringList problems;
};

// Ignores letter case; -1 when no planned field has the name.
int planIndex(const QList<Table::Reshaped>& fields, QStringView name) {
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].def.name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// The steps and width changes of a chain as one list of fields, each with the stored field
// whose values it takes or its start value. Empty where a step would convert a value twice.
std::optional<Plan> plan(const Table& t, const Chain& chain, const data::TableSchema& schema, const QString& name) {
    Plan out;
    QList<Table::Reshaped>& f = out.fields;
    // Each field starts out reading itself, so a chain with nothing to do yields the present
    // layout.
    for (const FieldDef& d : t.fields()) f.append({d, d.name, {}});
    // The stored field that each planned field reads, -1 for a start value.
    QList<int> source;
    // `source` runs parallel to `f`: whatever appends to one must append to the other, or later
    // lookups read the wrong stored field.
    for (int i = 0; i < t.fieldCount(); ++i) source.append(i);
    auto has = [&](const QString& n) { return planIndex(f, n) >= 0; };
    for (const Step& step : chain.steps) {
        // The planned size stands in for the table's field count, as the table itself does not
        // change while planning.
        if (f.size() != step.fields) continue;
        QString why;
        for (const Added& a : step.add) {
            // Only the first reason is kept, as `stepRefused` returns at the first one it finds.
            if (why.isEmpty() && has(a.name)) why = QStringLiteral("已有欄位 %1").arg(a.name);
            if (why.isEmpty() && !a.from.isEmpty() && !has(a.from)) why = QStringLiteral("沒有欄位 %1").arg(a.from);
        }
        for (const auto& [from, to] : step.renames) {
            if (!why.isEmpty()) break;
            bool added = false;
            for (const Added& a : step.add) added = added || a.name.compare(from, Qt::CaseInsensitive) == 0;
            if (!added && !has(from)) why = QStringLiteral("沒有欄位 %1").arg(from);
            else if (has(to)) why = QStringLiteral("已有欄位 %1").arg(to);
        }
        for (const auto& w : step.writes)
            if (why.isEmpty() && !has(w.first)) why = QStringLiteral("沒有欄位 %1").arg(w.first);
        if (!why.isEmpty()) {
            out.problems.append(
                QStringLiteral("資料表 %1 有 %2 個欄位，但%3，未能更新結構").arg(name).arg(f.size()).arg(why));
            break;
        }
        for (const Added& a : step.add) {
            FieldDef def = a.def ? *a.def : schema.field(a.name);
            if (a.from.isEmpty()) {
                f.append({def, {}, a.start});
                source.append(-1);
                continue;
            }
            const int i = planIndex(f, a.from);
            // A rewrite converts each value once, straight from the stored field. If A is stored
            // as text, one step adds B from it as a number and a later step adds D from B, then D
            // would need two conversions, so the plan is given up.
            if (source[i] < 0 || f[i].def.type != t.field(source[i]).type || f[i].def.width != t.field(source[i]).width ||
                f[i].def.decimals != t.field(source[i]).decimals)
                return std::nullopt;
            f.append({def, t.field(source[i]).name, {}});
            source.append(source[i]);
        }
        // Only the new name changes; `from` still holds the stored name, so the values follow the
        // field.
        for (const auto& [from, to] : step.renames) f[planIndex(f, from)].def.name = to;
        for (const auto& [field, value] : step.writes) {
            const int i = planIndex(f, field);
            // The written value replaces the link to stored data, and the -1 makes a later
            // addition from this field give up the plan.
            f[i].from.clear();
            f[i].start = value;
            source[i] = -1;
        }
    }
    for (const QString& field : chain.widths) {
        const int i = planIndex(f, field);
        if (i < 0) continue;
        FieldDef want = schema.field(field);
        want.name = f[i].def.name; // the stored name keeps its letter case
        if (f[i].def == want) continue;
        // `keepsValues` can examine stored rows only, so a field filled from a start value, or
        // already planned with another definition, is left to the step-by-step path.
        if (source[i] < 0) return std::nullopt;
        const FieldDef& stored = t.field(source[i]);
        if (f[i].def.type != stored.type || f[i].def.width != stored.width || f[i].def.decimals != stored.decimals)
            return std::nullopt;
        // A refused width is noted and the field keeps its definition; the rest of the plan still
        // holds.
        if (!keepsValues(t, source[i], want)) {
            out.problems.append(QStringLiteral("資料表 %1 的欄位 %2 有資料放不進 %3，未調整欄寬")
                                    .arg(name, f[i].def.name, typeText(want)));
            continue;
        }
        f[i].def = want;
    }
    return out;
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
        // Without a file there is nothing to open, so the run of this table ends here.
        return problems;
    }

    Table t;
    try {
        // Changing the layout rewrites the table, so it must not be shared meanwhile. If it cannot
        // be held alone, the reason is returned and the layout stays as it is.
        t = Table::open(path, dbf::OpenMode::Exclusive);
    } catch (const Error& e) {
        problems.append(QStringLiteral("資料表 %1 未能更新結構：%2").arg(name, e.message()));
        return problems;
    }

    // All the steps and width changes of the login in one rewrite of the table; where they
    // cannot be planned so (or the rewrite refuses a value), one rewrite per step as before.
    if (auto planned = plan(t, chain, schema, name)) {
        try {
            t.reshape(planned->fields);
            // Added only after the rewrite has succeeded: otherwise `runStepwise` would report the
            // same problems a second time.
            problems += planned->problems;
            return problems;
        } catch (const Error&) {
            // the step-by-step path below says which step refused what
        }
    }
    runStepwise(t, chain, schema, name, problems);
    return problems;
}

} // namespace lorq::shell::upgrade
