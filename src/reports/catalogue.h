#pragma once
#include "platform/core/decimal.h"
#include "platform/dbf/query.h"
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace lorq::dbf {
class Table;
}

// The report catalogue of a pay month: report programs are functions of the program, found
// by their exact name ("清冊_存底", "統計_公保", ...). The monthly report screen sets a run
// context and runs the program of the chosen option; the program rebuilds its scratch tables
// under `sql` and hands one of them to its layout through the context's printer. Nothing is
// loaded or run from the installation root.
//
// Adding programs: write them in a file of src/reports, add one `addXxxPrograms()` declaration
// to programs.h and one call of it to programs.cpp; inside, call `addProgram(name, function)`
// once for each program.
namespace lorq::reports {

// The staff range filter `p`: a condition on the staff record of each row, never query text.
class StaffFilter {
public:
    enum class By { Surname = 1, PayClass = 2, Unit = 3, Title = 4 };

    // Every staff member.
    StaffFilter() = default;
    // Group mode: names beginning with one of the surnames; pay class code equal to the code
    // that begins one of the entries ("1" of "1專任"); unit or title beginning with one of the
    // entries.
    static StaffFilter groups(By by, const QStringList& entries);
    // Person mode: staff numbers equal (trimmed) to one of these.
    static StaffFilter persons(const QStringList& staffNumbers);

    bool isAll() const { return m_kind == Kind::All; }
    // Whether the staff record passes: by its fields 姓名, 支薪, 單位, 職稱 and no.
    bool accepts(const dbf::Table& b1, int row) const;
    bool accepts(const dbf::RowSet& b1, int row) const;
    bool accepts(const QString& no, const QString& name, const QString& payClass, const QString& unit,
                 const QString& title) const;

private:
    enum class Kind { All, Groups, Persons };
    Kind m_kind = Kind::All;
    By m_by = By::Surname;
    QStringList m_entries;
    QSet<QString> m_numbers;
};

// What a program hands to its layout: the rows, the run values that the layout reads as
// `$name` and the named records that it reads as `name.field` (the unit record a1 and the
// report column layout d1 as they stand when the program prints, unless it names others).
struct PrintRequest {
    QString layout;                       // a layout under `paper`
    dbf::RowSet rows;
    QHash<QString, dbf::Value> values;
    QHash<QString, dbf::RowSet> records;
    bool preview = true;                  // false: the printer after the printer dialog
    int copies = 0;                       // above 0: that many prints without the dialog
};

// The run-wide values that the report screen sets before it runs a program.
struct RunContext {
    QString month;          // `a`: the month key of the pay month; empty when none is chosen
    StaffFilter staff;      // `p`
    bool preview = true;    // `y`
    QString signature;      // `印`, the nine-caption line of width 110
    int option = 0;         // `次`: the number of the chosen catalogue option
    QString registerRemark; // `註a`
    bool noSubsidy = false;   // `不補`: box "不印補"
    bool showAccount = true;  // `帳`: box "帳號"
    bool toWorkbook = false;  // `存底`: box "存底檔案"
    bool singleGroup = false; // `分`: box "不分頁"
    bool byUnit = false;      // `單分`: box "單位"
    bool threeCopies = false; // `聯`: box "分三聯"
    int labelOption = 0;      // `z`: 17 or 18
    Decimal wageArrears;      // `代償`: in, 0 = compute; out, the value used

    // Prints a request (preview or printer). The screen supplies it; tests write PDF files.
    std::function<void(const PrintRequest&)> print;

    // A request for a layout over rows, with a1 and d1 as named records and `印` among the
    // values; `preview` from the context.
    PrintRequest request(const QString& layout, const dbf::RowSet& rows) const;
    // Hands a request to `print`; without a printer it throws lorq::Error.
    void hand(const PrintRequest& request) const;
};

using Program = std::function<void(RunContext&)>;

// Registers a program under its exact name (a later registration of the name replaces it).
void addProgram(const QString& name, Program program);
// The program of that exact name, or nullptr.
const Program* findProgram(const QString& name);
bool hasProgram(const QString& name);
// Runs the program of that name. An unknown name shows "「<caption>」報表尚未提供，暫時無法使用"
// (caption: the option's caption where given, else the name) and returns false; a program's
// failure (lorq::Error) is shown as its message and returns false.
bool runProgram(const QString& name, RunContext& context, const QString& caption = QString());
QString notAvailableMessage(const QString& caption);

// The options of the monthly report screen's catalogue.
struct CatalogueOption {
    int number;
    QString caption;
    QString program;
    bool needsMonthRows; // runs only when the pay month has fixed-pay rows
};
const QList<CatalogueOption>& catalogueOptions();
const CatalogueOption* findOption(int number);

} // namespace lorq::reports
