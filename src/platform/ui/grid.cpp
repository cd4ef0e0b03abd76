/*
 * Shows a table in a grid, lets the clerk edit its cells and runs the screen's steps when a cell
 * is left. The model maps view rows to table rows, the delegate makes an Edit per cell, and the
 * text typed goes through GridModel::store() into the table. Grid separately remembers the entered
 * cell and its value on entry; a move, a focus change or leaveCell() passes it to leave(), which
 * validates, writes back to a second table and tells the screen. Grid owns the table and the model
 * only points at it, so the model must let go before the table is replaced.
 */
#include "platform/ui/grid.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/services/prompt.h"
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>

namespace lorq::ui {

namespace {

void refused(const Error& e) { prompt::warning(e.message(), prompt::kTitle); }

// Guards the value() calls: no table, a gap column or a field the table lacks shows as blank.
bool shows(const dbf::Table* t, const QString& field) { return t && !field.isEmpty() && t->hasField(field); }

bool numeric(const dbf::Table* t, const QString& field) {
    int i = t ? t->fieldIndex(field) : -1;
    return i >= 0 && t->field(i).isNumber();
}

// The field must exist in the table when the column has no mask; callers check numeric() first.
NumberMask shapeOf(const GridColumn& c, const dbf::Table* t) {
    if (!c.mask.isNull()) return c.mask;
    int i = t->fieldIndex(c.field);
    return NumberMask::forField(t->field(i).width, t->field(i).decimals);
}

// Two numbers compare as numbers. With text on either side both compare as trimmed text, so
// padding does not spoil a match.
bool sameKey(const dbf::Value& a, const dbf::Value& b) {
    auto x = std::get_if<Decimal>(&a);
    auto y = std::get_if<Decimal>(&b);
    if (x && y) return *x == *y;
    return text::trim(dbf::asText(a)) == text::trim(dbf::asText(b));
}

} // namespace

// ---------------------------------------------------------------------------------------
// Model

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

void GridModel::setColumns(const QList<GridColumn>& columns) {
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

void GridModel::setTable(dbf::Table* table) {
    beginResetModel();
    // A closed table counts as none.
    m_table = table && table->isOpen() ? table : nullptr;
    // A snapshot of the visible rows: changes made to the table elsewhere show after refresh().
    // Rows that store() appends are added to the list there.
    m_rows = m_table ? m_table->visibleRows() : QList<int>();
    endResetModel();
}

void GridModel::setAppendRow(bool on) {
    if (on == m_append) return;
    beginResetModel();
    m_append = on;
    endResetModel();
}

void GridModel::refresh() {
    beginResetModel();
    if (m_table && !m_table->isOpen()) m_table = nullptr;
    m_rows = m_table ? m_table->visibleRows() : QList<int>();
    endResetModel();
}

// Repaints without a reset, so the current cell and an open editor stay.
void GridModel::refreshRow(int viewRow) {
    if (viewRow < 0 || viewRow >= rowCount()) return;
    emit dataChanged(index(viewRow, 0), index(viewRow, columnCount() - 1));
}

int GridModel::tableRow(int viewRow) const {
    // The blank append row lies just past the list, so it gives -1, as does a row out of range.
    return viewRow >= 0 && viewRow < m_rows.size() ? m_rows[viewRow] : -1;
}

// Gives -1 for a table row that is not among the visible ones.
int GridModel::viewRow(int tableRow) const { return int(m_rows.indexOf(tableRow)); }

int GridModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !m_table) return 0;
    return int(m_rows.size()) + (m_append ? 1 : 0);
}

