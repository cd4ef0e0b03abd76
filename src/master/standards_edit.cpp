#include "master/standards_edit.h"
#include "master/standards.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/dbf/table.h"

namespace lorq::master::standards_edit {

namespace {

const QString kCategory = QStringLiteral("區分");
const QString kGrade = QStringLiteral("薪額");
const QString kPost = QStringLiteral("職務");
const QString kBasePay = QStringLiteral("月支");

// The views of each category. Under the previous standard the rows and key columns are the
// same and the amounts come from the 原 fields; no view adds rows there.
struct ViewDef {
    const char* category;
    int number;
    bool allRows;
    bool addsRows; // current standard only
    Column key;
    QList<Column> current;
    QList<Column> previous;
};

Column col(const char* field, const char* caption) { return {QString::fromUtf8(field), QString::fromUtf8(caption)}; }

const QList<ViewDef>& viewDefs() {
    static const QList<ViewDef> defs = {
        {"軍", 1, false, false, col("薪額", "薪額"),
         {col("月支", "月支薪額"), col("健保", "健保保額"), col("互助", "福利互助額")},
         {col("原月支", "月支薪額")}},
        {"軍", 2, false, false, col("職務", "官階"),
         {col("專業", "專業加給"), col("主管", "職務加給"), col("主管免稅", "職加免稅額")},
         {col("原專業", "專業加給"), col("原主管", "職務加給")}},
        {"公", 1, true, false, col("薪額", "薪點"),
         {col("月支", "月支薪額"), col("公保", "公保保額"), col("健保", "健保保額"), col("互助", "福利互助額")},
         {col("原月支", "月支薪額")}},
        {"公", 2, false, false, col("職務", "職等"),
         {col("專業", "專業加給"), col("主管", "職務加給"), col("主管免稅", "職加免稅額")},
         {col("原專業", "專業加給"), col("原主管", "職務加給")}},
        // The previous standard of the 警 rows is edited in views of the same shape as the
        // other categories', so that 原月支, 原專業 and 原主管 have a place on the screen.
        {"警", 1, true, false, col("薪額", "薪額"),
         {col("月支", "月支薪額"), col("公保", "公保保額"), col("健保", "健保保額"), col("互助", "公教互助額"),
          col("警助", "警察互助額")},
         {col("原月支", "月支薪額")}},
        {"警", 2, false, false, col("職務", "職等"),
         {col("專業", "專業加給"), col("主管", "職務加給"), col("主管免稅", "職加免稅額"), col("技術", "技術加給"),
          col("警勤", "危險加給")},
         {col("原專業", "專業加給"), col("原主管", "職務加給")}},
        {"員", 0, true, false, col("薪額", "薪額"),
         {col("月支", "月支薪額"), col("專業", "專業加給"), col("健保", "健保保額"), col("勞保", "勞保保額")},
         {col("原月支", "月支薪額"), col("原專業", "專業加給")}},
        {"工", 1, true, false, col("薪額", "薪點"),
         {col("月支", "月支薪額"), col("互助", "福利互助額")},
         {col("原月支", "月支薪額")}},
        {"工", 2, false, true, col("職務", "職務"),
         {col("專業", "專業加給")},
         {col("原專業", "專業加給")}},
        {"醫", 0, true, false, col("職務", "級別"),
         {col("專業", "專業加給")},
         {col("原專業", "專業加給")}},
        {"職", 0, true, true, col("職務", "職務"),
         {col("月支", "月支薪額"), col("專業", "專業加給"), col("主管", "職務加給"), col("主管免稅", "職加免稅額"),
          col("公保", "公保保額"), col("勞保", "勞保保額"), col("健保", "健保保額")},
         {col("原月支", "月支薪額"), col("原專業", "專業加給"), col("原主管", "職務加給")}},
        {"教", 1, true, false, col("薪額", "薪額"),
         {col("月支", "月支薪額"), col("專業分", "專業有教分"), col("專業", "專業加給")},
         {col("原月支", "月支薪額"), col("原專業分", "專業有教分"), col("原專業", "專業加給")}},
        {"教", 2, false, true, col("職務", "職務"),
         {col("主管", "職務加給"), col("主管免稅", "職加免稅額")},
         {col("原主管", "職務加給")}},
        // As for 警: the previous standard's 原月支 of the 保 levels.
        {"保", 0, true, true, col("薪額", "級別"),
         {col("月支", "月支薪額")},
         {col("原月支", "月支薪額")}},
    };
    return defs;
}

bool inCategory(const dbf::Table& a2, int row, const QString& category) {
    return text::trim(a2.text(row, kCategory)) == category;
}

} // namespace

const QList<Category>& categories() {
    auto c = [](const char* caption, const char* code, QStringList views = {}) {
        return Category{QString::fromUtf8(caption), QString::fromUtf8(code), std::move(views)};
    };
    const QStringList byGrade = {QStringLiteral("薪額有關"), QStringLiteral("職務有關")};
    static const QList<Category> all = {
        c("軍", "軍", {QStringLiteral("薪額有關"), QStringLiteral("階級有關")}),
        c("公", "公", {QStringLiteral("俸點有關"), QStringLiteral("職等有關")}),
        c("警消", "警", byGrade),
        c("員", "員"),
        c("工", "工", {QStringLiteral("薪點有關"), QStringLiteral("職務有關")}),
        c("醫", "醫"),
        c("職", "職"),
        c("教", "教", byGrade),
        c("保", "保"),
    };
    return all;
}

const Category* findCategory(QStringView code) {
    for (const Category& c : categories())
        if (c.code == code) return &c;
    return nullptr;
}

QStringList View::amountFields() const {
    QStringList out;
    for (const Column& c : amounts) out.append(c.field);
    return out;
}

std::optional<View> view(QStringView category, int number, Year year) {
    for (const ViewDef& d : viewDefs()) {
        if (QString::fromUtf8(d.category) != category || d.number != number) continue;
        View v;
        v.category = QString::fromUtf8(d.category);
        v.number = d.number;
        v.year = year;
        v.key = d.key;
        v.amounts = year == Year::Current ? d.current : d.previous;
        v.allRows = d.allRows;
        v.addsRows = d.addsRows && year == Year::Current;
        return v;
    }
    return std::nullopt;
}

QList<int> listedRows(const dbf::Table& a2, const View& v) {
    QList<int> out;
    for (int r : a2.visibleRows()) {
        if (!inCategory(a2, r, v.category)) continue;
        if (!v.allRows && text::trim(a2.text(r, v.key.field)).isEmpty()) continue;
        out.append(r);
    }
    return out;
}

QList<int> fillScratch(const dbf::Table& a2, const View& v, const QString& path) {
    auto def = [&](const QString& field) {
        int i = a2.fieldIndex(field);
        if (i < 0) throw Error(QStringLiteral("資料表 %1 沒有欄位 %2").arg(a2.name(), field));
        return a2.field(i);
    };
    QList<dbf::FieldDef> fields{def(v.key.field)};
    for (const Column& c : v.amounts) fields.append(def(c.field));
    const QList<int> rows = listedRows(a2, v);
    QList<QList<dbf::Value>> values;
    values.reserve(rows.size());
    for (int r : rows) {
        QList<dbf::Value> row{a2.value(r, v.key.field)};
        for (const Column& c : v.amounts) row.append(a2.value(r, c.field));
        values.append(std::move(row));
    }
    dbf::writeTable(path, fields, values);
    return rows;
}

int targetRow(const dbf::Table& a2, const View& v, const QString& key, int listedFrom) {
    const QString k = text::trim(key);
    // A row edited in the grid goes back into the row it shows, even when an earlier row of
    // the category has the same key (the post rows of a grade view all show a blank grade).
    if (listedFrom >= 0 && listedFrom < a2.rowCount() && inCategory(a2, listedFrom, v.category) &&
        text::trim(a2.text(listedFrom, v.key.field)) == k)
        return listedFrom;
    if (k.isEmpty()) return -1;
    for (int r : a2.visibleRows())
        if (inCategory(a2, r, v.category) && text::trim(a2.text(r, v.key.field)) == k) return r;
    return -1;
}

bool keyTaken(const dbf::Table& a2, const View& v, const QString& key, int listedFrom) {
    const int r = targetRow(a2, v, key, -1);
    return r >= 0 && r != listedFrom;
}

namespace {

// New 工 posts go into the first 工 row without a post, so that the 工 rows stay together.
int freeWorkerRow(const dbf::Table& a2) {
    for (int r : a2.visibleRows())
        if (inCategory(a2, r, QStringLiteral("工")) && text::trim(a2.text(r, kPost)).isEmpty()) return r;
    return -1;
}

// Makes a row of a new key: -1 when there is no room for it.
int addRow(dbf::Table& a2, const View& v, const QString& key) {
    if (v.category == u"工") {
        const int r = freeWorkerRow(a2);
        if (r >= 0) a2.setText(r, kPost, key);
        return r;
    }
    return a2.append({{kCategory, v.category}, {v.key.field, key}});
}

} // namespace

bool canAddRow(const dbf::Table& a2, const View& v) {
    if (!v.addsRows) return false;
    return v.category != u"工" || freeWorkerRow(a2) >= 0;
}

WriteResult writeBack(dbf::Table& a2, const View& v, const dbf::Table& scratch, int scratchRow, int listedFrom,
                      bool keyLeft) {
    WriteResult result;
    const QString key = text::trim(scratch.text(scratchRow, v.key.field));
    int target = targetRow(a2, v, key, listedFrom);
    if (target < 0) {
        if (!keyLeft || !v.addsRows || key.isEmpty()) return result;
        target = addRow(a2, v, key);
        if (target < 0) {
            result.outcome = WriteResult::Outcome::NoFreeWorkerRow;
            return result;
        }
        result.outcome = WriteResult::Outcome::Added;
    } else {
        result.outcome = WriteResult::Outcome::Written;
    }
    result.row = target;

    QList<std::pair<QString, dbf::Value>> values;
    for (const Column& c : v.amounts) values.append({c.field, scratch.value(scratchRow, c.field)});
    // A 職 post with a monthly pay doubles as a base-pay grade under its own name.
    if (v.category == u"職" && v.year == Year::Current) {
        const bool paid = !dbf::asNumber(scratch.value(scratchRow, kBasePay)).isZero();
        values.append({kGrade, paid ? text::trim(a2.text(target, kPost)) : QString()});
    }
    a2.setValues(target, values);
    return result;
}

int removeRowsWithoutPay(dbf::Table& a2) {
    int removed = 0;
    const PayStandards standards = PayStandards::fromTable(a2); // kept alive for the loop
    for (const StandardRow& r : standards.rows()) {
        if (r.carriesPay()) continue;
        a2.markDeleted(r.record);
        ++removed;
    }
    a2.pack();
    return removed;
}

} // namespace lorq::master::standards_edit
