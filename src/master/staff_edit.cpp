/*
 * Moves staff records between the tables and the edit form, and supplies the searches, browsing
 * orders and export rows around them. readForm() fills a StaffForm from a b1 row and its b2
 * override; save() turns the form back into fields with storedValues(), checks them, and writes
 * b1, b2 and the grade table in that order. The caption table sets which fields take part in both
 * directions. Row numbers are the common currency of the searches, with -1 for no match, and they
 * hold only until a table is packed.
 */
#include "master/staff_edit.h"
#include "data/schema.h"
#include "master/address.h"
#include "master/codetables.h"
#include "master/staff.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/core/root.h"
#include "platform/dbf/query.h"
#include "platform/dbf/table.h"
#include <QDir>
#include <algorithm>

namespace lorq::master::staff {

namespace {

const QString kName = QStringLiteral("姓名");
const QString kNo = QStringLiteral("no");
// The choice for "none" in the category and insurance lists; storedValues() saves it as an empty
// text.
const QString kNone = QStringLiteral("無");

// The table built from this drives screenFields(), and with it both reading and saving, so a field
// absent from it is neither loaded nor stored. The staff number is absent, and save() handles it
// separately.
struct Caption {
    const char16_t* field;
    const char16_t* caption;
};

// The screen fields with the captions of their boxes, in table order.
const Caption kCaptions[] = {
    {u"姓名", u"姓名"},         {u"身分證", u"身分證號"},     {u"證號別", u"證號別"},
    {u"錯誤", u"註記"},         {u"業別", u"業別"},           {u"縣市", u"戶籍縣市"},
    {u"鄉鎮", u"鄉鎮"},         {u"郵號", u"郵號"},           {u"地址", u"村里門牌"},
    {u"單位", u"單位"},         {u"職稱", u"職務"},           {u"職等", u"職等"},
    {u"支薪", u"支薪類別"},     {u"日", u"到職日期"},         {u"退_年", u"離職日期"},
    {u"區月", u"月支薪額類別"}, {u"月支", u"月支薪額"},       {u"月支比", u"月支薪額比例"},
    {u"區專", u"專業加給類別"}, {u"專業", u"專業加給"},       {u"專業比", u"專業加給比例"},
    {u"區主", u"主管加給類別"}, {u"主管", u"主管加給"},       {u"主管比", u"主管加給比例"},
    {u"技術", u"技術"},         {u"警勤", u"危險"},           {u"上限", u"上限"},
    {u"地", u"無地加"},         {u"保險", u"保險類別"},       {u"保比", u"保費比"},
    {u"健保口", u"含本人健口"}, {u"眷1", u"健保眷屬1"},       {u"眷2", u"健保眷屬2"},
    {u"眷3", u"健保眷屬3"},     {u"眷4", u"健保眷屬4"},       {u"退", u"無退休撫卹"},
    {u"抵扣", u"抵扣額"},       {u"扶養", u"扶養人數"},       {u"行庫", u"轉帳行庫"},
    {u"帳號", u"轉帳帳號"},     {u"優行", u"優惠行庫"},       {u"優惠", u"優惠帳號"},
    {u"mail", u"E-mail"},       {u"稅", u"預設扣稅額"},       {u"健減", u"自付健保減免"},
    {u"健免", u"減免健口數"},   {u"身1", u"眷屬身分證1"},     {u"身2", u"眷屬身分證2"},
    {u"身3", u"眷屬身分證3"},   {u"身4", u"眷屬身分證4"},     {u"勞退", u"勞工退休"},
    {u"離儲", u"加離職儲金"},   {u"勞退比", u"自付比"},       {u"勞退額", u"月提工資"},
    {u"扣方", u"固定薪資扣稅方式選擇"}, {u"註", u"備註"},     {u"免二", u"免二代健保"},
    {u"地加級別", u"地加級別"}, {u"行庫a", u"備用行庫"},      {u"帳號a", u"備用行庫轉帳帳號"},
    {u"私退撫自付", u"退撫自付增提"}, {u"新制退撫", u"新制退撫"},
};

const data::TableSchema& staffSchema() { return data::schema(u"b1"); }

QString upper(const QString& s) { return s.toUpper(); }

// The first character of a text that the Big5 code page lacks; empty when there is none.
QString firstOutsideBig5(const QString& s) {
    for (int i = 0; i < s.size(); ++i) {
        // A character outside the basic plane takes two QChars. Both are tested together, so the
        // message can name the whole character.
        const int n = (s[i].isHighSurrogate() && i + 1 < s.size()) ? 2 : 1;
        const QString c = s.mid(i, n);
        if (!big5::encode(c)) return c;
        i += n - 1;
    }
    return QString();
}

// The rounded number is measured as text, with sign and decimal point. With width 5 and one
// decimal, 999.94 becomes 999.9 and fits, while 999.95 becomes 1000.0, six characters, and is
// refused.
bool fits(const dbf::FieldDef& f, const Decimal& d) {
    const Decimal r = d.roundHalfAway(f.decimals).withScale(f.decimals);
    return r.toString(f.decimals).size() <= f.width;
}

// Every value must be storable before anything is written.
void checkStorable(const QList<std::pair<QString, dbf::Value>>& values, const data::TableSchema& schema) {
    // Texts are checked for characters and width, numbers for width; values of other types pass
    // unchecked. The first problem throws, and save() calls this before it writes.
    for (const auto& [field, v] : values) {
        const dbf::FieldDef& f = schema.field(field);
        if (const QString* s = std::get_if<QString>(&v)) {
            if (const QString c = firstOutsideBig5(*s); !c.isEmpty())
                throw Error(QStringLiteral("「%1」含有 Big5 字集沒有的字「%2」，無法存檔，請改用其他寫法")
                                .arg(fieldCaption(field), c));
            // The store would cut a longer text; the clerk shortens it instead (the address
            // grows when it is turned into full width).
            if (f.type == dbf::FieldType::Character && big5::width(*s) > f.width)
                throw Error(QStringLiteral("「%1」超過 %2 個位元組（中文字每字 2 個），無法存檔，請縮短")
                                .arg(fieldCaption(field))
                                .arg(f.width));
        } else if (const Decimal* d = std::get_if<Decimal>(&v); d && f.isNumber() && !fits(f, *d)) {
            throw Error(QStringLiteral("「%1」的數值 %2 超出可存的位數，無法存檔")
                            .arg(fieldCaption(field), d->normalized().toString()));
        }
    }
}

// The sort is stable, so people with the same name keep the order in which they were found.
QList<NamedPerson> orderedByName(QList<NamedPerson> people) {
    std::stable_sort(people.begin(), people.end(),
                     [](const NamedPerson& a, const NamedPerson& b) { return big5::compare(a.name, b.name) < 0; });
    return people;
}

} // namespace

const QStringList& screenFields() {
    static const QStringList fields = [] {
        QStringList out;
        for (const Caption& c : kCaptions) out.append(QString::fromUtf16(c.field));
        return out;
    }();
    return fields;
}

// A field without a caption is returned under its own name, so an error message can still point to
// it.
QString fieldCaption(QStringView field) {
    for (const Caption& c : kCaptions)
        if (field == QStringView(c.field)) return QString::fromUtf16(c.caption);
    return field.toString();
}

QString StaffForm::text(const QString& field) const { return text::trim(dbf::asText(values.value(field))); }
Decimal StaffForm::number(const QString& field) const { return dbf::asNumber(values.value(field)); }
QDate StaffForm::date(const QString& field) const {
    // A missing field, or a value that is not a date, gives a null QDate.
    const dbf::Value v = values.value(field);
    const QDate* d = std::get_if<QDate>(&v);
    return d ? *d : QDate();
}

int overrideRow(const dbf::Table& b2, QStringView no) {
    const QString n = text::trim(no);
    // A blank number matches nothing; otherwise it would find a row whose own number is blank.
    if (n.isEmpty()) return -1;
    for (int r : b2.visibleRows())
        if (b2.trimmed(r, kNo) == n) return r;
    return -1;
}

StaffForm readForm(const dbf::Table& b1, int row, const dbf::Table& b2) {
    StaffForm form;
    for (const QString& field : screenFields()) {
        // A table without one of the fields is still readable; that field just stays unset in the
        // form.
        if (!b1.hasField(field)) continue;
        dbf::Value v = b1.value(row, field);
        // A memo loses only its trailing blanks, so an indented first line survives. Other texts
        // are trimmed at both ends.
        if (const QString* s = std::get_if<QString>(&v))
            v = b1.field(b1.fieldIndex(field)).type == dbf::FieldType::Memo ? text::rtrim(*s) : text::trim(*s);
        form.set(field, v);
    }
    // The existence of an override row is itself the mark for fixed amounts; without one the form
    // keeps its defaults.
    const int o = overrideRow(b2, b1.trimmed(row, kNo));
    if (o >= 0) {
        form.fixedInsured = true;
        form.insured = b2.integer(o, u"保額");
        form.health = b2.integer(o, u"健額");
    }
    return form;
}

QList<std::pair<QString, dbf::Value>> storedValues(const StaffForm& form) {
    const data::TableSchema& schema = staffSchema();
    auto text = [&](const QString& f) { return form.text(f); };

    // A category stands only with its key.
    auto category = [&](const QString& cat, const QString& key) {
        // With 區專 filled in but 專業 empty, the category is stored empty, just as it is for 無.
        const QString c = text(cat);
        return (c == kNone || text(key).isEmpty()) ? QString() : c;
    };
    const QString baseCategory = category(QStringLiteral("區月"), QStringLiteral("月支"));
    QString insurance = text(QStringLiteral("保險"));
    if (insurance == kNone) insurance.clear();
    // The test uses the category after the rule above: 軍 with a filled 月支 clears the insurance,
    // but 軍 with an empty 月支 has already become empty and leaves it alone.
    if (baseCategory == QStringLiteral("軍")) insurance.clear();

    QList<std::pair<QString, dbf::Value>> out;
    for (const QString& field : screenFields()) {
        const dbf::FieldDef& f = schema.field(field);
        dbf::Value v;
        // The fields with rules of their own come first, because the type tests further down would
        // otherwise take them as ordinary text.
        if (field == u"區月") v = baseCategory;
        else if (field == u"區專") v = category(field, QStringLiteral("專業"));
        else if (field == u"區主") v = category(field, QStringLiteral("主管"));
        else if (field == u"保險") v = insurance;
        else if (field.startsWith(u"身")) v = upper(text(field)); // 身分證, 身1 to 身4
        else if (field == u"地址") v = address::stored(text(field));
        else if (field == u"證號別") v = storedIdKind(text(field));
        else if (f.type == dbf::FieldType::Memo) v = text::rtrim(dbf::asText(form.values.value(field)));
        else if (f.isText()) v = text(field);
        else if (f.isNumber()) v = form.number(field);
        else if (f.type == dbf::FieldType::Date) v = form.date(field);
        else v = form.values.value(field);
        out.append({field, v});
    }
    return out;
}

// A form without a name returns nullopt with nothing written. All checks that can refuse the form
// run before the first write, so a refused form leaves b1 and b2 as they were.
std::optional<Saved> save(const SaveTables& t, const StaffForm& form, QStringView currentNo) {
    if (form.text(kName).isEmpty()) return std::nullopt;

    QList<std::pair<QString, dbf::Value>> values = storedValues(form);
    checkStorable(values, staffSchema());
    const data::TableSchema& overrides = data::schema(u"b2");
    const QList<std::pair<QString, dbf::Value>> amounts = {
        {QStringLiteral("保額"), Decimal(form.insured)},
        {QStringLiteral("健額"), Decimal(form.health)},
    };
    // The two amounts are checked only when they are going to be stored.
    if (form.fixedInsured) {
        for (const auto& [field, v] : amounts)
            if (!fits(overrides.field(field), dbf::asNumber(v)))
                throw Error(QStringLiteral("「%1」的金額 %2 超出可存的位數，無法存檔")
                                .arg(field == u"保額" ? QStringLiteral("保險額") : QStringLiteral("健保額"))
                                .arg(dbf::asNumber(v).toString()));
    }

    Saved saved;
    saved.row = findByNumber(t.b1, currentNo);
    if (saved.row >= 0) {
        saved.no = t.b1.trimmed(saved.row, kNo);
        // The values do not include the staff number, so editing a person cannot change it.
        t.b1.setValues(saved.row, values);
    } else {
        // The number is issued after the checks, so a refused form does not use one up. It is then
        // put in front of the values, which lack it.
        saved.no = issueNumber();
        values.prepend({kNo, saved.no});
        saved.row = t.b1.append(values);
        saved.created = true;
    }

    // The new override row first, then the old one away: the person is never left without
    // the amounts the clerk fixed.
    QList<int> old;
    // The old rows are collected before the new one is appended; collected afterwards, the new row
    // would be in the list and be deleted with them. Several rows for one number are all replaced.
    for (int r : t.b2.visibleRows())
        if (t.b2.trimmed(r, kNo) == saved.no) old.append(r);
    if (form.fixedInsured) {
        QList<std::pair<QString, dbf::Value>> row = amounts;
        row.prepend({kNo, saved.no});
        t.b2.append(row);
    }
    // Packing waits until every old row is marked, because it renumbers rows and would make the
    // rest of the list point elsewhere. When the amounts are no longer fixed, this step alone
    // removes the override.
    for (int r : old) t.b2.markDeleted(r);
    if (!old.isEmpty()) t.b2.pack();

    saved.gradeAdded = codes::addGrade(t.a4, form.text(QStringLiteral("職等")));
    return saved;
}

int findByNumber(const dbf::Table& b1, QStringView no) {
    const QString n = text::trim(no);
    if (n.isEmpty()) return -1;
    for (int r : b1.visibleRows())
        if (b1.trimmed(r, kNo) == n) return r;
    return -1;
}

// With several people of the same name, the first visible row wins.
int findByName(const dbf::Table& b1, QStringView name) {
    const QString n = text::trim(name);
    if (n.isEmpty()) return -1;
    for (int r : b1.visibleRows())
        if (b1.trimmed(r, kName) == n) return r;
    return -1;
}

// The comparison is exact, and storedValues() saves ids in capitals, so an id typed in small
// letters does not match a row saved that way.
int findById(const dbf::Table& b1, QStringView id) {
    const QString n = text::trim(id);
    if (n.isEmpty()) return -1;
    for (int r : b1.visibleRows())
        if (b1.trimmed(r, u"身分證") == n) return r;
    return -1;
}

// Only the leading digits count: "12a" gives "00012", and an empty entry gives "00000". The loop
// stops as soon as the value passes the highest number, which also keeps it from overflowing, so
// "123456" gives "99999".
QString paddedNumber(QStringView typed) {
    const QString t = text::trim(typed);
    int value = 0;
    for (QChar c : t) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) break;
        value = value * 10 + (c.unicode() - '0');
        if (value > kHighestNumber) break;
    }
    return formatNumber(std::min(value, kHighestNumber));
}