int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() >= m_columns.size()) return {};
    const GridColumn& c = m_columns[index.column()];
    switch (role) {
    case Qt::DisplayRole: {
        int r = tableRow(index.row());
        if (r < 0 || !shows(m_table, c.field)) return QString();
        dbf::Value v = m_table->value(r, c.field);
        if (numeric(m_table, c.field)) return shapeOf(c, m_table).format(dbf::asNumber(v), c.blankZero);
        return text::rtrim(dbf::asText(v));
    }
    case Qt::EditRole:
        return editText(index);
    case Qt::BackgroundRole:
        // A column without a field is only a gap in the screen's layout: it takes the
        // window's own colour, not the colour that tells the clerk a value cannot be changed.
        if (c.field.isEmpty()) return QVariant();
        return (c.readOnly || c.mark) ? m_readOnlyColour : QColor(Qt::white);
    case Qt::ForegroundRole:
        return QColor(Qt::black);
    case Qt::TextAlignmentRole:
        if (!c.field.isEmpty() && numeric(m_table, c.field)) return int(Qt::AlignRight | Qt::AlignVCenter);
        if (c.mark) return int(Qt::AlignCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

// The text an editor starts with, and the yardstick by which setData() and the delegate tell that
// nothing was changed.
QString GridModel::editText(const QModelIndex& index) const {
    if (!index.isValid() || !m_table) return QString();
    const GridColumn& c = m_columns[index.column()];
    int r = tableRow(index.row());
    if (r < 0 || !shows(m_table, c.field)) return QString();
    dbf::Value v = m_table->value(r, c.field);
    if (numeric(m_table, c.field)) {
        Decimal d = dbf::asNumber(v);
        // Zero is blank here whatever the column's blankZero says, so the clerk types into an
        // empty box.
        return shapeOf(c, m_table).format(d, true);
    }
    return text::rtrim(dbf::asText(v));
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns[section].caption;
    if (orientation == Qt::Vertical && role == Qt::DisplayRole) return QString();
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const GridColumn& c = m_columns[index.column()];
    // A mark column takes no editor: onClicked() toggles it instead.
    if (!c.readOnly && !c.mark && !c.field.isEmpty() && m_table && m_table->hasField(c.field)) f |= Qt::ItemIsEditable;
    return f;
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || !m_table) return false;
    const GridColumn& c = m_columns[index.column()];
    if (c.field.isEmpty()) return false;
    QString typed = value.toString();
    // Unchanged text counts as success without touching the table.
    if (typed == editText(index)) return true;
    if (numeric(m_table, c.field)) {
        auto n = shapeOf(c, m_table).read(typed);
        if (!n) return false;
        return store(index, *n);
    }
    return store(index, typed);
}

bool GridModel::store(const QModelIndex& index, const dbf::Value& value) {
    if (!index.isValid() || !m_table || m_storing) return false;
    // Stays set while a refusal's message is up. The message moves the focus, which can commit the
    // editor again; that second store is turned away.
    QScopedValueRollback<bool> guard(m_storing, true);
    const GridColumn& c = m_columns[index.column()];
    if (!shows(m_table, c.field)) return false;
    try {
        if (isAppendRow(index.row())) {
            // Nothing typed into the blank row makes no row.
            if (text::trim(dbf::asText(value)).isEmpty()) return true;
            // With 3 rows and the blank one at view row 3, the insert is announced at 4: view row
            // 3 becomes the new record and 4 the new blank row.
            int at = int(m_rows.size());
            // The new row takes the place of the blank row, and a new blank row follows it,
            // so that the cell being edited stays on the new row.
            beginInsertRows({}, at + 1, at + 1);
            int r = -1;
            try {
                r = m_table->append({{c.field, value}});
            } catch (...) {
                endInsertRows();
                throw;
            }
            // Must happen between the begin and end calls, so that the row count changes when the
            // view expects it.
            m_rows.append(r);
            endInsertRows();
            // The insert covered only the row after this one; this row also changed, from blank to
            // filled, and needs its own repaint.
            refreshRow(at);
            return true;
        }
        int r = tableRow(index.row());
        if (r < 0) return false;
        m_table->setValue(r, c.field, value);
    } catch (const Error& e) {
        refused(e);
        // Shows the value still in the table.
        refreshRow(index.row());
        return false;
    }
    emit dataChanged(index, index);
    return true;
}

// ---------------------------------------------------------------------------------------
// Editors

class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(Grid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    // The editor gets its limits from the column and field: a mask for numbers, a byte width for
    // character fields.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const GridColumn& c = m_grid->columns()[index.column()];
        const dbf::Table* t = m_grid->gridModel()->table();
        auto* e = new Edit(parent);
        e->setFrame(false);
        if (t && numeric(t, c.field)) {
            e->setNumberMask(shapeOf(c, t), true);
        } else if (t) {
            int i = t->fieldIndex(c.field);
            if (i >= 0 && t->field(i).type == dbf::FieldType::Character) e->setMaxBytes(t->field(i).width);
            e->setInputMethod(c.inputMethod);
        }
        // Remembered so that leaveCell() and closeTable() can end an edit in progress.
        m_grid->m_editor = e;
        return e;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        static_cast<Edit*>(editor)->setText(m_grid->gridModel()->editText(index));
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        auto* e = static_cast<Edit*>(editor);
        GridModel* m = m_grid->gridModel();
        // Opening a cell and leaving it as it was writes nothing; on the blank row it therefore
        // makes no record.
        if (e->text() == m->editText(index)) return;
        if (e->isNumber()) {
            auto n = e->number();
            // Text that is not a number of this shape is dropped and the stored value stays.
            if (n) m->store(index, *n);
            return;
        }
        m->store(index, e->text());
    }

    // Enter in a cell takes the entry and moves on to the next cell, as Tab does.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier) {
                auto* editor = qobject_cast<QWidget*>(object);
                // The commit comes before the close because the view reads the text from the
                // editor while it is still open. Returning true keeps Enter from
                // Edit::keyPressEvent(), which would move the focus itself.
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::EditNextItem);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

    void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
        // Another editor may already be open by now, and its pointer must not be cleared.
        if (m_grid->m_editor == editor) m_grid->m_editor = nullptr;
        QStyledItemDelegate::destroyEditor(editor, index);
    }

