#pragma once
#include "platform/dbf/table.h"
#include <QDialog>
#include <list>

class QPushButton;

namespace lorq::ui {

// The frame of a function screen: a modal dialog with its caption and no close box,
// optionally fixed in place and size, that the clerk leaves only through its return
// button "回主畫面". Leaving stores the box being edited (it is left like any other),
// runs the screen's own exit work, closes every table the screen holds and closes the
// window. Escape and the window manager's close do not leave it.
class Screen : public QDialog {
    Q_OBJECT
public:
    // `fixed`: the window cannot be moved or resized (nor minimised or maximised).
    explicit Screen(const QString& caption, QWidget* parent = nullptr, bool fixed = true);
    ~Screen() override;

    // The return button; the screen puts it in its own layout.
    QPushButton* returnButton() const { return m_return; }

    // Holds a table the screen opened until the screen is left; the reference stays valid
    // for the screen's life.
    dbf::Table& keep(dbf::Table table);
    // A table the screen keeps in a member of its own, closed when the screen is left.
    void track(dbf::Table* table);

    bool isReleased() const { return m_released; }
    bool isFixed() const { return m_fixed; }

public slots:
    // What the return button does: the box or cell being edited is left (and stores), the
    // exit work runs (a lorq::Error it throws is shown and the screen is left anyway, so
    // that its tables are closed), the tables close and the window closes.
    void release();

protected:
    // The screen's exit work (sweeps, packs), run before the tables close.
    virtual void leaving() {}

    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPushButton* m_return = nullptr;
    std::list<dbf::Table> m_kept;
    QList<dbf::Table*> m_tracked;
    bool m_fixed = true;
    bool m_released = false;
    bool m_placed = false;
    QPoint m_place;
};

} // namespace lorq::ui
