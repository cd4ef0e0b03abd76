/*
 * Holds the state of a form that is filled from top to bottom: month, kind, institution. The
 * choose and pick handlers reset what lies below them, and the compute, make and print methods
 * read the result through choice(), kind() and bankKey(). The widget pointers are null until
 * build() runs, and the table pointers must be set before it.
 */
#pragma once
#include "bank/transfer_list.h"
#include "platform/ui/screen.h"
#include <QDate>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace lorq::ui {
class BoundEdit;
class Edit;
} // namespace lorq::ui

namespace lorq::bank {

// The transfer screen "金融單位轉存作業": the month, the items and deductions, the filter, the
// kind of transfer and the institution with its bank profile; it writes the institution's
// transfer file and prints the four transfer lists.
class Xb5Screen : public ui::Screen {
    Q_OBJECT
public:
    explicit Xb5Screen(QWidget* parent = nullptr); // lorq::Error when a table cannot be opened
    ~Xb5Screen() override;

    // Changing the order also means changing the code list in addOffered().
    static const QStringList kOffered; // the captions of the offered items, in order

private:
    void build();
    // Wraps a user action so that an Error ends in a warning instead of leaving the slot.
    void guarded(const std::function<void()>& step);

    void chooseYear();
    void chooseMonth();
    void fillDeductions();
    void addOffered(const QString& caption);
    void addPayable(const QString& name);
    void chooseMode();
    void clickSource();
    void clickPerson();
    void chooseKind(int kind);
    void pickInstitution();
    void leaveProfileBox(const QString& field, QLineEdit* box);
    void leaveMemo();
    void leaveDate();
    void pickFolder();

    void computeTotals();
    void makeFile();
    void printItemList();
    void printBankList();
    void printTotalsSheet();
    void printSlip();

    Choice choice() const;
    Kind kind() const;
    QString bankKey() const;
    // Depends on m_kind, so call it after the kind is set.
    dbf::Table& profiles();
    // A row of profiles(), or -1 without an institution; test it before use.
    int profileRow() const;
    void resetBelowMonth();
    void resetBelowKind();
    void clearTotals();
    void showTotals(const media::Totals& t);
    // Sets without fields are skipped for items and totals, not for detail.
    void writeScratch(const dbf::RowSet& items, const dbf::RowSet& detail, const dbf::RowSet& totals);
    void print(const QString& layout, const dbf::RowSet& detail, const dbf::RowSet& totals, bool preview,
               const QHash<QString, QString>& values);
    void setActionsEnabled(bool on);
    QString fileNameBox() const;

    dbf::Table* m_a1 = nullptr;
    dbf::Table* m_e1 = nullptr;
    dbf::Table* m_e2 = nullptr;

    QComboBox* m_year = nullptr;
    QComboBox* m_month = nullptr;
    // Same order and length as kOffered.
    QList<QPushButton*> m_offered;
    QListWidget* m_payable = nullptr;
    QListWidget* m_chosen = nullptr;
    QListWidget* m_deductions = nullptr;
    QPushButton* m_resetChosen = nullptr;
    QPushButton* m_call = nullptr;
    QPushButton* m_clear = nullptr;
    // Indexed as unit, person, class.
    QList<QRadioButton*> m_modes;
    QListWidget* m_source = nullptr;
    QListWidget* m_persons = nullptr;
    QListWidget* m_filter = nullptr;
    QPushButton* m_resetFilter = nullptr;
    // Not exclusive, so that no kind at all can be shown.
    QButtonGroup* m_kinds = nullptr;
    QList<QRadioButton*> m_kindButtons;
    QComboBox* m_institution = nullptr;
    ui::Edit* m_bankName = nullptr;
    ui::Edit* m_code = nullptr;
    ui::Edit* m_account = nullptr;
    QLabel* m_accountLabel = nullptr;
    ui::Edit* m_unitCode = nullptr;
    ui::Edit* m_date = nullptr;
    // The last valid date; m_date is merely its text form.
    QDate m_transferDate;
    ui::Edit* m_memo = nullptr;
    ui::Edit* m_remark = nullptr;
    ui::BoundEdit* m_phone = nullptr;
    ui::BoundEdit* m_businessNo = nullptr;
    ui::BoundEdit* m_stamp = nullptr;
    QLineEdit* m_path = nullptr;
    QLineEdit* m_fileName = nullptr;
    QLineEdit* m_total = nullptr;
    QLineEdit* m_count = nullptr;
    // Filled by makeFile() and printed by printSlip().
    QLineEdit* m_check = nullptr;
    QCheckBox* m_reportPreview = nullptr;
    QCheckBox* m_preview = nullptr;
    QCheckBox* m_fullIds = nullptr;
    QList<QPushButton*> m_monthButtons;
    QList<QPushButton*> m_kindActions;
    QList<QWidget*> m_profileWidgets;
    // 0 while no kind is chosen, otherwise 1 to 3 in the order of m_kindButtons. It selects the
    // profile table and is cast to Kind.
    int m_kind = 0;
};

} // namespace lorq::bank
