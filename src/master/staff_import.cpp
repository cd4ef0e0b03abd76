/*
 * Brings a staff list from a CSV file into the staff tables by way of a staging table. Reading
 * appends the file's rows to staging. The first pass then empties and rebuilds the staff,
 * deduction, title and unit tables from them, while the second and third change existing staff
 * records found by name, so those must be there beforehand. The passes collect their changes in
 * memory, try them on a scratch table and then write, so that a value the store refuses shows up
 * while the real tables are still untouched. Column positions tie the steps together: the column
 * table and the letter names must keep the same order.
 */
#include "master/staff_import.h"
#include "data/schema.h"
#include "master/codetables.h"
#include "master/idcheck.h"
#include "master/insurance.h"
#include "master/staff.h"
#include "master/standards.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/core/rocdate.h"
#include "platform/core/root.h"
#include "platform/core/textfile.h"
#include "platform/dbf/query.h"
#include "platform/dbf/table.h"
#include "platform/services/prompt.h"
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <optional>

namespace lorq::master::staff_import {

namespace {

using dbf::FieldDef;
using Values = QList<std::pair<QString, dbf::Value>>;

// One entry describes a column for the staging table, the reader and the grid alike. The negative
// `decimals` decides in each place whether the cell is handled as text or as a number.
struct Column {
    const char* field;
    const char* header;
    int width;    // text width, or number width
    int decimals; // -1: text
};

// Column A to AB. Text widths follow the staff record fields they fill, wider where a pass
// still has to look at the whole value (the ID's length, the account before its dashes go,
// the address before the county and township are taken off).
const Column kStaging[kColumns] = {
    {"姓名", "姓名", 40, -1},   {"職稱", "職稱", 40, -1},   {"單位", "C單位", 40, -1},
    {"支", "支", 1, -1},        {"保險", "保險", 20, -1},   {"健保口", "健保", 6, 4},
    {"帳號", "G帳號", 30, -1},  {"優惠", "優惠", 30, -1},   {"月支", "I月支", 7, 0},
    {"專業", "J專業", 7, 0},    {"主管", "K主管", 7, 0},    {"類", "類", 2, -1},
    {"扶養", "扶養", 2, 0},     {"優", "N優", 7, 0},        {"身分證", "身分證", 20, -1},
    {"職等", "職等", 30, -1},   {"到", "到職", 10, -1},     {"離", "離職", 10, -1},
    {"地址", "S地址", 120, -1}, {"mail", "mail", 50, -1},   {"眷1", "眷1", 10, -1},
    {"身1", "身1", 10, -1},     {"眷2", "眷2", 10, -1},     {"身2", "身2", 10, -1},
    {"眷3", "眷3", 10, -1},     {"身3", "身3", 10, -1},     {"眷4", "眷4", 10, -1},
    {"身4", "身4", 10, -1},
};

// Takes a zero-based index: 25 gives Z, 26 gives AA and 27, the last column, gives AB.
QString columnLetter(int i) {
    if (i < 26) return QString(QChar(u'A' + i));
    return QStringLiteral("A") + QChar(u'A' + (i - 26));
}

QString u8(const char* s) { return QString::fromUtf8(s); }

// The first pass writes this item name and the second searches for it, so both must use the same
// text or the second pass would add another deduction instead of changing the amount.
const QString kSavingsItem = QStringLiteral("優惠存款");

// Writes the rows into a throw-away table of the same fields first, so that a value the
// store refuses stops the work before the real table is touched. `where` names each row
// for the message.
void tryRows(const QList<FieldDef>& fields, const QList<Values>& rows, const QString& table,
             const std::function<QString(int)>& where = {}) {
    if (rows.isEmpty()) return;
    // Declared before the scratch table, so it is destroyed after it and the folder is removed
    // once the table object is gone.
    QTemporaryDir dir;
    if (!dir.isValid()) throw Error(QStringLiteral("無法建立暫存資料夾"));
    dbf::Table scratch = dbf::Table::create(dir.filePath(table), fields);
    for (int i = 0; i < rows.size(); ++i) {
        try {
            scratch.append(rows[i]);
        } catch (const Error& e) {
            // Without `where` the store's error goes on unchanged; with it, the message is put
            // behind the name of the row that caused it.
            if (!where) throw;
            throw Error(QStringLiteral("%1：%2").arg(where(i), e.message()));
        }
    }
}

dbf::Table openTable(const QString& name, dbf::OpenMode mode) {
    return dbf::Table::open(root::table(data::schema(name).path), mode);
}

// One staging row, its text trimmed.
struct Line {
    // The row number in the staging table, which is needed to write corrections back. It can
    // differ from the line's index in the list, because only visible rows are collected.
    int row = 0;
    QString cells[kColumns];
    Decimal numbers[kColumns];
    const QString& operator[](int c) const { return cells[c]; }
};

// Each letter is an index into kStaging, `cells` and `numbers`. A column inserted in one place
// must be inserted in the others, or every later letter reads its neighbour's data.
enum Col { A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z, AA, AB };

QList<Line> stagingLines(const dbf::Table& z) {
    QList<Line> out;
    for (int r : z.visibleRows()) {
        Line line;
        line.row = r;
        for (int c = 0; c < kColumns; ++c) {
            QString f = u8(kStaging[c].field);
            if (kStaging[c].decimals < 0) line.cells[c] = z.trimmed(r, f);
            else line.numbers[c] = z.number(r, f);
        }
        out.append(line);
    }
    return out;
}

// Rule 2: the insurance code that the kind of column E stands for; none for other kinds.
std::optional<QString> insuranceCode(const QString& kind) {
    // The tests run in this order and the first that holds decides. No match returns nullopt
    // rather than an empty code, which lets the first pass store a blank and the second leave the
    // stored code alone.
    if (insurance::isCivilInsured(kind)) return QStringLiteral("公保");
    if (kind.startsWith(u'滿')) return QStringLiteral("公30年");
    if (insurance::beginsWithLabour(kind)) return QStringLiteral("勞保");
    return std::nullopt;
}

// Rule 3: the account without dashes, padded with zeros to `length` digits when a length is
// set. An account that is not all digits, or has more digits than the length, is left as it
// stands (without its dashes): cutting it would send pay to another account.
QString accountDigits(const QString& value, int length) {
    // With length 7, "00-123" loses its dash, then its leading zeros, and comes out as "0000123".
    // With length 2 the three digits "123" are too many, so "00123" is returned, its own zeros
    // kept.
    QString v = value;
    v.remove(u'-');
    if (length <= 0 || v.isEmpty()) return v;
    for (QChar ch : v)
        if (ch < u'0' || ch > u'9') return v;
    // Leading zeros go before the length is compared, so "000123" still fits a length of 4 and
    // becomes "0123". The loop stops at one digit, so an account of zeros does not become empty.
    QString digits = v;
    while (digits.size() > 1 && digits.front() == u'0') digits.remove(0, 1);
    if (digits.size() > length) return v;
    return digits.rightJustified(length, u'0');
}

// Rule 6: "yymmdd" (a four-character "yymm" is the first of the month), the two-digit ROC
// year read as the computation reads it (00 to 49 are the years 100 to 149); a seven-digit
// "yyymmdd" gives its year in full. Anything else is no date.
QString completedDate(const QString& value) { return value.size() == 4 ? value + QStringLiteral("01") : value; }

// "0803" is completed to "080301", year 08 becomes 108, and the result is 1 March 2019. "991231"
// keeps year 99 and gives 31 December 2010. An empty or otherwise unreadable value gives a null
// date, not an error.
QDate readDate(const QString& value) {
    QString v = completedDate(value);
    for (QChar ch : v)
        if (ch < u'0' || ch > u'9') return {};
    int year = 0, rest = 0;
    if (v.size() == 6) {
        year = v.left(2).toInt();
        if (year < 50) year += 100;
        rest = 2;
    } else if (v.size() == 7) {
        year = v.left(3).toInt();
        rest = 3;
    } else {
        return {};
    }
    int month = v.mid(rest, 2).toInt(), day = v.mid(rest + 2, 2).toInt();
    // Reached by a seven-digit value whose year is 000; two-digit years below 50 have already had
    // 100 added.
    if (year <= 0) return {};
    return roc::fromRoc(year, month, day);
}

// Rule 7: the address split by the first postal row whose county and township occur in it.
Values addressValues(const dbf::RowSet& a5, const QString& address) {
    // The order of the postal rows matters, since the first match ends the search. With the place
    // 臺北市中正區, the address 臺北市中正區某路1號 is split into 臺北市, 中正區 and 某路1號. When no place matches, the
    // address is returned whole, without county, township or postal code.
    for (int r = 0; r < a5.size(); ++r) {
        QString place = a5.trimmed(r, u"標");
        // A blank place has to be skipped: every address contains the empty text, so it would
        // match at once.
        if (place.isEmpty() || !address.contains(place, Qt::CaseInsensitive)) continue;
        // The county is taken to be the first three characters of the place, and the township is
        // what is left when they are removed.
        QString county = place.left(3);
        QString township = place;
        township.remove(county, Qt::CaseInsensitive);
        QString rest = address;
        rest.remove(place, Qt::CaseInsensitive);
        return {{QStringLiteral("縣市"), county},
                {QStringLiteral("鄉鎮"), township},
                {QStringLiteral("郵號"), a5.trimmed(r, u"號")},
                {QStringLiteral("地址"), text::trim(rest)}};
    }
    return {{QStringLiteral("地址"), address}};
}

// An account with its prefix, which must fit the staff record's field whole: the store would
// cut it, and a cut account is another person's. Without a staff table (a line that makes no
// record) nothing is checked.
QString wholeAccount(const dbf::Table* b1, const QString& field, const QString& account, const QString& where) {
    // The width is compared in Big5 bytes, not characters. The error is thrown while the passes
    // are still collecting values, before their first write.
    const int width = b1 ? b1->field(b1->fieldIndex(field)).width : 0;
    if (b1 && big5::width(account) > width)
        throw Error(
            QStringLiteral("%1：%2「%3」超過 %4 位元組，存不下，未轉換任何資料").arg(where, field, account).arg(width));
    return account;
}

// Rules 3 and 4 and the other fields the first and second pass share, for the values a line
// has; `staged` collects the corrected staging cells.
void accountValues(const Line& line, const Settings& s, const dbf::Table* b1, const QString& where, Values& out,
                   Values& staged) {
    // An empty cell adds nothing to `out`, so in the second pass a person's stored account stays
    // as it is.
    if (!line[G].isEmpty()) {
        QString digits = accountDigits(line[G], s.accountLength);
        out.append({QStringLiteral("帳號"),
                    wholeAccount(b1, QStringLiteral("帳號"), text::trim(s.accountPrefix) + digits, where)});
        // The staging cell gets the padded digits without the prefix. A later pass over the same
        // rows therefore puts the prefix on once, not twice.
        staged.append({QStringLiteral("帳號"), digits});
    }
    if (!line[H].isEmpty()) {
        QString digits = accountDigits(line[H], s.savingsLength);
        out.append({QStringLiteral("優惠"),
                    wholeAccount(b1, QStringLiteral("優惠"), text::trim(s.savingsPrefix) + digits, where)});
        // Unlike the salary account, the savings account goes back to staging with only its dashes
        // removed; the zero padding is applied to the staff record's value alone.
        QString plain = line[H];
        staged.append({QStringLiteral("優惠"), plain.remove(u'-')});
    }
}

bool tenCharacters(const QString& id) {
    // Only the length is judged here. An ID that fails the check in some other way still counts,
    // because its outcome is not WrongLength.
    return idcheck::checkNationalId(id).outcome != idcheck::NationalId::WrongLength;
}

// In the order of columns U to AB, so that entry k belongs to column U + k.
const char* const kDependants[8] = {"眷1", "身1", "眷2", "身2", "眷3", "身3", "眷4", "身4"};

QString lineWhere(const QList<Line>& lines, int i) {
    return QStringLiteral("轉換資料第 %1 筆").arg(lines[i].row + 1);
}

// Step 6 of the first and second pass: the tax table for every record without a method.
void defaultWithholding(dbf::Table& b1) {
    // Runs over all visible staff records, not just those a line matched, and changes only those
    // whose value is 0. The first pass does not call it because it puts 1 into its records itself.
    for (int r : b1.visibleRows())
        if (b1.integer(r, u"扣方") == 0) b1.setNumber(r, u"扣方", 1);
}

void writeStaged(dbf::Table& z, const QList<std::pair<int, Values>>& staged) {
    // Lines without a correction carry an empty list and are skipped.
    for (const auto& [row, values] : staged)
        if (!values.isEmpty()) z.setValues(row, values);
}

// One row per distinct name of the new staff records, in ascending order, numbered from 01.
void rebuildList(dbf::Table& table, codes::OrderList list, const dbf::Table& b1, QStringView staffField) {
    // Reads the staff table as it stands, so the new records must already be in it. The names are
    // compared trimmed and sorted by their Big5 bytes.
    QStringList names;
    for (int r : b1.visibleRows()) {
        QString name = b1.trimmed(r, staffField);
        if (!names.contains(name)) names.append(name);
    }
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return big5::compare(a, b) < 0; });
    const QString field = codes::nameField(list);
    table.zap();
    // The number is padded to two digits: the first name gets 01, the tenth 10.
    for (int i = 0; i < names.size(); ++i)
        table.append({{field, names[i]}, {QStringLiteral("inx"), QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'))}});
}

} // namespace

QList<dbf::FieldDef> stagingFields() {
    // Built from the same column table that the reader and the passes take their field names from,
    // so the names agree.
    QList<FieldDef> out;
    for (const Column& c : kStaging)
        out.append(c.decimals < 0 ? FieldDef::text(u8(c.field), c.width)
                                  : FieldDef::number(u8(c.field), c.width, c.decimals));
    return out;
}

QStringList gridHeaders() {
    QStringList out;
    for (const Column& c : kStaging) out.append(u8(c.header));
    return out;
}

QString stagingPath() { return root::table(QStringLiteral("sql/z")); }

int readFile(dbf::Table& staging, const QString& path) {
    // With no file the staging rows stay as they are and their count is returned.
    if (path.trimmed().isEmpty()) return staging.visibleCount(); // no file picked
    textfile::CsvReader reader(path);
    const QString shown = QFileInfo(path).fileName();
    // Rows are held in memory until the whole file has been read, so a bad number on the last line
    // leaves staging unchanged. `lines` runs parallel to `rows` and keeps the file line of each
    // for the messages.
    QList<Values> rows;
    QList<int> lines;
    QStringList fields;
    while (reader.next(fields)) {
        Values v;
        for (int c = 0; c < kColumns; ++c) {
            // A line with too few cells is filled up with empty ones, and cells past the last
            // column are ignored.
            QString cell = c < fields.size() ? fields[c] : QString();
            QString f = u8(kStaging[c].field);
            if (kStaging[c].decimals < 0) {
                v.append({f, cell});
                continue;
            }
            QString t = text::trim(cell);
            // A blank cell counts as the default number; only text that is present and does not
            // parse is an error.
            std::optional<Decimal> d = t.isEmpty() ? Decimal() : Decimal::parse(t);
            if (!d)
                throw Error(QStringLiteral("檔案「%1」第 %2 行 %3 欄（%4）應為數字：「%5」，未讀入任何資料")
                                .arg(shown)
                                .arg(reader.lineNumber())
                                .arg(columnLetter(c), f, t));
            v.append({f, *d});
        }
        rows.append(v);
        lines.append(reader.lineNumber());
    }
    tryRows(staging.fields(), rows, QStringLiteral("z"), [&](int i) {
        return QStringLiteral("檔案「%1」第 %2 行，未讀入任何資料").arg(shown).arg(lines[i]);
    });
    // The rows are added behind those already in staging, and the count returned covers both.
    for (const Values& v : rows) staging.append(v);
    return staging.visibleCount();
}

// Replaces the staff data instead of merging into it: afterwards the staff table holds one record
// per named line. All checks come before the first zap, since the old rows are gone from then on.
void firstPass(dbf::Table& staging, const Settings& s, const Progress& progress) {

    // The tables are opened before any work, so if one cannot be had exclusively the pass ends
    // with nothing changed.
    dbf::Table b3 = openTable(QStringLiteral("b3"), dbf::OpenMode::Exclusive);
    dbf::Table b2 = openTable(QStringLiteral("b2"), dbf::OpenMode::Exclusive);
    dbf::Table b1 = openTable(QStringLiteral("b1"), dbf::OpenMode::Exclusive);
    dbf::Table a6 = openTable(QStringLiteral("a6"), dbf::OpenMode::Exclusive);
    dbf::Table a7 = openTable(QStringLiteral("a7"), dbf::OpenMode::Exclusive);
    const PayStandards standards = PayStandards::load();
    const dbf::RowSet a5 = dbf::RowSet::load(root::table(data::schema(u"dbf/a5").path));

    const QList<Line> lines = stagingLines(staging);
    // Every staging row takes the number of its place, so the rows must fit the five digits.
    if (lines.size() > staff::kHighestNumber)
        throw Error(QStringLiteral("轉換資料超過 %1 筆，員工編號不足，未轉換").arg(staff::kHighestNumber));
    QList<Values> records, items;
    // These map a record or deduction back to its line. Their indexes drift apart from the line
    // index as soon as a line has no name or no deduction.
    QList<int> staffLine, itemLine;
    QList<std::pair<int, Values>> staged;
    for (int i = 0; i < lines.size(); ++i) {
        if (progress) progress(i + 1);
        const Line& line = lines[i];
        // Every line takes a number, a line without a name too, so the numbers follow the file.
        const QString no = staff::formatNumber(i + 1);
        Values stagedCells;
        // Only four-character dates are corrected in staging, "0803" to "080301"; other forms stay
        // as typed.
        if (line[Q].size() == 4) stagedCells.append({QStringLiteral("到"), completedDate(line[Q])});
        if (line[R].size() == 4) stagedCells.append({QStringLiteral("離"), completedDate(line[R])});
        Values v{{QStringLiteral("no"), no},
                 {QStringLiteral("支薪"), line[D]},
                 {QStringLiteral("姓名"), line[A]},
                 {QStringLiteral("mail"), line[T]},
                 {QStringLiteral("身分證"), line[O]},
                 {QStringLiteral("單位"), line[C]},
                 {QStringLiteral("職稱"), line[B]},
                 {QStringLiteral("職等"), line[P]}};
        // A missing ID sets the error mark B, and one of the right length sets the ID kind 0. An
        // ID of another length sets neither.
        if (line[O].isEmpty()) v.append({QStringLiteral("錯誤"), QStringLiteral("B")});
        else if (tenCharacters(line[O])) v.append({QStringLiteral("證號別"), QStringLiteral("0")});
        for (int k = 0; k < 8; ++k) v.append({u8(kDependants[k]), line[U + k]});
        if (!line[Q].isEmpty()) v.append({QStringLiteral("日"), readDate(line[Q])});
        if (!line[R].isEmpty()) v.append({QStringLiteral("退_年"), readDate(line[R])});
        accountValues(line, s, line[A].isEmpty() ? nullptr : &b1, lineWhere(lines, i), v, stagedCells);
        for (const char* f : {"月支比", "專業比", "主管比", "保比"}) v.append({u8(f), Decimal(1)});
        // A kind that has no code is stored as a blank here, while the second pass keeps the old
        // code in that case.
        v.append({QStringLiteral("保險"), insuranceCode(line[E]).value_or(QString())});
        // The settings are added to the cell's number, so a cell of 1 with a setting of 1 stores
        // 2. The dependants below work the same way.
        v.append({QStringLiteral("健保口"), line.numbers[F] + s.healthPersons});
        v.append({QStringLiteral("扶養"), line.numbers[M] + Decimal(s.dependants)});
        v.append(addressValues(a5, line[S]));
        const QString& category = line[L];
        if (!category.isEmpty()) {
            v.append({QStringLiteral("區月"), category});
            v.append({QStringLiteral("區專"), category});
            // The file gives pay as amounts, but the record stores the grade or post, so each
            // amount is looked up in the standards of the line's category. An amount found in no
            // row leaves the field blank.
            const StandardRow* grade = standards.firstWithAmount(category, u"月支", line.numbers[I].toInt64());
            v.append({QStringLiteral("月支"), grade ? grade->grade : QString()});
            const StandardRow* post = standards.firstWithAmount(category, u"專業", line.numbers[J].toInt64());
            // An amount missing from the line's own category is tried once more under the category
            // 職.
            if (!post) post = standards.firstWithAmount(u"職", u"專業", line.numbers[J].toInt64());
            v.append({QStringLiteral("專業"), post ? post->post : QString()});
            if (line.numbers[K] > Decimal(0)) {
                v.append({QStringLiteral("區主"), category});
                const StandardRow* head = standards.firstWithAmount(category, u"主管", line.numbers[K].toInt64());
                v.append({QStringLiteral("主管"), head ? head->post : QString()});
            }
        }
        v.append({QStringLiteral("扣方"), Decimal(1)});
        // Done before the name test, so that a line without a name still has its staging cells
        // corrected.
        staged.append({line.row, stagedCells});
        // A line without a name creates no staff record and no deduction; its number stays unused.
        if (line[A].isEmpty()) continue;
        records.append(v);
        staffLine.append(i);
        if (line.numbers[N] != Decimal(0)) {
            // The blank 年月 marks the standing deduction; together with the number, the item and
            // the 2 it is what the second pass searches by.
            items.append({{QStringLiteral("年月"), QString()},
                          {QStringLiteral("no"), no},
                          {QStringLiteral("項"), kSavingsItem},
                          {QStringLiteral("發扣"), Decimal(2)},
                          {QStringLiteral("金額"), line.numbers[N]}});
            itemLine.append(i);
        }
    }

    tryRows(b1.fields(), records, QStringLiteral("b1"), [&](int i) { return lineWhere(lines, staffLine[i]); });
    tryRows(b3.fields(), items, QStringLiteral("b3"), [&](int i) { return lineWhere(lines, itemLine[i]); });
    // Corrections hold only the changed cells, and the scratch table checks just those. They are
    // tried in advance because they are written after the tables have been emptied.
    tryRows(staging.fields(), [&] {
        QList<Values> out;
        for (const auto& p : staged) out.append(p.second);
        return out;
    }(), QStringLiteral("z"));

    b3.zap();
    b2.zap();
    b1.zap();
    for (const Values& v : records) b1.append(v);
    for (const Values& v : items) b3.append(v);
    writeStaged(staging, staged);
    // Both lists are drawn from the staff table, so they come after its records are appended.
    rebuildList(a6, codes::OrderList::Titles, b1, u"職稱");
    rebuildList(a7, codes::OrderList::Units, b1, u"單位");
    // The count includes lines without a name, because they used up a number too. With 12 lines of
    // which the fifth has no name, 11 records exist, but the highest number is 12.
    if (!lines.isEmpty()) staff::noteIssued(int(lines.size()));
}

// Adds to existing records and creates no staff. A line whose name is blank or not found is passed
// over without a message, and most empty cells leave the stored value as it is.
void secondPass(dbf::Table& staging, const Settings& s, const Progress& progress) {

    dbf::Table b1 = openTable(QStringLiteral("b1"), dbf::OpenMode::Exclusive);
    dbf::Table b3 = openTable(QStringLiteral("b3"), dbf::OpenMode::Exclusive);
    const dbf::RowSet a5 = dbf::RowSet::load(root::table(data::schema(u"dbf/a5").path));
    const QList<int> staffRows = b1.visibleRows();

    const QList<Line> lines = stagingLines(staging);
    QList<std::pair<int, Values>> changes, staged;
    QList<int> changeLine;
    struct Deduction {
        QString no;
        Decimal amount;
    };
    QList<Deduction> deductions;
    for (int i = 0; i < lines.size(); ++i) {
        if (progress) progress(i + 1);
        const Line& line = lines[i];
        if (line[A].isEmpty()) continue;
        // The first record with exactly this trimmed name is taken. Later records of the same name
        // are not reached, and if two lines share a name, both change the same record and the
        // later one prevails.
        int match = -1;
        for (int r : staffRows)
            if (b1.trimmed(r, u"姓名") == line[A]) {
                match = r;
                break;
            }
        if (match < 0) continue;
        Values v, stagedCells;
        if (!line[L].isEmpty()) v.append({QStringLiteral("支薪"), line[D]});
        if (!line[O].isEmpty()) {
            v.append({QStringLiteral("身分證"), line[O]});
            if (tenCharacters(line[O])) v.append({QStringLiteral("證號別"), QStringLiteral("0")});
        }
        if (!line[T].isEmpty()) v.append({QStringLiteral("mail"), line[T]});
        for (int k = 0; k < 8; ++k)
            if (!line[U + k].isEmpty()) v.append({u8(kDependants[k]), line[U + k]});
        accountValues(line, s, &b1, lineWhere(lines, i), v, stagedCells);
        if (!line[E].isEmpty())
            if (auto code = insuranceCode(line[E])) v.append({QStringLiteral("保險"), *code});
        // Column F is used only when the setting is above 0; otherwise the stored number stays,
        // whatever the cell holds. The dependants follow the same rule.
        if (s.healthPersons > Decimal(0)) v.append({QStringLiteral("健保口"), line.numbers[F] + s.healthPersons});
        if (s.dependants > 0) v.append({QStringLiteral("扶養"), line.numbers[M] + Decimal(s.dependants)});
        if (!line[S].isEmpty()) v.append(addressValues(a5, line[S]));
        changes.append({match, v});
        changeLine.append(i);
        staged.append({line.row, stagedCells});
        // The number comes from the matched record, not from the line's position as in the first
        // pass.
        if (line.numbers[N] != Decimal(0)) deductions.append({b1.trimmed(match, u"no"), line.numbers[N]});
    }

    QList<Values> tried;
    for (const auto& c : changes) tried.append(c.second);
    tryRows(b1.fields(), tried, QStringLiteral("b1"), [&](int i) { return lineWhere(lines, changeLine[i]); });
    QList<Values> items;
    // Only the number and the amount vary from one deduction to the next, so only these two are
    // tried.
    for (const Deduction& d : deductions)
        items.append({{QStringLiteral("no"), d.no}, {QStringLiteral("金額"), d.amount}});
    tryRows(b3.fields(), items, QStringLiteral("b3"));

    for (const auto& [row, values] : changes)
        if (!values.isEmpty()) b1.setValues(row, values);
    writeStaged(staging, staged);
    // One standing savings deduction per person: a later line sets its amount anew rather
    // than adding a second deduction of the same item.
    for (const Deduction& d : deductions) {
        int found = -1;
        // The visible rows are read afresh for each deduction, so one appended a moment ago is
        // found again. Two lines for one person with 500 and 800 leave a single deduction of 800.
        for (int r : b3.visibleRows())
            if (b3.trimmed(r, u"年月").isEmpty() && b3.trimmed(r, u"no") == d.no && b3.integer(r, u"發扣") == 2 &&
                b3.trimmed(r, u"項") == kSavingsItem) {
                found = r;
                break;
            }
        if (found >= 0) b3.setNumber(found, u"金額", d.amount);
        else
            b3.append({{QStringLiteral("年月"), QString()},
                       {QStringLiteral("no"), d.no},
                       {QStringLiteral("項"), kSavingsItem},
                       {QStringLiteral("發扣"), Decimal(2)},
                       {QStringLiteral("金額"), d.amount}});
    }
    // Comes after the changes have been written, so it judges the records as they will stay.
    defaultWithholding(b1);
}

// Reads columns I, J and K as 扣方, 抵扣 and 稅, where the first pass reads them as pay amounts.
// Staging must therefore hold rows laid out for this pass.
void thirdPass(dbf::Table& staging, const Progress& progress) {

    dbf::Table b1 = openTable(QStringLiteral("b1"), dbf::OpenMode::Exclusive);
    const QList<int> staffRows = b1.visibleRows();
    const QList<Line> lines = stagingLines(staging);
    QList<std::pair<int, Values>> changes;
    QList<int> changeLine;
    for (int i = 0; i < lines.size(); ++i) {
        if (progress) progress(i + 1);
        const Line& line = lines[i];
        if (line[A].isEmpty()) continue;
        for (int r : staffRows)
            if (b1.trimmed(r, u"姓名") == line[A]) {
                // All three values are written even when zero, so a blank cell replaces what the
                // record held.
                changes.append({r,
                                {{QStringLiteral("扣方"), line.numbers[I]},
                                 {QStringLiteral("抵扣"), line.numbers[J]},
                                 {QStringLiteral("稅"), line.numbers[K]}}});
                changeLine.append(i);
                break;
            }
    }
    QList<Values> tried;
    for (const auto& c : changes) tried.append(c.second);
    tryRows(b1.fields(), tried, QStringLiteral("b1"), [&](int i) { return lineWhere(lines, changeLine[i]); });
    for (const auto& [row, values] : changes) b1.setValues(row, values);
}

void fillBankNames(QStringView salaryBank, QStringView savingsBank) {
    const QString salary = text::trim(salaryBank), savings = text::trim(savingsBank);
    // With neither bank given, the staff table is not even opened, which spares the wait for
    // exclusive use.
    if (salary.isEmpty() && savings.isEmpty()) return;
    dbf::Table b1 = openTable(QStringLiteral("b1"), dbf::OpenMode::Exclusive);
    for (int r : b1.visibleRows()) {
        Values v;
        // A bank that is given also clears the name on records without an account, so no bank
        // stays behind where there is nothing to pay into. A bank left blank does not touch its
        // field.
        if (!salary.isEmpty())
            v.append({QStringLiteral("行庫"), b1.trimmed(r, u"帳號").isEmpty() ? QString() : salary});
        if (!savings.isEmpty())
            v.append({QStringLiteral("優行"), b1.trimmed(r, u"優惠").isEmpty() ? QString() : savings});
        b1.setValues(r, v);
    }
}

QString passQuestion(Pass pass) {
    switch (pass) {
    case Pass::First: return QStringLiteral("確認執行「系統轉換」??");
    case Pass::Second: return QStringLiteral("確認執行「二次系統轉換」??");
    case Pass::Third: return QStringLiteral("確認執行「三次系統轉換」??");
    }
    // Reached only by a value that none of the cases handles; the caller then gets an empty text.
    return QString();
}

QString passDoneMessage(Pass pass) {
    switch (pass) {
    case Pass::First: return QStringLiteral("轉換完畢!!");
    case Pass::Second: return QStringLiteral("二次轉換完畢!!");
    case Pass::Third: return QStringLiteral("三次轉換完畢!!");
    }
    return QString();
}

} // namespace lorq::master::staff_import
