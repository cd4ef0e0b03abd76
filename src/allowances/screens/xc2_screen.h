/*
 * Declares the state and handlers of the screen that turns untaken leave into overtime pay for a
 * picked month. LeaveWork carries the calculation and PersonPages the listed persons, spread over
 * several grids; the private handlers link the pickers, buttons and grid cells to these two. Grid
 * events carry a page number as well as a cell or row, since a row number alone does not name a
 * person.
 */
#pragma once
#include "allowances/leave.h"
#include "allowances/screens/payment_kit.h"
#include "platform/ui/screen.h"
#include <memory>
#include <optional>
#include "platform/ui/staff_group.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QPushButton;

namespace lorq::ui {
class Edit;
class StaffGroupPicker;
struct StaffGroup;
enum class GroupOption;
} // namespace lorq::ui

namespace lorq::allowances {

// The untaken-leave screen "未休假加班費計算作業".
class Xc2Screen : public ui::Screen {
    Q_OBJECT
public:
    explicit Xc2Screen(QWidget* parent = nullptr);
    ~Xc2Screen() override;
    // Both accessors dereference a unique_ptr without a check, so they may be called only once the
    // objects are set, and the references must not outlive the screen.
    LeaveWork& work() { return *m_work; }
    PersonPages& pages() { return *m_pages; }

private:
    void build();
    QString monthKey() const;
    void setMonthButtons(bool on);
    void chooseYear();
    void chooseMonth();
    void optionChosen(ui::GroupOption option);
    void entryChosen(const ui::StaffGroup& group);
    void showExisting();
    void clearMonth();
    void cellLeft(int page, const ui::Grid::Cell& cell);
    void markToggled(int page, int row, bool marked);
    void applyDefaultDays();
    void listGroup(const ui::StaffGroup& group);
    void printRegister();
    void printNotices();
    void printRateTable();
    void mailNotices();
    void oneDayDeduction();
    void leaving() override;

    dbf::Table *m_a1 = nullptr, *m_a2 = nullptr, *m_a6 = nullptr, *m_a7 = nullptr, *m_a9 = nullptr, *m_b1 = nullptr,
               *m_c5 = nullptr, *m_a3 = nullptr, *m_b3 = nullptr;
    std::unique_ptr<LeaveWork> m_work;
    std::unique_ptr<PersonPages> m_pages;
    QComboBox* m_year = nullptr;
    QComboBox* m_month = nullptr;
    ui::StaffGroupPicker* m_picker = nullptr;
    QList<QPushButton*> m_monthButtons;
    QPushButton* m_mail = nullptr;
    QComboBox* m_reportYear = nullptr;
    ui::Edit* m_defaultDays = nullptr;
    QCheckBox* m_labour = nullptr;
    QCheckBox* m_preview = nullptr;
    // The list entry the persons were last listed from, for the default days.
    std::optional<ui::StaffGroup> m_listed;
};

} // namespace lorq::allowances
