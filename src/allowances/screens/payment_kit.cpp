/*
 * Builds the widgets that payment screens share and keeps one person list in step with several
 * grids side by side. PersonPages holds the list in memory as the master copy; a rebuild writes it
 * to its table under sql/, then cuts it into one table per grid. The rec column of those tables
 * carries the list index, by which a grid row is led back to its person when a mark is set. The
 * free functions create pickers, buttons and fields bound to a1, and handle errors, printing,
 * spreadsheets and questions.
 */
#include "allowances/screens/payment_kit.h"
#include "allowances/kit.h"
#include "payroll/print_conventions.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/core/rocdate.h"
#include "platform/core/root.h"
#include "platform/report/layout.h"
#include "platform/report/output.h"
#include "platform/services/launcher.h"
#include "platform/services/prompt.h"
#include "platform/ui/bound.h"
#include "platform/ui/widgets.h"
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QLayout>

namespace lorq::allowances {

// ROC years around the current one, as plain text: in 2024 the entries are 112, 113 and 114.
QStringList yearEntries() {
    const int y = roc::rocYear(roc::Clock::today().year());
    return {QString::number(y - 1), QString::number(y), QString::number(y + 1)};
}

// Two digits with a leading zero, 01 to 12, so the entries also sort correctly as text.
QStringList monthEntries() {
    QStringList m;
    for (int i = 1; i <= 12; ++i) m << QStringLiteral("%1").arg(i, 2, 10, QChar(u'0'));
    return m;
}

QComboBox* pickList(const QString& name, const QStringList& entries, QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->addItems(entries);
    // Qt selects the first entry when items are added to an empty box; the reset leaves the choice
    // open, which picked() reports as an empty string.
    c->setCurrentIndex(-1);
    return c;
}

QString picked(const QComboBox* box) { return box->currentIndex() < 0 ? QString() : text::trim(box->currentText()); }

// `year` and `month` are outputs: they receive the new boxes, which belong to `parent`.
void addPeriodPickers(QBoxLayout* row, const QString& caption, QComboBox*& year, QComboBox*& month, QWidget* parent) {
    row->addWidget(new QLabel(caption, parent));
    year = pickList(QStringLiteral("年"), yearEntries(), parent);
    row->addWidget(year);
    row->addWidget(new QLabel(QStringLiteral("年"), parent));
    month = pickList(QStringLiteral("月"), monthEntries(), parent);
    row->addWidget(month);
    row->addWidget(new QLabel(QStringLiteral("月"), parent));
}

// Only Error becomes a warning; other exceptions pass through. What the step did before throwing
// is not undone.
void guarded(const std::function<void()>& step) {
    try {
        step();
    } catch (const Error& e) {
        prompt::warning(e.message());
    }
}

ui::StaffGroupPicker* staffPicker(ui::ClassList classes, const dbf::Table* b1, const dbf::Table* a9,
                                  const dbf::Table* a7, const dbf::Table* a6, QWidget* parent) {
    ui::StaffGroupPicker::Rules rules;
    rules.caption = QStringLiteral("顯示選項：");
    rules.firstOption = QStringLiteral("姓氏");
    rules.classes = classes;
    rules.emptyClassMatchesAll = true;
    auto* picker = new ui::StaffGroupPicker(rules, parent);
    picker->setObjectName(QStringLiteral("顯示選項"));
    picker->setSources(b1, a9, a7, a6);
    return picker;
}

QList<ui::Grid*> pageGrids(int count, const QList<ui::GridColumn>& columns, const QSize& minimum, QBoxLayout* row,
                           QWidget* parent) {
    QList<ui::Grid*> grids;
    for (int page = 0; page < count; ++page) {
        auto* g = new ui::Grid(parent);
        g->setObjectName(QStringLiteral("名%1").arg(page + 1));
        g->setColumns(columns);
        g->setMinimumSize(minimum);
        g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The last grid alone keeps its vertical scroll bar; with three grids, 名1 and 名2 have
        // none.
        if (page + 1 < count) g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grids << g;
        row->addWidget(g);
    }
    return grids;
}

QList<QPushButton*> monthButtons(const QStringList& captions, QGridLayout* grid, QWidget* parent) {
    QList<QPushButton*> buttons;
    for (const QString& caption : captions) {
        QPushButton* b = ui::button(caption, parent);
        b->setEnabled(false);
        // The count before the append gives the cell, two to a row: the third button (count 2)
        // lands in row 1, column 0.
        grid->addWidget(b, int(buttons.size()) / 2, int(buttons.size()) % 2);
        buttons << b;
    }
    return buttons;
}

void addStandardChecks(QBoxLayout* column, dbf::Table& a1, const QList<std::pair<QString, QString>>& checks,
                       const QString& localField, QWidget* parent) {
    for (const auto& [caption, field] : checks) {
        auto* box = new ui::BoundCheck(caption, a1, field, parent);
        box->setObjectName(caption);
        // Decided once, when the box is built: a later change of 地 does not show or hide it. The
        // box stays bound to its field even while hidden.
        if (field == localField) box->setVisible(a1.number(unitRow(a1), u"地") > Decimal(0));
        column->addWidget(box);
    }
}

// Returns the number box, starting at 0, and hands the button back through `pressed` for the
// caller to connect.
ui::Edit* addDefaultRow(QBoxLayout* column, const QString& name, QStringView mask, const QString& button,
                        QPushButton*& pressed, QWidget* parent) {
    auto* row = new QHBoxLayout;
    auto* box = new ui::Edit(parent);
    box->setObjectName(name);
    box->setNumberMask(ui::NumberMask::of(mask));
    box->setNumber(Decimal());
    row->addWidget(box);
    pressed = ui::button(button, parent);
    row->addWidget(pressed);
    column->addLayout(row);
    return box;
}

void addNoticeRemark(QBoxLayout* column, dbf::Table& a1, QWidget* parent) {
    column->addWidget(new QLabel(QStringLiteral("通知單備註："), parent));
    auto* remark = new ui::BoundEdit(a1, QStringLiteral("通知"), parent);
    remark->setObjectName(QStringLiteral("通知單備註"));
    remark->setInputMethod(true);
    column->addWidget(remark);
}

PersonPages::PersonPages(QList<ui::Grid*> grids, QString listTable, QStringList pageColumns)
    : m_grids(std::move(grids)), m_listTable(std::move(listTable)), m_columns(std::move(pageColumns)) {}

void PersonPages::setPersons(const dbf::RowSet& persons) {
    m_persons = persons;
    rebuild();
}

// The empty list still needs its field layout, because rebuild() looks up the page columns in it.
void PersonPages::clear(const QList<dbf::FieldDef>& fields) { setPersons(dbf::RowSet(fields)); }

void PersonPages::store() const { m_persons.writeTo(root::table(QStringLiteral("sql/") + m_listTable)); }

// Stores the list first, then refills the grids. It must follow a replacement of m_persons, or the
// rec numbers on show would point into the old list.
void PersonPages::rebuild() {
    store();
    QList<dbf::FieldDef> fields;
    for (const QString& c : m_columns) fields << m_persons.fields().value(m_persons.fieldIndex(c));
    // The index into m_persons, not a record number of the stored table; it starts at 0.
    fields << dbf::FieldDef::number(QStringLiteral("rec"), 5);
    for (int page = 0; page < m_grids.size(); ++page) {
        const int from = m_starts.value(page, 0);
        // A page ends where the next one starts, the last at the end of the list. Starts 0, 20, 40
        // with 45 persons give rows 0-19, 20-39 and 40-44; with 30 persons the third page is
        // empty.
        const int to = page + 1 < m_starts.size() ? m_starts[page + 1] : m_persons.size();
        dbf::RowSet rows(fields);
        for (int i = from; i < to && i < m_persons.size(); ++i) {
            QList<dbf::Value> row;
            for (const QString& c : m_columns) row << m_persons.value(i, c);
            row << dbf::Value(Decimal(i));
            rows.append(row);
        }
        // The grid lets go of its table before new rows go to the same sql/名 path.
        m_grids[page]->closeTable();
        m_grids[page]->showRows(rows, root::table(QStringLiteral("sql/名%1").arg(page + 1)));
    }
}

// Gives -1 for an unknown page, a negative row, a grid without a table or an index outside the
// list, so callers need only test the sign.
int PersonPages::personOf(int page, int tableRow) const {
    ui::Grid* g = m_grids.value(page);
    if (!g || tableRow < 0 || !g->table()) return -1;
    const int i = int(g->table()->integer(tableRow, u"rec"));
    return i >= 0 && i < m_persons.size() ? i : -1;
}

// Changes the list and its stored table; the grid's own page table is not touched here. A row
// without a person is ignored.
void PersonPages::setMark(int page, int tableRow, bool marked) {
    const int person = personOf(page, tableRow);
    if (person < 0) return;
    m_persons.set(person, payroll::kMarkField, dbf::Value(marked ? payroll::kMark : QString()));
    store();
}

void PersonPages::close() {
    for (ui::Grid* g : m_grids) g->closeTable();
}

// The layout can draw on three sources: the rows, the common print values and the record named a1.
void printRows(const QString& layout, const dbf::RowSet& rows, const dbf::Table& a1, bool preview, QWidget* parent) {
    report::Job job(report::loadLayout(layout), rows);
    job.setValues(payroll::printValues()).setRecord(QStringLiteral("a1"), a1);
    report::previewOrPrint({job}, preview, parent);
}

bool openSpreadsheet(const dbf::Table& a1, const QString& file, const QString& message) {
    const QString program = a1.trimmed(unitRow(a1), u"excel");
    // The tests run in order, so the launcher is tried only with a program path that is set and
    // exists. A failed start ends in the same message as a missing program.
    if (!program.isEmpty() && QFileInfo::exists(program) && launcher::openWith(program, file)) return true;
    prompt::message(message, prompt::kTitle, prompt::Icon::Information);
    return false;
}

// One of the two folders is enough.
bool mailFoldersExist() {
    return QDir(root::file(QStringLiteral("mail"))).exists() || QDir(root::file(QStringLiteral("html"))).exists();
}

// Any answer other than Ok counts as a refusal.
bool confirm(const QString& text) {
    return prompt::ask({prompt::kTitle, text, prompt::Buttons::OkCancel, prompt::Icon::Question, prompt::Answer::Ok}) ==
           prompt::Answer::Ok;
}

} // namespace lorq::allowances
