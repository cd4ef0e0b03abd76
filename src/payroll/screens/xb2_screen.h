#pragma once
#include "payroll/nonfixed_payable.h"
#include "platform/ui/grid.h"
#include "platform/ui/screen.h"
#include "platform/ui/staff_group.h"
#include <array>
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

// The non-fixed payable screen: for one item of one month, an amount per person with its
// tax and supplementary premium; the copy to another month, the file import, the record
// register, the notices and the spreadsheet exports. With item class 3 it is the same
// screen over the employer-burden items.
class Xb2Screen : public ui::Screen {
    Q_OBJECT
public:
    // Opens the screen's tables (lorq::Error when one cannot be opened).
    explicit Xb2Screen(QWidget* parent = nullptr, ItemClass itemClass = ItemClass::Payable);
    ~Xb2Screen() override;

    // Persons per grid page; the third page takes the rest.
    static constexpr int kPageSize = 26;

protected:
    void leaving() override;

private:
    void openTables();
    void build();
    void fillItemList();
    void fillFormats();

    QString year() const;
    QString month() const;
    bool monthChosen() const;

    void chooseYear();
    void chooseMonth();
    void clear();
    void clearAll();
    void itemNameLeft();
    void chooseItem(const QString& name);
    void searchToggled();
    bool removeItem(const QString& name);
    void formatChosen();
    void taxableClicked();
    void rateLeft();

    void optionChosen(ui::GroupOption option);
    void entryChosen(const ui::StaffGroup& group);
    void idEntered();
    void listStaff(const std::function<bool(const dbf::Table&, int)>& match);

    // The person list with its print marks as they stand.
    dbf::RowSet personTable() const;
    void showPersons();
    void showPage(int page);
    int personOf(int page, int tableRow) const;
    void cellLeft(int page, const ui::Grid::Cell& cell);
    void nameClicked(int page, const QModelIndex& index);
    void showTotal();

    void loadDefault();
    void deleteListed();
    void checkExisting();
    void copyToMonth();
    void importFile();
    void printRegister();
    void printNotices();
    void mailNotices();
    void exportItem();
    void exportMonth();

    void guarded(const std::function<void()>& step);

    ItemClass m_class;
    dbf::Table* m_a1 = nullptr;
    dbf::Table* m_a3 = nullptr;
    dbf::Table* m_a6 = nullptr;
    dbf::Table* m_a7 = nullptr;
    dbf::Table* m_a8 = nullptr;
    dbf::Table* m_a9 = nullptr;
    dbf::Table* m_b1 = nullptr;
    dbf::Table* m_b3 = nullptr;
    dbf::Table* m_b4 = nullptr;
    std::unique_ptr<PayableWork> m_work;

    QComboBox* m_year = nullptr;
    QComboBox* m_month = nullptr;
    ui::EntryList* m_items = nullptr;
    ui::Edit* m_itemName = nullptr;
    QCheckBox* m_search = nullptr;
    QComboBox* m_format = nullptr;
    QCheckBox* m_taxable = nullptr;
    ui::Edit* m_rate = nullptr;
    ui::Edit* m_default = nullptr;
    QLabel* m_total = nullptr;
    ui::StaffGroupPicker* m_picker = nullptr;
    ui::Edit* m_id = nullptr;
    std::array<ui::Grid*, 3> m_grids{};
    QComboBox* m_toYear = nullptr;
    QComboBox* m_toMonth = nullptr;
    QComboBox* m_reportYear = nullptr;
    QComboBox* m_reportMonth = nullptr;
    ui::Edit* m_remark = nullptr;
    QCheckBox* m_registerId = nullptr;
    QCheckBox* m_importId = nullptr;
    QCheckBox* m_fileTax = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_loadDefault = nullptr;
    QPushButton* m_deleteListed = nullptr;
    QPushButton* m_check = nullptr;
    QPushButton* m_register = nullptr;
    QPushButton* m_notices = nullptr;
    QPushButton* m_mail = nullptr;
    QPushButton* m_import = nullptr;
    QPushButton* m_exportItem = nullptr;
    QPushButton* m_exportMonth = nullptr;
    QPushButton* m_clear = nullptr;
};

} // namespace lorq::payroll
