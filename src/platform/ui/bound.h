#pragma once
#include "platform/dbf/table.h"
#include "platform/ui/edit.h"
#include <QCheckBox>
#include <QComboBox>
#include <functional>

namespace lorq::ui {

// A box bound to one field of a table row (the unit record `a1` is row 0 of its table):
// it shows the field when bound and stores what the clerk typed as soon as the box is left.
// A text field limits the entry to its width in bytes; a number field takes the mask given
// (or the shape of the field) and stores the number. A value the table refuses (a number
// that does not fit the field, a character outside the code page) is not stored: its
// message is shown (title "薪資管理作業") and the box shows the stored value again.
class BoundEdit : public Edit {
    Q_OBJECT
public:
    explicit BoundEdit(QWidget* parent = nullptr);
    BoundEdit(dbf::Table& table, const QString& field, QWidget* parent = nullptr);
    BoundEdit(dbf::Table& table, const QString& field, const NumberMask& mask, QWidget* parent = nullptr);

    // Binds (or rebinds) the box and shows the field's value. A null mask on a number field
    // takes the field's own shape; a blank-zero setting made before is kept.
    void bind(dbf::Table& table, const QString& field, int row = 0, const NumberMask& mask = {});
    QString field() const { return m_field; }
    // Shows the stored value again.
    void reload();
    // Stores the box now; false when the table refused the value.
    bool store();

    // Conversions between the stored value and the box's text, for boxes that do not show
    // the field as it stands (a password kept in protected form, say). Set before bind().
    std::function<QString(const dbf::Value&)> fromField;
    std::function<dbf::Value(const QString&)> toField;

signals:
    // After a value was stored.
    void stored();

private:
    QString shown() const; // the stored value as the box shows it
    dbf::Table* m_table = nullptr;
    QString m_field;
    int m_row = 0;
    bool m_storing = false; // a refusal's message takes the focus: no second store then
};

// A check box bound to a field: ticked when the field holds a number other than 0 (or a
// logical true); a click stores 1 or 0 (true or false in a logical field) at once.
class BoundCheck : public QCheckBox {
    Q_OBJECT
public:
    explicit BoundCheck(const QString& caption, QWidget* parent = nullptr);
    BoundCheck(const QString& caption, dbf::Table& table, const QString& field, QWidget* parent = nullptr);
    void bind(dbf::Table& table, const QString& field, int row = 0);
    void reload();
    bool store();

signals:
    void stored();

private:
    dbf::Table* m_table = nullptr;
    QString m_field;
    int m_row = 0;
};

// A pick-only list bound to a field: it shows the entries' texts and stores the chosen
// entry's value (a code) when the clerk picks an entry and when the list is left. A stored
// value that no entry has shows no entry.
class BoundCombo : public QComboBox {
    Q_OBJECT
public:
    struct Entry {
        QString text;  // shown
        QString value; // stored
    };
    explicit BoundCombo(QWidget* parent = nullptr);
    void setEntries(const QList<Entry>& entries);
    void bind(dbf::Table& table, const QString& field, int row = 0);
    void reload();
    bool store();
    QString value() const; // the chosen entry's value, or empty

signals:
    void stored();

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    QList<Entry> m_entries;
    dbf::Table* m_table = nullptr;
    QString m_field;
    int m_row = 0;
    bool m_storing = false;
};

} // namespace lorq::ui
