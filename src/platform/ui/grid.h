#pragma once
#include "platform/dbf/query.h"
#include "platform/dbf/table.h"
#include "platform/ui/edit.h"
#include <QAbstractTableModel>
#include <QColor>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTableView>
#include <functional>
#include <optional>

namespace lorq::ui {

// One column of a grid, chosen by the screen:
//   GridColumn(u"月支", u"月支薪額").masked(u"###,###")   an amount, 0 shown as nothing
//   GridColumn(u"薪額", u"薪點").locked()                 read-only, in its own colour
struct GridColumn {
    QString field;            // field of the grid's table; empty: an empty column without header
    QString caption;          // header
    bool readOnly = false;    // shown in the grid's read-only colour, not typed into
    NumberMask mask;          // number columns: entry shape and display ("###,###")
    bool blankZero = false;   // number columns: 0 shows as nothing
    bool inputMethod = false; // Chinese entry on in this column
    bool mark = false;        // the print mark column: a click turns blank into "*" and back
    bool writesBack = true;   // leaving a cell of this column writes the row back and runs
                              // the screen's after-leave step (never for a mark column)
    int width = 0;            // pixels; 0 leaves Qt's default

    GridColumn() = default;
    GridColumn(const QString& field, const QString& caption) : field(field), caption(caption) {}
    GridColumn& locked() { readOnly = true; return *this; }
    GridColumn& masked(QStringView pattern, bool zeroBlank = true) {
        mask = NumberMask::of(pattern);
        blankZero = zeroBlank;
        return *this;
    }
    GridColumn& withInputMethod() { inputMethod = true; return *this; }
    GridColumn& markColumn() { mark = true; return *this; }
    GridColumn& noWriteBack() { writesBack = false; return *this; }
    GridColumn& sized(int pixels) { width = pixels; return *this; }
};

// The model of a grid over a table (a scratch table under `sql`): one row per visible row,
// the columns the screen chose, and, when asked, a blank row after the last one in which a
// new row is typed. Edits are written into the table; a value it refuses is shown as a
// message and nothing changes.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(QObject* parent = nullptr);

    void setColumns(const QList<GridColumn>& columns);
    const QList<GridColumn>& columns() const { return m_columns; }
    void setTable(dbf::Table* table); // not owned; nullptr empties the grid
    dbf::Table* table() const { return m_table; }
    void setAppendRow(bool on);
    bool appendRow() const { return m_append; }
    void setReadOnlyColour(const QColor& c) { m_readOnlyColour = c; }
    // Rereads the table (after rows were added or removed elsewhere).
    void refresh();
    void refreshRow(int viewRow);

