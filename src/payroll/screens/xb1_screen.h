#pragma once
#include "payroll/fixed_pay.h"
#include "payroll/month_corrections.h"
#include "payroll/month_views.h"
#include "platform/ui/grid.h"
#include "platform/ui/screen.h"
#include "platform/ui/staff_group.h"
#include <QList>
#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace lorq::ui {
class Edit;
} // namespace lorq::ui

namespace lorq::payroll {

class MonthWork;

// The fixed-pay month screen: the clerk computes a pay month for the whole staff, browses
// and corrects its rows in three views, deletes one person's row or the whole month, adds
// and recomputes single persons with a partial month, overrides a person's supplementary
// premium and its base, applies the release's dated corrections and starts the
// employment-savings hand-over of the month.
class Xb1Screen : public ui::Screen {
    Q_OBJECT
public:
    // What "聘僱儲金讀至台銀" opens, after the screen has set the hand-over's year and month.
    // The screen does not wait for it and reads nothing back.
    using HandOver = std::function<void(QWidget* parent)>;

    // Opens the screen's tables (lorq::Error when one cannot be opened, or when the release's
    // list of dated corrections cannot be read).
    explicit Xb1Screen(HandOver openHandOver, QWidget* parent = nullptr);
    ~Xb1Screen() override;

protected:
    void leaving() override;

private:
    void build();
    void openTables();
    void buildCorrections();

    // The texts chosen in the year and month lists (empty when none) and their month key.
    QString year() const;
    QString month() const;
    QString key() const;

    void chooseYear();
    void chooseMonth();
    void clear();
    void setMonthControlsEnabled(bool on);
    void computeMonth();
    void deleteMonth();
    void recomputePerson();
    void addPersons();
    void handOver();

    void chooseView(MonthView view);
    void optionChosen(ui::GroupOption option);
    void entryChosen(const ui::StaffGroup& group);
    void queryThroughPicker();
    void runQuery();
    void showEmptyGrid();
    void showRows(const dbf::RowSet& rows);
    void gridClicked(const QModelIndex& index);
    void cellLeft(const ui::Grid::Cell& cell, int target);
    void deletePerson(int gridRow);

    void fillOverride(int gridRow);
    void clearOverride();
    void storeOverride(bool premium);

    void paidDaysLeft();
    DayCounts dayCounts() const;

    void showCorrections();
    void runDifference(const DatedCorrection& c);
    void runTaxableCorrection(const DatedCorrection& c, QPushButton* button);
    bool pensionDeducted() const;

    // Runs a step; a refusal of the tables is shown and ends it.
    void guarded(const std::function<void()>& step);

    HandOver m_openHandOver;
    dbf::Table* m_a1 = nullptr;
    dbf::Table* m_a2 = nullptr;
    dbf::Table* m_a6 = nullptr;
    dbf::Table* m_a7 = nullptr;
    dbf::Table* m_a9 = nullptr;
    dbf::Table* m_b1 = nullptr;
    dbf::Table* m_b2 = nullptr;
    dbf::Table* m_b4 = nullptr;
    std::unique_ptr<MonthWork> m_work;
    QString m_gridPath;

    // State: the view, the group in force (and whether the clerk chose it from the list),
    // whether the grid shows a query's rows and of which month.
    MonthView m_view = MonthView::None;
    ui::StaffGroup m_group;
    bool m_groupChosen = false;
    bool m_queried = false;
    QString m_shownKey;
    QString m_overrideNo;

    QComboBox* m_year = nullptr;
    QComboBox* m_month = nullptr;
    QPushButton* m_compute = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_person = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_handOver = nullptr;
    QGroupBox* m_viewBox = nullptr;
    QButtonGroup* m_views = nullptr;
    ui::StaffGroupPicker* m_picker = nullptr;
    ui::Grid* m_grid = nullptr;
    ui::Edit* m_paid = nullptr;
    ui::Edit* m_monthDays = nullptr;
    ui::Edit* m_health = nullptr;
    ui::Edit* m_savings = nullptr;
    ui::Edit* m_pension = nullptr;
    ui::Edit* m_labour = nullptr;
    QWidget* m_override = nullptr;
    QLabel* m_overrideNoLabel = nullptr;
    QLabel* m_overrideName = nullptr;
    ui::Edit* m_premium = nullptr;
    ui::Edit* m_premiumBase = nullptr;

    struct CorrectionControl {
        DatedCorrection correction;
        QCheckBox* check = nullptr;   // the catch-up
        QPushButton* button = nullptr; // the difference and the taxable-income correction
    };
    QList<CorrectionControl> m_corrections;
};

} // namespace lorq::payroll
