/*
 * Keeps a list of texts whose order changes by dragging and whose entries go by right click. A
 * drag carries only the row number as text; the enter and move handlers accept it from this list
 * alone, and the drop handler turns the number back into a move and emits the new order. Removal
 * runs through the screen's callbacks first, so the visible list changes only after they agree.
 */
#include "platform/ui/lists.h"
#include "platform/services/prompt.h"
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>

namespace lorq::ui {

EntryList::EntryList(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void EntryList::setEntries(const QStringList& entries) {
    clear();
    addItems(entries);
}

QStringList EntryList::entries() const {
    QStringList out;
    for (int i = 0; i < count(); ++i) out.append(item(i)->text());
    return out;
}

void EntryList::setReorderable(bool on) {
    setDragEnabled(on);
    setAcceptDrops(on);
    setDropIndicatorShown(on);
    setDragDropMode(on ? QAbstractItemView::InternalMove : QAbstractItemView::NoDragDrop);
    setDefaultDropAction(on ? Qt::MoveAction : Qt::IgnoreAction);
}

// The steps run from cheapest to final: row check, canRemove, question, remove. A refusal at any
// step returns false with the entry still shown, and so does an unset `remove`; an unset canRemove
// refuses nothing.
bool EntryList::offerRemoval(int row) {
    if (row < 0 || row >= count()) return false;
    const QString entry = item(row)->text();
    if (canRemove && !canRemove(entry)) return false;
    QString question = removeQuestion ? removeQuestion(entry) : QString();
    if (!question.isEmpty() && !prompt::okCancel(question, prompt::kTitle)) return false;
    if (!remove || !remove(entry)) return false;
    // The screen may have rebuilt the list in `remove`; take the entry out only if it is
    // still where it was.
    if (row < count() && item(row)->text() == entry) delete takeItem(row);
    emit removed(entry);
    return true;
}

namespace {
// The dragged entry's row, in a format of our own: only a drag out of this list moves.
const QString kRowFormat = QStringLiteral("application/x-lorq-entry-row");
} // namespace

QMimeData* EntryList::mimeData(const QList<QListWidgetItem*>& items) const {
    auto* data = new QMimeData;
    if (!items.isEmpty()) data->setData(kRowFormat, QByteArray::number(row(items.first())));
    return data;
}

// The drag of our own: the drop handler moves the entry, so nothing is removed after it.
void EntryList::startDrag(Qt::DropActions) {
    QListWidgetItem* item = currentItem();
    if (!item || dragDropMode() != QAbstractItemView::InternalMove) return;
    auto* drag = new QDrag(this);
    // The mime data passes to the drag object, so it is not freed here.
    drag->setMimeData(mimeData({item}));
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

void EntryList::dragEnterEvent(QDragEnterEvent* event) {
    if (dragDropMode() == QAbstractItemView::InternalMove && event->source() == this && event->mimeData()->hasFormat(kRowFormat))
        event->acceptProposedAction();
    else
        event->ignore();
}

void EntryList::dragMoveEvent(QDragMoveEvent* event) {
    if (dragDropMode() == QAbstractItemView::InternalMove && event->source() == this && event->mimeData()->hasFormat(kRowFormat)) {
        // The base class runs for its drop indicator and edge scrolling; the accept after it
        // overrides whatever it decided about the drop.
        QListWidget::dragMoveEvent(event);
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void EntryList::dropEvent(QDropEvent* event) {
    if (dragDropMode() != QAbstractItemView::InternalMove || !event->mimeData()->hasFormat(kRowFormat)) {
        event->ignore();
        return;
    }
    bool ok = false;
    int from = event->mimeData()->data(kRowFormat).toInt(&ok);
    // toInt gives 0 for unreadable text, which would be a valid row, so `ok` is tested as well as
    // the range.
    if (!ok || from < 0 || from >= count()) {
        event->ignore();
        return;
    }
    QPoint at = event->position().toPoint();
    // A drop below the last entry hits no item and means the end of the list.
    int to = count();
    if (QListWidgetItem* over = itemAt(at)) {
        to = row(over);
        if (at.y() > visualItemRect(over).center().y()) ++to;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    // Taking the entry out moves the later ones up by one. In A B C D, dropping B on the lower
    // half of D gives to = 4, then 3, and the result is A C D B. Dropping B on the lower half of A
    // gives 1, its own row, and nothing is emitted.
    if (to > from) --to;
    if (to == from) return;
    QListWidgetItem* moved = takeItem(from);
    insertItem(to, moved);
    setCurrentRow(to);
    emit reordered(entries());
}

// A right press ends here, so the base class neither selects nor starts a drag with it.
void EntryList::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        QListWidgetItem* at = itemAt(event->position().toPoint());
        if (at) offerRemoval(row(at));
        event->accept();
        return;
    }
    QListWidget::mousePressEvent(event);
}

} // namespace lorq::ui
