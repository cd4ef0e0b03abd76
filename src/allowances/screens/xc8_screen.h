/*
 * Keeps the widgets, table pointers and back-pay work of one screen together. Callers get the work
 * object itself, but only read access to the shown month and the print selection. The work belongs
 * to the screen through a unique_ptr and ends with it. The widgets and tables are plain pointers
 * that start as null, so they must be set before a handler uses them.
 */
#pragma once
#include "allowances/backpay.h"
#include "platform/ui/grid.h"
#include "platform/ui/screen.h"
#include "platform/ui/staff_group.h"
#include <QSet>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace lorq::allowances {

// The pay-standard and back-pay screen "薪資標準調整、補發薪資作業".
class Xc8Screen : public ui::Screen {
    Q_OBJECT
public:
    explicit Xc8Screen(QWidget* parent = nullptr);
    ~Xc8Screen() override;
    // Dereferences m_work without a check, so it may be called only once the work object has been
    // created.
    BackPayWork& work() { return *m_work; }
    // The month shown (查) and the print selection (差額_印).
    QString shownMonth() const { return m_shown; }
    // Hands out the live set rather than a copy: later changes of the selection show through the
    // reference, which ends with the screen.
    const QSet<QString>& selection() const { return m_selection; }

private:
    void build();
    QString chosenKey() const;
    void clear();
    void chooseYear();
    void chooseMonth();
    void enableMonth();
    void showMonth();
    void computeMonth();
    void optionChosen(ui::GroupOption option);
    void entryChosen(const ui::StaffGroup& group);
    void clearClasses();
    void storeSelection() const;
    void cellLeft(const ui::Grid::Cell& cell);
    void gridClicked(const QModelIndex& index);
    void mergeStandard();
    void load();
    void print();
    void mail();
    void writePeriod();
    void leaving() override;

    dbf::Table *m_a1 = nullptr, *m_a2 = nullptr, *m_a3 = nullptr, *m_a6 = nullptr, *m_a7 = nullptr, *m_a9 = nullptr,
               *m_b1 = nullptr, *m_b4 = nullptr, *m_b3 = nullptr, *m_c9 = nullptr;
    std::unique_ptr<BackPayWork> m_work;
    QComboBox* m_year = nullptr;
    QComboBox* m_month = nullptr;
    QPushButton* m_compute = nullptr;
    QPushButton* m_load = nullptr;
    QPushButton* m_mail = nullptr;
    QPushButton* m_merge = nullptr;
    ui::StaffGroupPicker* m_picker = nullptr;
    QLabel* m_classCaption = nullptr;
    QListWidget* m_classes = nullptr;
    QPushButton* m_clearClasses = nullptr;
    ui::Grid* m_grid = nullptr;
    QButtonGroup* m_reports = nullptr;
    QList<QWidget*> m_reportOptions;
    QCheckBox* m_preview = nullptr;
    QString m_shown;
    ui::StaffGroup m_filter;
    QSet<QString> m_selection;
};

} // namespace lorq::allowances
