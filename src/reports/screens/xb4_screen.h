#pragma once
#include "platform/ui/screen.h"
#include "reports/catalogue.h"
#include "reports/columns.h"
#include <QList>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;

namespace lorq::ui {
class BoundEdit;
class Edit;
} // namespace lorq::ui

namespace lorq::reports {

// The monthly report screen "列印各月薪資報表": the pay month and the title period, the staff
// range, the report column layout, the print options and the report catalogue, with the
// pay-sheet workbook, the e-mailed notices and the pension change records beside them.
class Xb4Screen : public ui::Screen {
    Q_OBJECT
public:
    explicit Xb4Screen(QWidget* parent = nullptr);
    ~Xb4Screen() override;

    // What the change-record box starts (set by the pension change records; without one the
    // screen says the function is not available yet).
    using Action = std::function<void(Xb4Screen&)>;
    static void setChangeRecordAction(Action action);

    // The run values as the screen would hand them to a program now.
    QString payYear() const;
    QString payMonth() const;
    QString monthKey() const; // empty unless both pay-month boxes are filled
    StaffFilter staffFilter() const;
    QString signature() const;

private:
    void openTables();
    void build();
    QWidget* buildPeriodAndRange();
    QWidget* buildCatalogue();
    QWidget* buildLayoutArea();
    void guarded(const std::function<void()>& step);

    bool monthHasRows(const QString& key) const;
    void yearChosen();
    void monthChosen();
    void rangeOptionChosen(int option);
    void personModeChanged();
    void groupChosen(QListWidgetItem* item);
    void personChosen(QListWidget* list, QListWidgetItem* item);
    void clearChosen();

    void refreshSlots();
    void storeLayout();
    void payablePicked(QListWidgetItem* item);
    void deductionPicked(QListWidgetItem* item);
    void slotClicked(Side side, int n);
    FixedConditions conditions() const;

    void printChosen();
    void runOption(int option, RunContext& ctx);
    void saveRemarks();
    void pickExportFile();
    void exportSheets();

    bool eventFilter(QObject* watched, QEvent* event) override;

    dbf::Table* m_a1 = nullptr;
    dbf::Table* m_b1 = nullptr;
    dbf::Table* m_b3 = nullptr;
    dbf::Table* m_b4 = nullptr;
    dbf::Table* m_a6 = nullptr;
    dbf::Table* m_a7 = nullptr;
    dbf::Table* m_a9 = nullptr;
    dbf::Table* m_d1 = nullptr;

    ColumnLayout m_layout;
    WorkList m_work;
    QString m_pickerMonth;      // the month key the item pickers were filled for
    int64_t m_typedArrears = 0; // the wage-arrears amount the clerk typed (0: compute)

    QComboBox* m_year = nullptr;         // Combo1
    QComboBox* m_month = nullptr;        // Combo2
    QComboBox* m_showYear = nullptr;     // Combo4
    QComboBox* m_showMonth = nullptr;    // Combo7
    QButtonGroup* m_range = nullptr;     // Optiongroup1
    QCheckBox* m_persons = nullptr;      // 列印個人
    QListWidget* m_groups = nullptr;     // List3
    QListWidget* m_people[3] = {};       // List4, List5, List6
    QListWidget* m_chosen = nullptr;     // List7
    QButtonGroup* m_options = nullptr;   // Optiongroup2
    QCheckBox* m_preview = nullptr;
    QCheckBox* m_threeCopies = nullptr;
    QCheckBox* m_singleGroup = nullptr;
    QCheckBox* m_noSubsidy = nullptr;
    QCheckBox* m_account = nullptr;
    QCheckBox* m_byUnit = nullptr;
    QCheckBox* m_workbook = nullptr;
    ui::Edit* m_arrears = nullptr;        // Text17
    QPlainTextEdit* m_remark = nullptr;   // Edit1
    ui::BoundEdit* m_notice = nullptr;    // Text14
    ui::Edit* m_personal = nullptr;       // Text16
    QLineEdit* m_exportFile = nullptr;    // Text15
    QPushButton* m_export = nullptr;      // Command9
    QPushButton* m_mail = nullptr;        // Command11
    QCheckBox* m_changeRecords = nullptr;
    QListWidget* m_payPicker = nullptr;   // List1
    QListWidget* m_dedPicker = nullptr;   // List2
    QList<QLineEdit*> m_paySlots;         // txt發1..12
    QList<QLineEdit*> m_dedSlots;         // txt扣1..12
};

} // namespace lorq::reports