QList<NamedPerson> namesBeginning(const dbf::Table& b1, QStringView first) {
    QList<NamedPerson> out;
    // Every name begins with an empty text, so without this test the whole staff would be listed.
    if (first.isEmpty()) return out;
    for (int r : b1.visibleRows()) {
        const QString name = b1.trimmed(r, kName);
        if (!name.isEmpty() && name.startsWith(first)) out.append({name, b1.trimmed(r, kNo)});
    }
    return orderedByName(out);
}

// An empty value is a valid search here and finds the people whose field is blank.
QList<NamedPerson> staffWhere(const dbf::Table& b1, const QString& field, QStringView value) {
    const QString v = text::trim(value);
    QList<NamedPerson> out;
    for (int r : b1.visibleRows())
        if (b1.trimmed(r, field) == v) out.append({b1.trimmed(r, kName), b1.trimmed(r, kNo)});
    return orderedByName(out);
}

QStringList distinctDescending(const dbf::Table& b1, const QString& field) {
    QStringList out;
    for (int r : b1.visibleRows()) {
        const QString v = b1.trimmed(r, field);
        if (!v.isEmpty() && !out.contains(v)) out.append(v);
    }
    // The arguments are compared for greater, which gives the descending order.
    std::stable_sort(out.begin(), out.end(), [](const QString& a, const QString& b) { return big5::compare(a, b) > 0; });
    return out;
}

