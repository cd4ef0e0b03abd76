/*
 * Declares the education subsidy screen, which edits one person's ledger row at a time through a
 * set of bound boxes. The month pickers, the chosen staff number and the current row together say
 * which row that is, and the handlers keep the three in step through bindRow(), rebind() and
 * clear().
 */
#pragma once
#include "allowances/education.h"
#include "allowances/screens/payment_kit.h"
#include "platform/ui/screen.h"
#include "platform/ui/staff_group.h"
#include <QHash>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace lorq::ui {
class BoundEdit;
class BoundCheck;
} // namespace lorq::ui

namespace lorq::allowances {

// The education subsidy screen "「子女教育補助費」作業".
class Xc6Screen : public ui::Screen {
    Q_OBJECT
public:
    explicit Xc6Screen(QWidget* parent = nullptr);
    ~Xc6Screen() override;
    // Valid as long as the screen lives; the constructor creates the object before any handler can
    // run.
    EducationWork& work() { return *m_work; }
    // The ledger row the bound boxes show and edit.
    int currentRow() const { return m_current; }

private:
    void build();
    QString monthKey() const;
    void setMonthControls(bool on);
    void bindRow(int row);
    // The chosen person's row of the chosen month found again (after a pack), or the placeholder.
    void rebind();
    // Refreshes the listed amounts and unchooses the person; the list itself stays.
    void clear();
    void chooseYear();
    void chooseMonth();
    void optionChosen();
    void entryChosen(const ui::StaffGroup& group);
    void checkExisting();
    void choosePerson(int page, const QModelIndex& index);
    void compute();
    void deleteAll();
    void recomputeMonth();
    void copyMonth();
    void writePeriod();
    void printRegister();
    void printNotices();
    void printStatistics();
    void mailNotices();
    void leaving() override;

    dbf::Table *m_a1 = nullptr, *m_a6 = nullptr, *m_a7 = nullptr, *m_a9 = nullptr, *m_aa = nullptr, *m_b1 = nullptr,
               *m_c7 = nullptr;
    std::unique_ptr<EducationWork> m_work;
    std::unique_ptr<PersonPages> m_pages;
    QComboBox* m_year = nullptr;
    QComboBox* m_month = nullptr;
    QComboBox* m_toYear = nullptr;
    QComboBox* m_toMonth = nullptr;
    ui::StaffGroupPicker* m_picker = nullptr;
    QLabel* m_name = nullptr;
    // The widgets that make sense only with a complete month; they are switched as one.
    QList<QWidget*> m_monthControls;
    QHash<QString, ui::BoundEdit*> m_ledgerBoxes; // by c7 field
    ui::BoundCheck* m_taxable = nullptr;
    QCheckBox* m_preview = nullptr;
    QPushButton* m_mail = nullptr;
    // Empty means nobody is chosen and the boxes stand on the placeholder row. The number outlasts
    // a pack, unlike m_current.
    QString m_chosenNo;
    // It is -1 only until the constructor asks for the placeholder.
    int m_current = -1;
};

} // namespace lorq::allowances
