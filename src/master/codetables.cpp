/*
 * Looks up and edits small tables by scanning their rows and comparing trimmed text. Titles and
 * units share one set of functions, with nameField choosing the column. Their report order lives
 * in a zero-padded text field that addEntry and renumber write and orderedEntries sorts by. The
 * postal functions use the columns of one table as separate lists, so a street may sit in the row
 * of an unrelated township. The income format and category functions filter one table by kind.
 */
#include "master/codetables.h"
#include "platform/core/big5.h"
#include "platform/services/prompt.h"
#include "platform/dbf/query.h"
#include "platform/dbf/table.h"
#include <algorithm>

namespace lorq::master::codes {

namespace {

// In the title and unit tables this field holds the report position; in a8 the field of the same
// name holds the kind.
const QString kInx = QStringLiteral("inx");

// Padding makes text order agree with numeric order among values of one width: "002" sorts before
// "010". The width is a minimum, so 100 in two digits stays "100".
QString orderNumber(int n, int digits) { return QStringLiteral("%1").arg(n, digits, 10, QLatin1Char('0')); }

// The first character of a postal code read as a digit, 10 for anything else (sorts last).
int firstDigit(const QString& code) {
    QString c = text::trim(code);
    return !c.isEmpty() && c[0].isDigit() ? c[0].digitValue() : 10;
}

QList<CodeEntry> entriesOfKind(const dbf::RowSet& a8, const QString& kind) {
    QList<CodeEntry> out;
    for (int i = 0; i < a8.size(); ++i)
        if (a8.trimmed(i, u"inx") == kind)
            out.append({a8.trimmed(i, u"代"), a8.trimmed(i, u"別"), a8.number(i, u"比")});
    // The stable sort keeps rows with equal codes in stored order.
    std::stable_sort(out.begin(), out.end(),
                     [](const CodeEntry& a, const CodeEntry& b) { return big5::compare(a.code, b.code) < 0; });
    return out;
}

} // namespace

bool addGrade(dbf::Table& a4, QStringView grade) {
    QString g = text::trim(grade);
    for (int r : a4.visibleRows())
        if (a4.trimmed(r, u"職等") == g) return false;
    a4.append({{QStringLiteral("職等"), g}});
    return true;
}

QString nameField(OrderList list) {
    return list == OrderList::Titles ? QStringLiteral("職稱") : QStringLiteral("單位");
}

bool addEntry(dbf::Table& table, OrderList list, QStringView name) {
    QString n = text::trim(name);
    if (n.isEmpty()) return false;
    QString field = nameField(list);
    for (int r : table.visibleRows())
        if (table.trimmed(r, field) == n) return false;
    // The record number of the new row: every stored row counts, deleted or not.
    int record = table.rowCount() + 1;
    // With 11 stored rows, two of them deleted, the new row gets "12", not "10".
    table.append({{field, n}, {kInx, orderNumber(record, 2)}});
    return true;
}

QStringList orderedEntries(const dbf::RowSet& rows, OrderList list) {
    dbf::RowSet sorted = rows.ordered({{kInx, false}});
    QStringList out;
    QString field = nameField(list);
    for (int i = 0; i < sorted.size(); ++i) out.append(sorted.trimmed(i, field));
    return out;
}

// Rows are found by name, not by position, so rows whose name is not in the list keep their inx,
// and rows sharing a name get the same one. Only rows whose inx differs are written.
void renumber(dbf::Table& table, OrderList list, const QStringList& shown) {
    QString field = nameField(list);
    const QList<int> rows = table.visibleRows();
    for (int i = 0; i < shown.size(); ++i) {
        QString name = text::trim(shown[i]);
        QString inx = orderNumber(i + 1, 3);
        for (int r : rows)
            if (table.trimmed(r, field) == name && table.text(r, kInx) != inx) table.setText(r, kInx, inx);
    }
}

bool inUse(OrderList list, const dbf::RowSet& staff, QStringView name) {
    QString n = text::trim(name);
    QString field = nameField(list);
    for (int i = 0; i < staff.size(); ++i) {
        QString used = staff.trimmed(i, field);
        // A staff title that extends the entry still counts: "教師兼組長" keeps the title "教師" in use,
        // while the unit "教務處" does not keep a unit "教務" in use.
        if (list == OrderList::Units ? used == n : text::beginsWith(used, n)) return true;
    }
    return false;
}

QString deleteQuestion(QStringView name) {
    return QStringLiteral("確認刪除「") + text::trim(name) + QStringLiteral("」選項??");
}

bool deleteEntry(dbf::Table& table, OrderList list, const dbf::RowSet& staff, QStringView name) {
    if (inUse(list, staff, name)) return false;
    if (!prompt::okCancel(deleteQuestion(name))) return false;
    QString n = text::trim(name);
    QString field = nameField(list);
    bool removed = false;
    for (int r : table.visibleRows()) {
        if (table.trimmed(r, field) == n) {
            table.markDeleted(r);
            removed = true;
        }
    }
    // Packing waits until the loop ends, because it removes the marked rows and so would shift the
    // row numbers still to be visited.
    if (removed) table.pack();
    return removed;
}

QStringList counties(const dbf::RowSet& a5) {
    struct County {
        QString name;
        int digit;
    };
    QList<County> found;
    for (int i = 0; i < a5.size(); ++i) {
        QString county = a5.trimmed(i, u"標").left(3);
        if (county.isEmpty()) continue;
        auto same = [&](const County& c) { return c.name == county; };
        // The first row of a county fixes its sort digit; later rows of that county are ignored.
        if (std::none_of(found.begin(), found.end(), same)) found.append({county, firstDigit(a5.text(i, u"號"))});
    }
    // Counties with the same digit stay in the order in which they were first found.
    std::stable_sort(found.begin(), found.end(), [](const County& a, const County& b) { return a.digit < b.digit; });
    QStringList out;
    for (const auto& c : found) out.append(c.name);
    return out;
}

CountyPick pickCounty(const dbf::RowSet& a5, QStringView county) {
    CountyPick p;
    QString c = text::trim(county);
    // A separate flag is needed because the first matching row may have a blank postal code, and
    // that row still decides the result.
    bool codeTaken = false;
    for (int i = 0; i < a5.size(); ++i) {
        QString mark = a5.trimmed(i, u"標");
        if (!codeTaken && mark == c) {
            p.postalCode = a5.trimmed(i, u"號");
            codeTaken = true;
        }
        // The row of the county alone passes this test too and adds an empty township to the list.
        if (text::beginsWith(mark, c)) p.townships.append(mark.mid(c.size()));
    }
    return p;
}

QString townshipCode(const dbf::RowSet& a5, QStringView county, QStringView township) {
    // The parts are joined without a separator: "臺北市" and "中正區" look for "臺北市中正區".
    QString mark = text::trim(county) + text::trim(township);
    for (int i = 0; i < a5.size(); ++i)
        if (a5.trimmed(i, u"標") == mark) return a5.trimmed(i, u"號");
    return QString();
}

bool renameTownship(dbf::Table& a5, QStringView postalCode, QStringView county, QStringView township) {
    QString code = text::trim(postalCode);
    QString town = text::trim(township);
    if (code.isEmpty() || town.isEmpty()) return false;
    QString mark = text::trim(county) + town;
    const QList<int> rows = a5.visibleRows();
    // The whole table is checked before anything is written, since the row holding this text may
    // come after the one with the code.
    for (int r : rows)
        if (a5.trimmed(r, u"標") == mark) return false;
    // Only the first row with this code, in stored order, is renamed.
    for (int r : rows) {
        if (a5.trimmed(r, u"號") == code) {
            a5.setText(r, u"標", mark);
            return true;
        }
    }
    return false;
}

QStringList streets(const dbf::RowSet& a5) {
    QStringList out;
    for (int i = 0; i < a5.size(); ++i)
        if (QString s = a5.trimmed(i, u"門牌"); !s.isEmpty()) out.append(s);
    return out;
}

QStringList snippets(const dbf::RowSet& a5) {
    QStringList out;
    for (int i = 0; i < a5.size(); ++i)
        if (QString s = a5.trimmed(i, u"地址"); !s.isEmpty()) out.append(s);
    return out;
}

Remembered rememberStreet(dbf::Table& a5, QStringView street) {
    QString s = text::trim(street);
    if (s.isEmpty()) return Remembered::Already;
    const QList<int> rows = a5.visibleRows();
    // This pass must finish before a free cell is sought: an empty cell may come before the row
    // that already holds the street, which would then be stored twice.
    for (int r : rows)
        if (a5.trimmed(r, u"門牌") == s) return Remembered::Already;
    for (int r : rows) {
        if (a5.trimmed(r, u"門牌").isEmpty()) {
            a5.setText(r, u"門牌", s);
            return Remembered::Stored;
        }
    }
    // No row is appended for a street, so the number of visible rows limits how many can be kept.
    return Remembered::NoRoom;
}

void forgetStreet(dbf::Table& a5, QStringView street) {
    QString s = text::trim(street);
    // Empty text would match every blank cell and rewrite each one for nothing.
    if (s.isEmpty()) return;
    for (int r : a5.visibleRows())
        if (a5.trimmed(r, u"門牌") == s) a5.setText(r, u"門牌", QString());
}

QList<CodeEntry> incomeFormats(const dbf::RowSet& a8) { return entriesOfKind(a8, QStringLiteral("1")); }

QList<CodeEntry> businessCategories(const dbf::RowSet& a8) { return entriesOfKind(a8, QStringLiteral("2")); }

// The kind is tested along with the code because a business category may carry the same code. An
// empty result is distinct from a stored rate of zero.
std::optional<Decimal> formatRate(const dbf::RowSet& a8, QStringView format) {
    QString f = text::trim(format);
    for (int i = 0; i < a8.size(); ++i)
        if (a8.trimmed(i, u"inx") == QStringLiteral("1") && a8.trimmed(i, u"代") == f) return a8.number(i, u"比");
    return std::nullopt;
}

} // namespace lorq::master::codes
