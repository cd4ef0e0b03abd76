#pragma once
#include "reports/pension_changes.h"
#include <QWidget>

class QButtonGroup;
class QComboBox;
class QTableWidget;

namespace lorq::dbf {
class Table;
}
namespace lorq::ui {
class Edit;
}

namespace lorq::reports {

// The editor of the pension-fund change records on the monthly report screen, shown while
// its box "輸入「退撫基金」異動資料" is ticked. It works on the screen's d3 (held exclusively)
// and staff table; every save and removal is written through at once.
class PensionChangesEditor : public QWidget {
    Q_OBJECT
public:
    PensionChangesEditor(dbf::Table& d3, const dbf::Table& b1, QWidget* parent = nullptr);

    // Rereads the records into the grid.
    void refreshGrid();
    // The boxes as they stand.
    changes::Entry entry() const;

    void chooseGroup(changes::Group g);  // as a click on the group's option
    void chooseName(const QString& no);  // as picking the person in the name box
    void chooseCategory(const QString& category);
    void save();        // 正確存檔
    void removeOne();   // 刪除本筆
    void removeAll();   // 清除全部資料
    void clearBoxes();  // 清空畫面
    void loadFromGrid(int row); // a click on a name in the grid

private:
    void emptyBoxes();
    void fillNames(changes::Group g);

    dbf::Table& m_d3;
    const dbf::Table& m_b1;
    QButtonGroup* m_groups = nullptr;
    QComboBox* m_name = nullptr;
    ui::Edit* m_id = nullptr;
    ui::Edit* m_birth = nullptr;
    ui::Edit* m_payPoint = nullptr;
    ui::Edit* m_effective = nullptr;
    ui::Edit* m_amount = nullptr;
    QComboBox* m_category = nullptr;
    QComboBox* m_reason = nullptr;
    QTableWidget* m_grid = nullptr;
    QList<changes::GridRow> m_rows;
};

} // namespace lorq::reports

namespace lorq::reports {
class Xb4Screen;
// The monthly report screen's box "輸入「退撫基金」異動資料": ticked, the editor shows beside
// the screen (made on first use over the screen's d3, held exclusively until the screen is
// left); not ticked, it is hidden.
void showChangeRecordEditor(Xb4Screen& screen);
// Hands that to the monthly report screen.
void installChangeRecordEditor();
} // namespace lorq::reports
