#pragma once
#include "master/standards_edit.h"
#include "platform/ui/screen.h"
#include <QList>
#include <optional>

class QButtonGroup;
class QGroupBox;
class QRadioButton;

namespace lorq::ui {
class Grid;
struct GridColumn;
} // namespace lorq::ui

namespace lorq::master {

// The pay standards screen: one category, one year and, for the categories with grades and
// posts, one of two views at a time, shown as a grid over a scratch copy of the rows. Every
// cell the clerk leaves writes its grid row back into the pay standard table at once; on
// leaving, the rows that carry no pay are removed. The table is held exclusively while the
// screen is open.
class Xa2Screen : public ui::Screen {
    Q_OBJECT
public:
    explicit Xa2Screen(QWidget* parent = nullptr);
    ~Xa2Screen() override;

    // What the choices stand at (for the screen's tests).
    standards_edit::Year year() const { return m_year; }
    QString category() const { return m_category; }
    int viewNumber() const { return m_view ? m_view->number : -1; }

protected:
    void leaving() override;

private:
    void build();
    void chooseYear(standards_edit::Year year);
    void chooseCategory(const QString& code);
    void chooseView(int number);
    void clearGrid();
    void clearChoice(QButtonGroup* group);
    void fill(const standards_edit::View& view);
    bool keyAccepted(int scratchRow, const QString& field, bool changed);
    void cellLeft(int scratchRow, const QString& field);

    dbf::Table* m_a2 = nullptr;
    ui::Grid* m_grid = nullptr;
    QButtonGroup* m_categories = nullptr;
    QButtonGroup* m_years = nullptr;
    QButtonGroup* m_views = nullptr;
    QGroupBox* m_viewBox = nullptr;
    QList<QRadioButton*> m_viewButtons;

    standards_edit::Year m_year = standards_edit::Year::Current;
    QString m_category;
    std::optional<standards_edit::View> m_view;
    QList<int> m_listedFrom; // the a2 row behind each scratch row of the view shown
};

} // namespace lorq::master
