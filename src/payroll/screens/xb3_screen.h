#pragma once
#include "payroll/deductions.h"
#include "platform/ui/grid.h"
#include "platform/ui/screen.h"
#include "platform/ui/staff_group.h"
#include <QList>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace lorq::ui {
class Edit;
class EntryList;
} // namespace lorq::ui

namespace lorq::payroll {

// The non-fixed deductions screen: the clerk chooses a deduction item (or types a new one),
// a group of staff, and each person's amount, written at once as a class-2 row of `b3`
// under the working key (empty in standing mode, the chosen month in per-month mode). It
// copies the shown amounts into another month, prints the record register and the
// deduction certificate, exports the item's rows and imports amounts from a CSV file.
class Xb3Screen : public ui::Screen {
    Q_OBJECT
public:
    // Opens the screen's tables (lorq::Error when one cannot be opened).
    explicit Xb3Screen(QWidget* parent = nullptr);
    ~Xb3Screen() override;

protected:
    void leaving() override;

private:
    void build();
    void openTables();
    void guarded(const std::function<void()>& step);

    QString workingKey() const;
    QString item() const;
    bool perMonth() const { return m_mode == deductions::Mode::PerMonth; }
    deductions::Sources sources() const;

    void setUp();
    void clear();
    void fillItemList(const QString& contains = QString());
    void chooseYear();
    void chooseMonth();
    void chooseItem(const QString& name);
    void itemLeft();
    void searchToggled();
    bool canRemove(const QString& name);
    void itemRemoved();

    void optionChosen(ui::GroupOption option);
    void entryChosen(const ui::StaffGroup& group);
    void listStaff(const std::function<bool(const dbf::Table&, int)>& keep);
    void listLoaded();
    void showPages();
    void emptyGrids();
    void showTotal();
    void writePersons();

    void amountLeft(int page, const ui::Grid::Cell& cell);
    void nameClicked(int page, const QModelIndex& index);
    // Shows a person's amount as stored in the grid row, the person table and the total.
    void shownAmount(int page, int row, int person, qint64 amount);

    void loadDefault();
    void deleteListed();
    void checkExisting();
    void copyToMonth();
    void printRegister();
    void printCertificate();
    void exportFixed();
    void exportChosen();
    void importFile(bool byIdBox);
    void print(const QString& layout, const dbf::RowSet& rows);

    deductions::Mode m_mode = deductions::Mode::Standing;
    dbf::Table* m_a1 = nullptr;
    dbf::Table* m_a3 = nullptr;
    dbf::Table* m_a6 = nullptr;
    dbf::Table* m_a7 = nullptr;
    dbf::Table* m_a9 = nullptr;
    dbf::Table* m_b1 = nullptr;
    dbf::Table* m_b3 = nullptr;
    dbf::Table m_personTable; // sql/名, held for the screen's sole use

    std::unique_ptr<deductions::Work> m_work;

    ui::EntryList* m_items = nullptr;
    ui::Edit* m_item = nullptr;
    QCheckBox* m_search = nullptr;
    QComboBox* m_year = nullptr;
    QComboBox* m_month = nullptr;
    ui::StaffGroupPicker* m_picker = nullptr;
    ui::Edit* m_default = nullptr;
    QList<ui::Grid*> m_grids;
    ui::Edit* m_total = nullptr;
    QPushButton* m_loadDefault = nullptr;
    QPushButton* m_deleteListed = nullptr;
    QPushButton* m_check = nullptr;
    QComboBox* m_targetYear = nullptr;
    QComboBox* m_targetMonth = nullptr;
    QPushButton* m_copy = nullptr;
    ui::Edit* m_remark = nullptr;
    QPushButton* m_register = nullptr;
    QPushButton* m_certificate = nullptr;
    QPushButton* m_exportFixed = nullptr;
    QPushButton* m_exportChosen = nullptr;
    QPushButton* m_importByName = nullptr;
    QPushButton* m_importById = nullptr;
    QCheckBox* m_idBox = nullptr;
    QPushButton* m_clear = nullptr;
};

} // namespace lorq::payroll
