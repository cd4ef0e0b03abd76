/*
 * Declares the hourly overtime screen, which joins an OvertimeWork for the month's figures to a
 * PersonPages for the list on show. User actions arrive in the private handlers, connected in
 * build(), and a month has to be chosen before a list can be made.
 */
#pragma once
#include "allowances/overtime.h"
#include "allowances/screens/payment_kit.h"
#include "platform/ui/screen.h"
#include <memory>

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

// The hourly overtime screen "依小時計加班費作業".
class Xc1Screen : public ui::Screen {
    Q_OBJECT
public:
    explicit Xc1Screen(QWidget* parent = nullptr);
    ~Xc1Screen() override;
    // work() and pages() dereference pointers that the constructor fills, m_work directly and
    // m_pages through build().
    OvertimeWork& work() { return *m_work; }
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
    void applyDefaultHours();
    void divisorLeft();
    void writePeriod();
    void printRegister();
    void printNotices();
    void printExtended();
    void printRateTable();
    void mailNotices();
    void leaving() override;

    // m_work is built over these tables, so they have to stay open for as long as it is used.
    dbf::Table *m_a1 = nullptr, *m_a2 = nullptr, *m_a6 = nullptr, *m_a7 = nullptr, *m_a9 = nullptr, *m_b1 = nullptr,
               *m_c3 = nullptr;
    std::unique_ptr<OvertimeWork> m_work;
    std::unique_ptr<PersonPages> m_pages;
    QComboBox* m_year = nullptr;
    QComboBox* m_month = nullptr;
    ui::StaffGroupPicker* m_picker = nullptr;
    QList<QPushButton*> m_monthButtons;
    // Also the last entry of m_monthButtons, so it is enabled and disabled with the others.
    QPushButton* m_mail = nullptr;
    ui::Edit* m_defaultHours = nullptr;
    ui::Edit* m_divisor = nullptr;
    QButtonGroup* m_rounding = nullptr;
    QCheckBox* m_preview = nullptr;
};

} // namespace lorq::allowances