QList<int> browseRows(const dbf::Table& b1, BrowseOrder order) {
    QList<int> rows = b1.visibleRows();
    if (order == BrowseOrder::Stored) return rows;
    struct Key {
        int row;
        QString payClass, name;
    };
    // The sort keys are read once per row, so the comparisons do not go back to the table.
    QList<Key> keys;
    keys.reserve(rows.size());
    for (int r : rows) keys.append({r, b1.trimmed(r, u"支薪"), b1.trimmed(r, kName)});
    std::stable_sort(keys.begin(), keys.end(), [order](const Key& a, const Key& b) {
        // The pay class decides first, and the name only when the classes are equal. For any other
        // order that gets here, the name alone decides.
        if (order == BrowseOrder::ByClassThenName) {
            if (int c = big5::compare(a.payClass, b.payClass); c != 0) return c < 0;
        }
        return big5::compare(a.name, b.name) < 0;
    });
    QList<int> out;
    out.reserve(keys.size());
    for (const Key& k : keys) out.append(k.row);
    return out;
}

int moveTo(const QList<int>& order, int currentRow, Move move) {
    if (order.isEmpty()) return -1;
    // A row that is not in the list gives -1. With the order 4, 7, 9, Next from 9 stays at 9 and
    // Previous from 4 stays at 4, while from an unlisted row Next goes to 4 and Previous to 9.
    const int at = int(order.indexOf(currentRow));
    switch (move) {
    case Move::First: return order.first();
    case Move::Last: return order.last();
    case Move::Next: return at < 0 ? order.first() : order[std::min(at + 1, int(order.size()) - 1)];
    case Move::Previous: return at < 0 ? order.last() : order[std::max(at - 1, 0)];
    }
    return -1;
}