private:
    Grid* m_grid;
};

// ---------------------------------------------------------------------------------------
// Grid

Grid::Grid(QWidget* parent) : QTableView(parent), m_model(new GridModel(this)) {
    // Must precede the reset connections below: the view's own reset, connected here, drops the
    // current cell, and afterReset() then puts it back.
    setModel(m_model);
    setItemDelegate(new GridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    // The application's signal names both widgets, so a move between the grid and its own editor
    // can be told from a real departure.
    connect(qApp, &QApplication::focusChanged, this, &Grid::onFocusChanged);
    connect(this, &QAbstractItemView::clicked, this, &Grid::onClicked);
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, &Grid::aboutToReset);
    connect(m_model, &QAbstractItemModel::modelReset, this, &Grid::afterReset);
}

Grid::~Grid() {
    // The base destructors may still shift the focus, when the members that onFocusChanged() uses
    // are already gone.
    disconnect(qApp, &QApplication::focusChanged, this, &Grid::onFocusChanged);
}

void Grid::setColumns(const QList<GridColumn>& columns) {
    m_entered = QPersistentModelIndex();
    // Tells aboutToReset() not to save the place, as its column number would mean nothing among
    // the new columns.
    m_fresh = true;
    m_model->setColumns(columns);
    m_fresh = false;
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].width > 0) setColumnWidth(i, columns[i].width);
}