    // The table row shown at a grid row; -1 for the append row or beyond.
    int tableRow(int viewRow) const;
    int viewRow(int tableRow) const;
    bool isAppendRow(int viewRow) const { return m_append && viewRow == int(m_rows.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // The text an editor starts with (numbers without blanks of zero hidden).
    QString editText(const QModelIndex& index) const;
    // Writes a value into the table at a grid cell (appending a row for the append row);
    // false, after the message, when the table refused it.
    bool store(const QModelIndex& index, const dbf::Value& value);

private:
    QList<GridColumn> m_columns;
    dbf::Table* m_table = nullptr;
    QList<int> m_rows;
    bool m_append = false;
    QColor m_readOnlyColour = QColor(0, 255, 255);
    bool m_storing = false; // a refusal's message takes the focus: no second store then
};

// A grid over a table of the screen's scratch folder. The screen chooses the columns and
// captions; the grid holds the table handle it shows. When the clerk leaves a cell (for
// another cell, or for another control), the screen's check runs; then, when the grid has
// a write-back, the whole grid row is copied into the permanent table's row that matches it
// by key (trimmed values equal), the first such row in stored order; then the screen's
// after-leave step runs with that row (-1 when none matched).
class Grid : public QTableView {
    Q_OBJECT
public:
    explicit Grid(QWidget* parent = nullptr);
    ~Grid() override;

    void setColumns(const QList<GridColumn>& columns);
    const QList<GridColumn>& columns() const { return m_model->columns(); }
    int columnOf(QStringView field) const; // -1 when no column shows it

    // Shows a table; the grid keeps the handle until the next setTable or closeTable.
    void setTable(dbf::Table table);
    // Opens the table at `path` and shows it.
    void open(const QString& path, dbf::OpenMode mode = dbf::OpenMode::Shared);
    // Writes a query's rows as the table at `path` (replacing it, even while this grid shows
    // it) and shows it. A table that the grid holds must be closed before it is written anew
    // by other means: the table store refuses to replace a table in use.
    void showRows(const dbf::RowSet& rows, const QString& path);
    // Closes the table; the grid shows its headers and no rows.
    void closeTable();
    dbf::Table* table() { return m_table.isOpen() ? &m_table : nullptr; }

    void setAppendRow(bool on) { m_model->setAppendRow(on); }
    void setReadOnlyColour(const QColor& c) { m_model->setReadOnlyColour(c); }
    void refresh() { m_model->refresh(); }
    void refreshRow(int tableRow) { m_model->refreshRow(m_model->viewRow(tableRow)); }
    GridModel* gridModel() const { return m_model; }

    // The table row of the current grid row, -1 for none or the append row.
    int currentTableRow() const;
    // Makes a table row current (in the given column).
    void setCurrent(int tableRow, int column = 0);

    // Where the grid's rows are written back.
    struct WriteBack {
        dbf::Table* target = nullptr;
        // Grid field and permanent field that must be equal (both trimmed) for a row to match.
        QList<std::pair<QString, QString>> keys;
        // Further condition on the permanent row (the category or month the screen shows).
        std::function<bool(const dbf::Table&, int row)> where;
        // Grid field copied into permanent field, for every one listed.
        QList<std::pair<QString, QString>> fields;
        // Pairs of identical names.
        static QList<std::pair<QString, QString>> same(const QStringList& names);
    };
    void setWriteBack(const WriteBack& writeBack) { m_writeBack = writeBack; }
    void clearWriteBack() { m_writeBack = WriteBack(); }
    // The permanent row that a table row of the grid matches, or -1.
    int matchRow(int tableRow) const;

    // The cell being left (leaving the append row without typing a new row is no leave).
    struct Cell {
        int row = -1;        // table row
        int column = -1;     // grid column
        QString field;
        dbf::Value before;   // the value when the clerk entered the cell
        dbf::Value value;    // the value now
        bool changed() const { return before != value; }
    };
    // The screen's check of a cell being left: false puts back the value the cell had when
    // the clerk entered it, and nothing is written back.
    std::function<bool(const Cell&)> validate;
    // After the row was written back: `target` is the permanent row written, -1 when no row
    // matched or there is no write-back (a screen appends a new key's row here).
    std::function<void(const Cell&, int target)> afterLeave;
    // After the clerk toggled a print mark.
    std::function<void(int tableRow, bool marked)> markToggled;

    // Leaves the current cell now (before a button of the screen acts, say), committing an
    // open editor. The cell is entered again when the clerk comes back to it.
    void leaveCell();

signals:
    void cellLeft(int tableRow, int column);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void enter(const QModelIndex& index);
    void leave(const QModelIndex& index);
    void onFocusChanged(QWidget* from, QWidget* to);
    void onClicked(const QModelIndex& index);
    bool owns(QWidget* w) const;
    void aboutToReset();
    void afterReset();

    GridModel* m_model;
    dbf::Table m_table;
    WriteBack m_writeBack;
    QPersistentModelIndex m_entered;
    int m_enteredRow = -1;
    dbf::Value m_enteredValue;
    bool m_leaving = false;
    int m_resetRow = -1;
    int m_resetColumn = -1;
    bool m_resetEntered = false;
    bool m_fresh = false;
    QPointer<QWidget> m_editor; // the open editor, if any
    friend class GridDelegate;
};

} // namespace lorq::ui
