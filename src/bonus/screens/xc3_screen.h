/*
 * Declares a screen that owns one AssessmentWork and holds raw pointers to the dbf tables and
 * widgets it works with. Outside callers reach the computation through work() and start a report
 * by name through runProgram; the rest of the interface is private, apart from the leaving() hook
 * inherited from ui::Screen.
 */
#pragma once
#include "bonus/assessment_outputs.h"
#include "bonus/assessment_work.h"
#include "platform/ui/screen.h"
#include <QHash>
#include <QList>
#include <functional>
#include <memory>

// Forward declarations are enough because the class holds these widgets only through pointers;
// code that uses their members must include the Qt headers itself.
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace lorq::ui {
class BoundEdit;
class Grid;
} // namespace lorq::ui

namespace lorq::bonus {

// "核發「考績獎金、晉級差額」計算作業": the year's performance-assessment bonus and promotion
// difference over the ledger c6, with its candidate list, detail panel, write-back, prints
// and e-mailed notices.
class Xc3Screen : public ui::Screen {
    Q_OBJECT
public:
    explicit Xc3Screen(QWidget* parent = nullptr);
    ~Xc3Screen() override;

    // Dereferences m_work without a check, so it may be called only once m_work is set. The
    // reference ends with the screen.
    AssessmentWork& work() { return *m_work; }
    // The program of a report option, by its name (考_存底 ... 考_互助); false when none.
    bool runProgram(const QString& name);

protected:
    void leaving() override;

private:
    void openTables();
    void build();
    QString monthKey() const;
    void pickYear();
    void pickMonth();
    void pickOption(DisplayOption option);
    void pickEntry();
    void rebuildPages();
    void enableMonthButtons(bool on);
    void refreshPanel();
    int chosenRow();
    void cellClicked(int page, int viewRow, int column);
    void cellLeft(int page, int tableRow, const QString& field);
    void computeListed();
    void computeChosen();
    void deleteChosen();
    void clearListed();
    void clearMonth();
    void listMonth();
    void writeBack();
    void printReport();
    void mailNotices();
    void writePeriod();
    void print(const QString& layout, const dbf::RowSet& rows, const QString& table);
    void printSpread(const QString& layout, const AssessmentSpread& spread);

    dbf::Table *m_a1 = nullptr, *m_a2 = nullptr, *m_a6 = nullptr, *m_a7 = nullptr, *m_a9 = nullptr, *m_b1 = nullptr,
               *m_b2 = nullptr, *m_c6 = nullptr, *m_candidates = nullptr;
    // As a member it is destroyed before the ui::Screen base, and so before the child widgets that
    // QWidget deletes.
    std::unique_ptr<AssessmentWork> m_work;
    QString m_chosenNo;

    QComboBox *m_year = nullptr, *m_month = nullptr, *m_reportYear = nullptr, *m_reportMonth = nullptr;
    QList<QRadioButton*> m_options;
    QListWidget* m_entries = nullptr;
    QList<ui::Grid*> m_grids;
    QCheckBox *m_all = nullptr, *m_preview = nullptr, *m_a3 = nullptr;
    QRadioButton *m_round = nullptr, *m_truncate = nullptr, *m_keep = nullptr, *m_new = nullptr;
    QPushButton *m_computeListed = nullptr, *m_compute = nullptr, *m_delete = nullptr, *m_clearListed = nullptr,
                *m_clearMonth = nullptr, *m_listMonth = nullptr, *m_writeBack = nullptr, *m_print = nullptr,
                *m_mail = nullptr;
    QList<QRadioButton*> m_reports;
    QLabel* m_name = nullptr;
    QList<ui::BoundEdit*> m_panel;
    QList<ui::BoundEdit*> m_settings;
    // Callables keyed by name. Each entry needs a target, since calling an empty std::function
    // throws std::bad_function_call.
    QHash<QString, std::function<void()>> m_programs;
};

} // namespace lorq::bonus
