#pragma once
#include "master/codetables.h"
#include "master/preview.h"
#include "master/staff_edit.h"
#include "master/standards.h"
#include "platform/ui/screen.h"
#include <QHash>
#include <QLabel>
#include <QList>
#include <functional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace lorq::ui {
class Edit;
class EntryList;
} // namespace lorq::ui

namespace lorq::master {

// A caption that does something when the clerk clicks it.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickLabel(const QString& text, QWidget* parent = nullptr);
signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// The staff screen: one staff record at a time, found by surname, name, staff number, ID
// number, pay class, unit or title; a picker panel that offers the allowed values of the
// boxes; the checks of national ID and business numbers; the save, the delete, three browse
// orders and the export of the staff table; and the pay preview, kept up to date while the
// clerk edits. The rules live in master/staff_edit, idcheck, address, preview and
// codetables; this class only wires them to the boxes.
class Xa4Screen : public ui::Screen {
    Q_OBJECT
public:
    explicit Xa4Screen(QWidget* parent = nullptr);
    ~Xa4Screen() override;

    // The staff number of the person shown; empty while a new person is entered.
    QString currentNumber() const { return m_current; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What a list of the picker panel offers, and so what a pick from it does.
    enum class Pick {
        None, Surname, Name, BaseGrade, Professional, Supervisory, Ceiling, CivilInsured,
        MilitaryInsured, LabourInsured, HealthInsured, Wage, County, Township, Snippet, Street,
    };
    static QString pickCaption(Pick pick);

    // How one field of the staff record is shown in, and read from, its box.
    struct Binding {
        QString field;
        std::function<dbf::Value()> get;
        std::function<void(const dbf::Value&)> set; // monostate: the empty value
    };

    void openTables();
    void build();
    void wire();
    void bindFields();

    // Runs a clerk's action: not while another action is running (a message box that it
    // shows moves the focus, which must not start further actions) or after the screen was
    // left; a lorq::Error is shown in a message box.
    void act(const std::function<void()>& action, bool fromFocus = false);

    // Screen methods.
    void opening();   // the opening steps, also the end of clearing the screen
    bool readIn();    // 讀入: the person of the current number, or of the name; false when none
    void load(int row);
    void clearPanel();
    void preview();   // 計算

    // Boxes.
    void nameLeft(bool force);
    void numberLeft();
    void idLeft();
    void checkNationalId(const QString& id);
    void checkBusinessNumber(const QString& id);
    void blank(bool keepName);
    void emptyScreen();
    void setMultipliersToOne();
    void highlightCaptions(bool on);
    void showIdCaption();
    void setOverride(bool on, bool editable);
    void refreshLists();
    staff::StaffForm collect() const;

    // Picker panel.
    void showList(int slot, Pick pick, const QStringList& entries, const QStringList& hidden = {});
    void showOrderList(codes::OrderList list);
    void picked(int slot, QListWidgetItem* item);
    void orderClicked(QListWidgetItem* item);
    void offerInsured(bool onClick);
    void offerHealth(bool descending);
    void offerWages();

    // Field actions.
    void baseCategoryChosen();
    void professionalCategoryChosen();
    void supervisoryCategoryChosen();
    QStringList professionalEntries(const QString& category) const;
    void professionalPicked(const QString& entry);
    void ceilingClicked();
    void insuranceLeft();
    void overrideClicked(bool on);
    void labourPensionChosen(int option);
    void newSchemeClicked();
    void extraLeft();
    void countyEntered();
    void addressEntered();
    void countyPicked(const QString& county);
    void townshipPicked(const QString& township);
    void townshipLeft();
    void streetLeft();
    void orderBoxEntered(codes::OrderList list);
    void orderBoxLeft(codes::OrderList list);
    void payClassChosen();
    void dateLeft(ui::Edit* box);

    // Buttons.
    void save();
    void remove();
    void clearScreen();
    void browse(staff::Move move);
    void setOrder(staff::BrowseOrder order);
    void exportTable();

    dbf::Table& orderTable(codes::OrderList list);
    QString code(const QComboBox* box) const;
    void setCode(QComboBox* box, const QString& code);
    QString baseCategory() const;
    int64_t shownInsured() const;

    // Tables.
    dbf::Table* m_a1 = nullptr;
    dbf::Table* m_a2 = nullptr;
    dbf::Table* m_a4 = nullptr;
    dbf::Table* m_a9 = nullptr;
    dbf::Table* m_b1 = nullptr;
    dbf::Table* m_b2 = nullptr;
    dbf::Table* m_a6 = nullptr;
    dbf::Table* m_a7 = nullptr;
    dbf::Table* m_a5 = nullptr;
    dbf::Table* m_a8 = nullptr;
    PayStandards m_standards;
    preview::Rates m_rates;

    // State.
    QString m_current;
    staff::BrowseOrder m_order = staff::BrowseOrder::Stored;
    int m_busy = 0;
    QHash<QWidget*, QString> m_entered; // a box's text when the clerk entered it
    Pick m_picks[4] = {Pick::None, Pick::None, Pick::None, Pick::None};
    codes::OrderList m_orderList = codes::OrderList::Units;
    QList<Binding> m_bindings;

    // Boxes.
    ui::Edit* m_name = nullptr;
    ui::Edit* m_no = nullptr;
    ui::Edit* m_id = nullptr;
    QComboBox* m_idKind = nullptr;
    QComboBox* m_idNote = nullptr;
    ui::Edit* m_title = nullptr;
    ui::Edit* m_unit = nullptr;
    QComboBox* m_grade = nullptr;
    QComboBox* m_payClass = nullptr;
    ui::Edit* m_joined = nullptr;
    ui::Edit* m_leftOn = nullptr;
    ui::Edit* m_county = nullptr;
    ui::Edit* m_township = nullptr;
    ui::Edit* m_postal = nullptr;
    ui::Edit* m_address = nullptr;
    ui::Edit* m_street = nullptr;
    QComboBox* m_baseCategory = nullptr;
    QComboBox* m_professionalCategory = nullptr;
    QComboBox* m_supervisoryCategory = nullptr;
    ui::Edit* m_baseGrade = nullptr;
    ui::Edit* m_professionalKey = nullptr;
    ui::Edit* m_supervisoryPost = nullptr;
    ui::Edit* m_ceiling = nullptr;
    ui::Edit* m_baseRatio = nullptr;
    ui::Edit* m_professionalRatio = nullptr;
    ui::Edit* m_supervisoryRatio = nullptr;
    QComboBox* m_technical = nullptr;
    QComboBox* m_danger = nullptr;
    QComboBox* m_level = nullptr;
    QComboBox* m_insurance = nullptr;
    ui::Edit* m_share = nullptr;
    ui::Edit* m_insured = nullptr;
    ui::Edit* m_health = nullptr;
    QDoubleSpinBox* m_heads = nullptr;
    QSpinBox* m_claimed = nullptr;
    ui::Edit* m_waived = nullptr;
    ui::Edit* m_reduction = nullptr;
    ui::Edit* m_dependants[4] = {};
    ui::Edit* m_dependantIds[4] = {};
    QButtonGroup* m_labourPension = nullptr;
    ui::Edit* m_pensionRate = nullptr;
    ui::Edit* m_wage = nullptr;
    QLabel* m_pensionRateCaption = nullptr;
    ClickLabel* m_wageCaption = nullptr;
    ui::Edit* m_extra = nullptr;
    QLabel* m_extraCaption = nullptr;
    QButtonGroup* m_withholding = nullptr;
    ui::Edit* m_minimumTax = nullptr;
    ui::Edit* m_deduction = nullptr;
    QComboBox* m_bank = nullptr;
    ui::Edit* m_account = nullptr;
    QComboBox* m_spareBank = nullptr;
    ui::Edit* m_spareAccount = nullptr;
    QComboBox* m_preferredBank = nullptr;
    ui::Edit* m_preferredAccount = nullptr;
    ui::Edit* m_mail = nullptr;
    QComboBox* m_business = nullptr;
    QCheckBox* m_noPension = nullptr;
    QCheckBox* m_noRegional = nullptr;
    QCheckBox* m_savings = nullptr;
    QCheckBox* m_noSupplement = nullptr;
    QCheckBox* m_newScheme = nullptr;
    QPlainTextEdit* m_remark = nullptr;
    ui::Edit* m_shown[6] = {}; // base pay, professional, supervisory, regional, technical, danger

    QCheckBox* m_correction = nullptr;
    QCheckBox* m_override = nullptr;
    QLabel* m_currentCaption = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_idCaption = nullptr;
    QList<QLabel*> m_highlighted; // 職務, 單位, 支薪類別

    // Picker panel.
    QLabel* m_listCaptions[4] = {};
    ui::EntryList* m_lists[4] = {};
    ui::EntryList* m_orderEntries = nullptr;

    QPushButton* m_byName = nullptr;
    QPushButton* m_byClass = nullptr;
};

} // namespace lorq::master
