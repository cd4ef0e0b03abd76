/*
 * Selects staff for a report, builds and passes on its print request, and runs report programs by
 * name. Programs sit in one registry shared by the whole process, and the first lookup adds the
 * built-in ones. A program gets a RunContext, whose request method gathers the layout, rows and
 * caption records that hand then sends to the print callback. runProgram turns a missing program
 * or a thrown Error into a message and a false result.
 */
#include "reports/catalogue.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "platform/services/prompt.h"
#include "reports/programs.h"
#include <map>
#include <mutex>

namespace lorq::reports {

using dbf::RowSet;
using dbf::Table;

// ---- Staff range filter ------------------------------------------------------------------

StaffFilter StaffFilter::groups(By by, const QStringList& entries) {
    StaffFilter f;
    // An empty selection gives back the default filter. A Groups filter without entries would
    // accept nobody, because accepts finds no entry to match.
    if (entries.isEmpty()) return f;
    f.m_kind = Kind::Groups;
    f.m_by = by;
    // Entries are trimmed once here, and accepts trims the staff fields, so padding blanks do not
    // affect the comparison.
    for (const QString& e : entries) f.m_entries.append(text::trim(e));
    return f;
}

StaffFilter StaffFilter::persons(const QStringList& staffNumbers) {
    StaffFilter f;
    if (staffNumbers.isEmpty()) return f;
    f.m_kind = Kind::Persons;
    for (const QString& n : staffNumbers) f.m_numbers.insert(text::trim(n));
    return f;
}

bool StaffFilter::accepts(const QString& no, const QString& name, const QString& payClass, const QString& unit,
                          const QString& title) const {
    switch (m_kind) {
    case Kind::All: return true;
    case Kind::Persons: return m_numbers.contains(text::trim(no));
    case Kind::Groups: break;
    }
    // One matching entry is enough, and m_by decides which staff field all entries are compared
    // with.
    for (const QString& e : m_entries) {
        switch (m_by) {
        case By::Surname:
            if (!e.isEmpty() && text::beginsWith(text::trim(name), e)) return true;
            break;
        // Only the first character of the entry is compared, and with the whole class field: an
        // entry starting with 3 accepts class 3 but not 31. The empty check keeps a blank entry
        // from matching a person with a blank class.
        case By::PayClass:
            // The entry is the class code followed by the class name.
            if (!e.isEmpty() && text::trim(payClass) == e.left(1)) return true;
            break;
        case By::Unit:
            if (text::beginsWith(text::trim(unit), e)) return true;
            break;
        case By::Title:
            if (text::beginsWith(text::trim(title), e)) return true;
            break;
        }
    }
    return false;
}

bool StaffFilter::accepts(const Table& b1, int row) const {
    // The unrestricted case is answered before any field of the row is read.
    if (m_kind == Kind::All) return true;
    return accepts(b1.text(row, u"no"), b1.text(row, u"姓名"), b1.text(row, u"支薪"), b1.text(row, u"單位"),
                   b1.text(row, u"職稱"));
}

// The same test for rows already loaded into memory; both overloads must read the same five fields
// to select the same staff.
bool StaffFilter::accepts(const RowSet& b1, int row) const {
    if (m_kind == Kind::All) return true;
    return accepts(b1.text(row, u"no"), b1.text(row, u"姓名"), b1.text(row, u"支薪"), b1.text(row, u"單位"),
                   b1.text(row, u"職稱"));
}

// ---- Run context -------------------------------------------------------------------------

PrintRequest RunContext::request(const QString& layout, const RowSet& rows) const {
    PrintRequest r;
    r.layout = layout;
    r.rows = rows;
    r.preview = preview;
    r.values.insert(QStringLiteral("印"), dbf::Value(signature));
    // Each record is stored under the last part of its path, so dbf/a1 becomes a1. A table that
    // does not exist adds no record to the request.
    for (const char* name : {"dbf/a1", "d1"}) {
        const QString path = root::table(QString::fromUtf8(name));
        if (Table::exists(path)) {
            const QString key = QString::fromUtf8(name).section(u'/', -1);
            RowSet record = RowSet::load(path);
            // A layout row not made yet prints blank captions.
            if (record.isEmpty()) record.append(QList<dbf::Value>(record.fields().size()));
            r.records.insert(key, record);
        }
    }
    return r;
}

void RunContext::hand(const PrintRequest& request) const {
    // Throwing Error here, before the callback is used, lets runProgram show the reason to the
    // user when a program prints without an output set.
    if (!print) throw Error(QStringLiteral("無法列印「%1」：未設定印表輸出").arg(request.layout));
    print(request);
}

// ---- Registry ----------------------------------------------------------------------------

namespace {

// The map is made on first use, so programs can be added while other static objects are still
// being initialised. Map entries keep their address as others are added, which keeps the pointers
// from findProgram valid.
std::map<QString, Program>& registry() {
    static std::map<QString, Program> programs;
    return programs;
}

void ensureBuiltIns() {
    static std::once_flag once;
    // The registration must not look up a program itself, as that would enter call_once again on
    // the same flag while it is still running. If it throws, the next lookup tries again.
    std::call_once(once, [] { addBuiltInPrograms(); });
}

} // namespace

// A name added twice keeps the later program. Adding does not bring in the built-in ones, so a
// program added before the first lookup is replaced if a built-in one has the same name.
void addProgram(const QString& name, Program program) { registry()[name] = std::move(program); }

const Program* findProgram(const QString& name) {
    ensureBuiltIns();
    auto it = registry().find(name);
    return it == registry().end() ? nullptr : &it->second;
}

bool hasProgram(const QString& name) { return findProgram(name) != nullptr; }

QString notAvailableMessage(const QString& caption) {
    return QStringLiteral("「%1」報表尚未提供，暫時無法使用").arg(caption);
}

// True means the program ended without an Error, so callers need no message of their own on false.
// Exceptions of other types pass through to the caller.
bool runProgram(const QString& name, RunContext& context, const QString& caption) {
    const Program* program = findProgram(name);
    if (!program) {
        prompt::message(notAvailableMessage(caption.isEmpty() ? name : caption), prompt::kTitle, prompt::Icon::Warning);
        return false;
    }
    try {
        (*program)(context);
    } catch (const Error& e) {
        prompt::message(e.message(), prompt::kTitle, prompt::Icon::Critical);
        return false;
    }
    return true;
}

// ---- Catalogue ---------------------------------------------------------------------------

const QList<CatalogueOption>& catalogueOptions() {
    // The number identifies an option, while the third value may repeat: options 17 and 18 share
    // 清冊_標籤, and 3 and 20 share 清冊_統計.
    static const QList<CatalogueOption> all = {
        {1, QStringLiteral("薪資存底報表"), QStringLiteral("清冊_存底"), true},
        {2, QStringLiteral("薪資個人通知"), QStringLiteral("清冊_通知"), true},
        {3, QStringLiteral("薪資分項統計"), QStringLiteral("清冊_統計"), true},
        {4, QStringLiteral("應稅清冊"), QStringLiteral("清冊_稅"), true},
        {5, QStringLiteral("應稅統計"), QStringLiteral("統計_稅a"), true},
        {6, QStringLiteral("健保清冊"), QStringLiteral("清冊_健保"), true},
        {7, QStringLiteral("健保統計"), QStringLiteral("統計_健保"), true},
        {8, QStringLiteral("公保清冊"), QStringLiteral("清冊_公保"), true},
        {9, QStringLiteral("公保統計"), QStringLiteral("統計_公保"), true},
        {10, QStringLiteral("勞保清冊"), QStringLiteral("清冊_勞保"), true},
        {11, QStringLiteral("勞保統計"), QStringLiteral("統計_勞保"), true},
        {12, QStringLiteral("退撫基金清冊"), QStringLiteral("清冊_退撫"), true},
        {13, QStringLiteral("退撫基金統計"), QStringLiteral("統計_退撫"), true},
        {14, QStringLiteral("福利互助清冊"), QStringLiteral("清冊_互助"), true},
        {15, QStringLiteral("福利互助統計"), QStringLiteral("統計_互助"), true},
        {16, QStringLiteral("員工基本資料"), QStringLiteral("清冊_資料"), false},
        {17, QStringLiteral("橫向郵遞標籤"), QStringLiteral("清冊_標籤"), false},
        {18, QStringLiteral("縱向郵遞標籤"), QStringLiteral("清冊_標籤"), false},
        {19, QStringLiteral("保額例外報表"), QStringLiteral("清冊_保額"), false},
        {20, QStringLiteral("應轉帳總表"), QStringLiteral("清冊_統計"), true},
        {21, QStringLiteral("勞退金清冊"), QStringLiteral("清冊_勞退"), true},
        {22, QStringLiteral("調整"), QStringLiteral("清冊_調整"), true},
    };
    return all;
}

// The result points into the static list and stays valid while the program runs; a number not
// listed, such as 0 or 23, gives null.
const CatalogueOption* findOption(int number) {
    for (const CatalogueOption& o : catalogueOptions())
        if (o.number == number) return &o;
    return nullptr;
}

} // namespace lorq::reports