// Returns the first match, ignoring case. Gap columns have no field and never match.
int Grid::columnOf(QStringView field) const {
    const auto& cs = columns();
    for (int i = 0; i < cs.size(); ++i)
        if (!cs[i].field.isEmpty() && cs[i].field.compare(field, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void Grid::setTable(dbf::Table table) {
    m_entered = QPersistentModelIndex();
    m_fresh = true;
    // The model lets go of m_table before it is overwritten, and takes it up again once the new
    // one is in place.
    m_model->setTable(nullptr);
    m_table = std::move(table);
    m_model->setTable(&m_table);
    m_fresh = false;
}

void Grid::open(const QString& path, dbf::OpenMode mode) { setTable(dbf::Table::open(path, mode)); }

void Grid::showRows(const dbf::RowSet& rows, const QString& path) {
    // Closed before writing, in case the path is the file the grid holds open.
    closeTable();
    rows.writeTo(path);
    open(path);
}

void Grid::closeTable() {
    // The editor is closed without a commit, so text still in it is lost and no leave steps run.
    // Call leaveCell() first to keep it.
    if (m_editor) closeEditor(m_editor, QAbstractItemDelegate::NoHint);
    m_entered = QPersistentModelIndex();
    m_fresh = true;
    m_model->setTable(nullptr);
    m_fresh = false;
    m_table = dbf::Table();
}

int Grid::currentTableRow() const {
    QModelIndex i = currentIndex();
    // Also -1 on the blank append row.
    return i.isValid() ? m_model->tableRow(i.row()) : -1;
}

void Grid::setCurrent(int tableRow, int column) {
    int v = m_model->viewRow(tableRow);
    // A row that is not visible leaves the current cell where it is.
    if (v >= 0) setCurrentIndex(m_model->index(v, column));
}

// For tables that name their fields alike. In each pair the first name belongs to the grid's table
// and the second to the target.
QList<std::pair<QString, QString>> Grid::WriteBack::same(const QStringList& names) {
    QList<std::pair<QString, QString>> out;
    for (const QString& n : names) out.append({n, n});
    return out;
}

// Finds the first visible target row whose keys all match and which passes the extra condition, or
// -1. Without keys the condition alone decides.
int Grid::matchRow(int tableRow) const {
    const WriteBack& w = m_writeBack;
    if (!w.target || !w.target->isOpen() || !m_table.isOpen() || tableRow < 0) return -1;
    QList<dbf::Value> keys;
    for (const auto& k : w.keys) keys.append(m_table.value(tableRow, k.first));
    for (int r : w.target->visibleRows()) {
        bool ok = true;
        for (int i = 0; ok && i < w.keys.size(); ++i) ok = sameKey(keys[i], w.target->value(r, w.keys[i].second));
        if (ok && w.where) ok = w.where(*w.target, r);
        if (ok) return r;
    }
    return -1;
}

void Grid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // While leave() runs or afterReset() restores the place, a move of the current cell neither
    // leaves nor enters one.
    if (m_leaving) return;
    if (m_entered.isValid() && m_entered == previous) leave(previous);
    // Asks for the current cell anew, since the steps run by leave() may have moved it.
    if (!m_leaving) enter(currentIndex());
}

// Enter moves on to the next cell; it never reaches a button of the screen.
void Grid::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != QAbstractItemView::EditingState) {
        QModelIndex next = moveCursor(QAbstractItemView::MoveNext, event->modifiers());
        if (next.isValid()) setCurrentIndex(next);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void Grid::enter(const QModelIndex& index) {
    m_entered = QPersistentModelIndex();
    // Stays empty on the blank append row, which has no stored value yet.
    m_enteredValue = dbf::Value();
    if (!index.isValid() || !m_table.isOpen()) return;
    m_entered = index;
    const GridColumn& c = columns()[index.column()];
    int r = m_model->tableRow(index.row());
    if (r >= 0 && !c.field.isEmpty() && m_table.hasField(c.field)) m_enteredValue = m_table.value(r, c.field);
}

void Grid::leave(const QModelIndex& index) {
    QPersistentModelIndex at = m_entered;
    // Cleared before the screen's steps run: a message they show takes the focus, and the cell
    // must not be left twice.
    m_entered = QPersistentModelIndex();
    if (!at.isValid() || at != index || !m_table.isOpen()) return;
    // Copied, as the steps below may replace the columns.
    const GridColumn column = columns()[at.column()];
    Cell cell;
    cell.row = m_model->tableRow(at.row());
    cell.column = at.column();
    cell.field = column.field;
    // The blank append row ends here: no steps and no cellLeft().
    if (cell.row < 0 || column.field.isEmpty() || !m_table.hasField(column.field)) return;
    cell.before = m_enteredValue;
    cell.value = m_table.value(cell.row, column.field);

    m_leaving = true;
    // Restores the flag on every way out, the early return included.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_leaving};

    // A refusal of the tables, here or in the screen's steps, is told and ends the leave.
    try {
        if (validate && !validate(cell)) {
            // A rejected value is replaced by the one from entry. The table is checked again
            // because validate may have closed it. The write-back and afterLeave are skipped, but
            // cellLeft() is still emitted.
            if (cell.changed() && m_table.isOpen()) {
                m_table.setValue(cell.row, cell.field, cell.before);
                refreshRow(cell.row);
            }
            emit cellLeft(cell.row, cell.column);
            return;
        }
        if (column.writesBack && !column.mark) {
            // Done whether or not the value changed.
            int target = matchRow(cell.row);
            if (target >= 0 && !m_writeBack.fields.isEmpty()) {
                QList<std::pair<QString, dbf::Value>> values;
                // Read from the table now, so values that validate stored in other fields of the
                // row go across too.
                for (const auto& f : m_writeBack.fields) values.append({f.second, m_table.value(cell.row, f.first)});
                m_writeBack.target->setValues(target, values);
            }
            // Gets -1 when no target row matched, so the screen can deal with that case.
            if (afterLeave) afterLeave(cell, target);
        }
    } catch (const Error& e) {
        refused(e);
    }
    emit cellLeft(cell.row, cell.column);
}

// Finishes the cell without moving away, for a screen about to use the table. The commit precedes
// leave() so that the steps see what was typed.
void Grid::leaveCell() {
    if (m_editor) {
        // Closing the editor can clear m_editor through destroyEditor(), hence the copy.
        QWidget* e = m_editor;
        commitData(e);
        closeEditor(e, QAbstractItemDelegate::NoHint);
    }
    if (m_entered.isValid()) leave(m_entered);
    // With the focus still in the grid the cell is entered again, and the value now stored becomes
    // the new value before.
    if (owns(QApplication::focusWidget())) enter(currentIndex());
}

bool Grid::owns(QWidget* w) const { return w && (w == this || isAncestorOf(w)); }

void Grid::onFocusChanged(QWidget* from, QWidget* to) {
    // No widget has the focus when the clerk switches to another program; the cell then stays
    // entered.
    if (!to || m_leaving) return;
    bool fromIn = owns(from), toIn = owns(to);
    if (fromIn && !toIn) {
        if (m_entered.isValid()) leave(m_entered);
    } else if (!fromIn && toIn && !m_entered.isValid()) {
        enter(currentIndex());
    }
}

void Grid::onClicked(const QModelIndex& index) {
    if (!index.isValid() || !m_table.isOpen()) return;
    const GridColumn& c = columns()[index.column()];
    int r = m_model->tableRow(index.row());
    if (!c.mark || r < 0 || c.field.isEmpty()) return;
    if (!m_table.hasField(c.field)) return;
    // A click turns a blank mark into "*" and "*" into blank.
    bool marked = text::trim(m_table.text(r, c.field)) != QStringLiteral("*");
    // After a refusal markToggled is not called.
    if (!m_model->store(index, marked ? QStringLiteral("*") : QString())) return;
    try {
        if (markToggled) markToggled(r, marked);
    } catch (const Error& e) {
        refused(e);
    }
}

// A refresh keeps the clerk in the cell they were in, on the same table row, still entered
// with the value it had when they came to it. A new table or new columns start afresh.
void Grid::aboutToReset() {
    m_resetRow = -1;
    m_resetColumn = -1;
    m_resetEntered = false;
    if (m_fresh) return;
    QModelIndex i = m_entered.isValid() ? QModelIndex(m_entered) : currentIndex();
    if (i.isValid()) {
        // The table row is kept and not the view row, since a refresh can shift view rows. Leaving
        // a table row 7 at view row 4 may bring it back at view row 2.
        m_resetRow = m_model->tableRow(i.row());
        m_resetColumn = i.column();
        m_resetEntered = m_entered.isValid();
    }
}

void Grid::afterReset() {
    m_entered = QPersistentModelIndex();
    if (m_resetRow < 0) return;
    int v = m_model->viewRow(m_resetRow);
    // A row no longer visible is not restored, and no cell counts as entered.
    if (v >= 0 && m_resetColumn < m_model->columnCount()) {
        QModelIndex i = m_model->index(v, m_resetColumn);
        bool was = m_leaving;
        // Keeps currentChanged() from calling enter(), which would overwrite the value from entry.
        // The old flag is put back because a refresh can happen inside leave().
        m_leaving = true;
        setCurrentIndex(i);
        m_leaving = was;
        if (m_resetEntered) m_entered = i;
    }
    m_resetRow = -1;
}

} // namespace lorq::ui
