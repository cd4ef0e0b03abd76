#pragma once
#include "platform/dbf/query.h"
#include "platform/dbf/table.h"
#include "platform/ui/edit.h"
#include "platform/ui/grid.h"
#include "platform/ui/staff_group.h"
#include <QComboBox>
#include <QSize>
#include <utility>
#include <QList>
#include <QString>
#include <functional>

class QBoxLayout;
class QGridLayout;
class QPushButton;
class QWidget;

// What the payment screens of overtime, untaken leave and the education subsidy share: the
// year and month pickers, the person list under `sql` with its grid pages, the prints and
// the spreadsheet hand-over.
namespace lorq::allowances {

// The ROC years last year, this year and next year as digits; months "01" to "12".
QStringList yearEntries();
QStringList monthEntries();
// A pick-only list with nothing chosen.
QComboBox* pickList(const QString& name, const QStringList& entries, QWidget* parent);
QString picked(const QComboBox* box);
// The caption, the year list "年", the caption 年, the month list "月" and the caption 月, added
// to `row`; the lists land in `year` and `month`.
void addPeriodPickers(QBoxLayout* row, const QString& caption, QComboBox*& year, QComboBox*& month, QWidget* parent);

// Runs a screen step; a failure it reports is shown as a warning and the step ends there.
void guarded(const std::function<void()>& step);

// The "顯示選項" picker over the staff, their classes, units and titles, opening on 姓氏.
ui::StaffGroupPicker* staffPicker(ui::ClassList classes, const dbf::Table* b1, const dbf::Table* a9,
                                  const dbf::Table* a7, const dbf::Table* a6, QWidget* parent);

// `count` grid pages 名1, 名2 ... with `columns` and at least `minimum`, side by side in `row`;
// only the last one scrolls.
QList<ui::Grid*> pageGrids(int count, const QList<ui::GridColumn>& columns, const QSize& minimum, QBoxLayout* row,
                           QWidget* parent);

// The buttons of a chosen month, disabled until one is chosen, two a row in `grid`.
QList<QPushButton*> monthButtons(const QStringList& captions, QGridLayout* grid, QWidget* parent);

// The checks of the pay items a rate is made of, bound to their unit record fields; the one of
// `localField` shows only where the unit pays a local allowance (地).
void addStandardChecks(QBoxLayout* column, dbf::Table& a1, const QList<std::pair<QString, QString>>& checks,
                       const QString& localField, QWidget* parent);

// The default amount box `name` with `mask` (0 at first) and its button, as a row of `column`.
ui::Edit* addDefaultRow(QBoxLayout* column, const QString& name, QStringView mask, const QString& button,
                        QPushButton*& pressed, QWidget* parent);

// The notice remark "通知單備註" over the unit record, with its caption, added to `column`.
void addNoticeRemark(QBoxLayout* column, dbf::Table& a1, QWidget* parent);

// The person list of a screen, kept in memory and written to its scratch table at each
// change, and its grid pages: page i shows the persons from starts[i] up to the next start,
// through the scratch table 名<i+1> with the columns the screen chose plus `rec`, the
// person's index in the list.
class PersonPages {
public:
    PersonPages(QList<ui::Grid*> grids, QString listTable, QStringList pageColumns);
    void setStarts(const QList<int>& starts) { m_starts = starts; }
    const QList<int>& starts() const { return m_starts; }

    dbf::RowSet& persons() { return m_persons; }
    const dbf::RowSet& persons() const { return m_persons; }
    // Replaces the list (empty: an empty list of `fields`) and rebuilds the pages.
    void setPersons(const dbf::RowSet& persons);
    void clear(const QList<dbf::FieldDef>& fields);
    // Writes the list to its scratch table and rebuilds every page.
    void rebuild();
    // Writes the list to its scratch table only.
    void store() const;
    // The person shown at a row of a page's table, -1 when none.
    int personOf(int page, int tableRow) const;
    // Marks or unmarks for printing the person shown at a row of a page's table, and stores the list.
    void setMark(int page, int tableRow, bool marked);
    // Closes the page tables (before the screen leaves).
    void close();
    ui::Grid* grid(int page) const { return m_grids.value(page); }
    int pageCount() const { return int(m_grids.size()); }

private:
    QList<ui::Grid*> m_grids;
    QString m_listTable;
    QStringList m_columns;
    QList<int> m_starts;
    dbf::RowSet m_persons;
};

// Prints a layout over rows with the run values and the unit record, previewed or after the
// printer dialog.
void printRows(const QString& layout, const dbf::RowSet& rows, const dbf::Table& a1, bool preview, QWidget* parent);

// The spreadsheet program of the unit record (a1.excel) started on the file when it exists;
// otherwise the message is shown. Returns true when the program was started.
bool openSpreadsheet(const dbf::Table& a1, const QString& file, const QString& message);

// Whether the mail or the notice template folder of the installation exists.
bool mailFoldersExist();

// An OK / Cancel question with the question icon; true for OK.
bool confirm(const QString& text);

} // namespace lorq::allowances