QString deleteQuestion(QStringView name) {
    return QStringLiteral("確認刪除「") + text::trim(name) + QStringLiteral("」??");
}

// Packing renumbers the rows behind the removed one, so row numbers and browse lists obtained
// earlier must be fetched again.
void removePerson(dbf::Table& b1, int row) {
    b1.markDeleted(row);
    b1.pack();
}

// The rows come out in the order given, so an export can follow the current browsing order. Memo
// texts are cut by Big5 bytes, not by characters.
dbf::RowSet exportRows(const dbf::Table& b1, const QList<int>& rows) {
    dbf::RowSet set(b1.fields());
    for (int r : rows) {
        QList<dbf::Value> values;
        values.reserve(b1.fieldCount());
        for (int i = 0; i < b1.fieldCount(); ++i) {
            dbf::Value v = b1.value(r, i);
            // A remark may run longer than a cell of the workbook holds.
            if (b1.field(i).type == dbf::FieldType::Memo)
                v = big5::cut(text::rtrim(dbf::asText(v)), kExportTextBytes);
            values.append(v);
        }
        set.append(values);
    }
    return set;
}

QString exportFile() { return root::file(QStringLiteral("基本資料.xls")); }

QString exportedMessage(const QString& path) {
    return QStringLiteral("「個人基本資料」檔案產出於 ") + QDir::toNativeSeparators(path) + QStringLiteral("!!");
}

} // namespace lorq::master::staff
