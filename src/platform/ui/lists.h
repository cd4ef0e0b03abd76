#pragma once
#include <QListWidget>
#include <functional>

namespace lorq::ui {

// A list box of text entries. When reorderable, the clerk drags an entry to another place
// (dropped on an entry's upper half it goes before it, on the lower half after it).
// A right click on an entry offers its removal: the screen's `canRemove` may refuse it
// silently, the question (when the screen gives one) is asked with OK and Cancel, and on OK
// the screen's `remove` takes it out of its table; the entry leaves the list when `remove`
// returns true.
class EntryList : public QListWidget {
    Q_OBJECT
public:
    explicit EntryList(QWidget* parent = nullptr);

    void setEntries(const QStringList& entries);
    QStringList entries() const; // in the order shown
    void setReorderable(bool on);

    std::function<bool(const QString& entry)> canRemove;
    std::function<QString(const QString& entry)> removeQuestion; // empty result or unset: no question
    std::function<bool(const QString& entry)> remove;

    // As a right click on the entry at `row`: true when it was removed.
    bool offerRemoval(int row);

signals:
    // After a drag changed the order.
    void reordered(const QStringList& entries);
    void removed(const QString& entry);

protected:
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace lorq::ui
