/*
 * Ties a text box, a check box and a drop-down list to one field in one row of a table. Binding
 * looks the field up, remembers table, field and row, and then loads the control through reload().
 * When the clerk leaves the box, clicks or chooses, store() writes the value back. If the table
 * refuses it with an Error, the clerk sees the message and the control returns to the stored
 * value. Without an open table, both reload() and store() do nothing.
 */
#include "platform/ui/bound.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/services/prompt.h"
#include <QFocusEvent>
#include <QScopedValueRollback>

namespace lorq::ui {

namespace {

// A refusal of the table store, told to the clerk in its own words.
void refused(const Error& e) { prompt::warning(e.message(), prompt::kTitle); }

// Throws for an unknown field, so a wrong name surfaces when the control is bound. Callers that
// ignore the result want only this check.
const dbf::FieldDef& fieldOf(const dbf::Table& table, const QString& field) {
    int i = table.fieldIndex(field);
    if (i < 0) throw Error(QStringLiteral("資料表 %1 沒有欄位 %2").arg(table.name(), field));
    return table.field(i);
}

} // namespace

BoundEdit::BoundEdit(QWidget* parent) : Edit(parent) {
    connect(this, &Edit::left, this, [this] { store(); });
}

BoundEdit::BoundEdit(dbf::Table& table, const QString& field, QWidget* parent) : BoundEdit(parent) {
    bind(table, field);
}

BoundEdit::BoundEdit(dbf::Table& table, const QString& field, const NumberMask& mask, QWidget* parent)
    : BoundEdit(parent) {
    bind(table, field, 0, mask);
}

void BoundEdit::bind(dbf::Table& table, const QString& field, int row, const NumberMask& mask) {
    // Looked up before any member changes, so a failed bind leaves the previous binding in place.
    const dbf::FieldDef& def = fieldOf(table, field);
    m_table = &table;
    m_field = field;
    m_row = row;
    if (def.isNumber()) {
        setNumberMask(mask.isNull() ? NumberMask::forField(def.width, def.decimals) : mask, blankZero());
    } else {
        setMaxBytes(def.type == dbf::FieldType::Memo ? 0 : def.width);
    }
    reload();
}

// The stored value in the form the box displays; store() compares against it to detect an edit.
// m_table must be set, which both callers check first.
QString BoundEdit::shown() const {
    dbf::Value v = m_table->value(m_row, m_field);
    if (fromField) return fromField(v);
    if (isNumber()) return mask().format(dbf::asNumber(v), blankZero());
    return text::rtrim(dbf::asText(v));
}

void BoundEdit::reload() {
    if (!m_table || !m_table->isOpen()) return;
    setText(shown());
    setCursorPosition(0);
}

bool BoundEdit::store() {
    if (!m_table || !m_table->isOpen() || m_storing) return false;
    // The warning in the catch block can take the focus from the box, which would call store()
    // again; the flag makes that inner call return at once.
    QScopedValueRollback<bool> guard(m_storing, true);
    try {
        // Leaving a box without a change writes nothing: the stored bytes stay as they are.
        if (text() == shown()) return true;
        dbf::Value v;
        if (toField) {
            v = toField(text());
        } else if (isNumber()) {
            auto n = number();
            // Text that gives no number is dropped without a message, and the stored value comes
            // back.
            if (!n) {
                reload();
                return false;
            }
            v = *n;
        } else {
            v = text();
        }
        m_table->setValue(m_row, m_field, v);
    } catch (const Error& e) {
        refused(e);
        reload();
        return false;
    }
    // Shows the value as the table now holds it, before listeners of stored() run. An unchanged
    // box returned earlier and emits nothing.
    reload();
    emit stored();
    return true;
}

BoundCheck::BoundCheck(const QString& caption, QWidget* parent) : QCheckBox(caption, parent) {
    connect(this, &QCheckBox::clicked, this, [this] { store(); });
}

BoundCheck::BoundCheck(const QString& caption, dbf::Table& table, const QString& field, QWidget* parent)
    : BoundCheck(caption, parent) {
    bind(table, field);
}

void BoundCheck::bind(dbf::Table& table, const QString& field, int row) {
    fieldOf(table, field);
    m_table = &table;
    m_field = field;
    m_row = row;
    reload();
}

// A field that holds no bool counts as checked for any number but zero: a stored 3 shows checked,
// and clicking it off and on again leaves 1.
void BoundCheck::reload() {
    if (!m_table || !m_table->isOpen()) return;
    dbf::Value v = m_table->value(m_row, m_field);
    bool on = false;
    if (auto b = std::get_if<bool>(&v)) on = *b;
    else on = !dbf::asNumber(v).isZero();
    // Loading must not look like a change to whoever listens to the box.
    QSignalBlocker block(this);
    setChecked(on);
}

bool BoundCheck::store() {
    if (!m_table || !m_table->isOpen()) return false;
    const dbf::FieldDef& def = fieldOf(*m_table, m_field);
    dbf::Value v;
    if (def.type == dbf::FieldType::Logical) v = isChecked();
    else if (def.isNumber()) v = Decimal(isChecked() ? 1 : 0);
    else v = isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    try {
        m_table->setValue(m_row, m_field, v);
    } catch (const Error& e) {
        refused(e);
        reload();
        return false;
    }
    emit stored();
    return true;
}

BoundCombo::BoundCombo(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    connect(this, &QComboBox::activated, this, [this] { store(); });
}

// Items are added in the order of m_entries, so an item's index also finds its value. Entries may
// be set before or after bind(), since both end in reload().
void BoundCombo::setEntries(const QList<Entry>& entries) {
    m_entries = entries;
    QSignalBlocker block(this);
    clear();
    for (const Entry& e : entries) addItem(e.text);
    reload();
}

void BoundCombo::bind(dbf::Table& table, const QString& field, int row) {
    fieldOf(table, field);
    m_table = &table;
    m_field = field;
    m_row = row;
    reload();
}

void BoundCombo::reload() {
    if (!m_table || !m_table->isOpen()) return;
    QString stored = text::trim(dbf::asText(m_table->value(m_row, m_field)));
    // Stays -1 when no entry matches, which leaves the list without a selection. With duplicate
    // values the first one wins.
    int at = -1;
    for (int i = 0; i < m_entries.size(); ++i) {
        if (text::trim(m_entries[i].value) == stored) {
            at = i;
            break;
        }
    }
    QSignalBlocker block(this);
    setCurrentIndex(at);
}

QString BoundCombo::value() const {
    int i = currentIndex();
    return i >= 0 && i < m_entries.size() ? m_entries[i].value : QString();
}

bool BoundCombo::store() {
    if (!m_table || !m_table->isOpen() || m_storing) return false;
    QScopedValueRollback<bool> guard(m_storing, true);
    // A stored value that is not among the entries has no selection; it is left untouched instead
    // of being overwritten with an empty one.
    if (currentIndex() < 0) return true;
    try {
        QString stored = text::trim(dbf::asText(m_table->value(m_row, m_field)));
        // Both sides are trimmed, so "01" against a padded "01  " is no change and writes nothing.
        if (text::trim(value()) == stored) return true;
        const dbf::FieldDef& def = fieldOf(*m_table, m_field);
        dbf::Value v;
        if (def.isNumber()) v = Decimal::fromString(value());
        else v = value();
        m_table->setValue(m_row, m_field, v);
    } catch (const Error& e) {
        refused(e);
        reload();
        return false;
    }
    emit stored();
    return true;
}

void BoundCombo::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    // Opening the drop-down list also takes the focus, but the clerk has not chosen yet, so
    // nothing is stored then.
    if (event->reason() != Qt::PopupFocusReason) store();
}

} // namespace lorq::ui
