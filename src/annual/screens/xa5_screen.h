#pragma once
#include "annual/premiums.h"
#include "platform/ui/grid.h"
#include "platform/ui/screen.h"
#include "platform/ui/staff_group.h"
#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace lorq::ui {
class Edit;
}

namespace lorq::annual {

// The premium certificate screen: the clerk chooses a year, sums or clears its premium
// summary, lists persons, loads one to correct the premiums of each month, the yearly total
// and the health premium split, and prints the register and the certificates or mails them.
class Xa5Screen : public ui::Screen {
    Q_OBJECT
public:
    explicit Xa5Screen(QWidget* parent = nullptr);
    ~Xa5Screen() override;

protected:
    void leaving() override;

private:
    void openTables();
    void build();
    QString year() const;

    void chooseYear();
    void optionChosen(ui::GroupOption option);
    void entryChosen(const ui::StaffGroup& group);
    void setPersons(const dbf::RowSet& summaryRows);
    void page();
    void cellClicked(int grid, const QModelIndex& index);
    void markToggled(int grid, int tableRow);
    void load(const QString& no);
    void unload();
    void showPerson();
    void monthLeft(int month, bool health);
    void summaryLeft(const QString& field, ui::Edit* box);
    void staffLeft(const QString& field, ui::Edit* box);
    QSet<QString> marked() const;

    void summarize();
    void clearYear();
    void printRegister();
    void printCertificates();
    void printOne();
    void deleteOne();
    void mail();
    void print(const QString& layout, const dbf::RowSet& rows, bool preview);

    dbf::Table *m_a1 = nullptr, *m_a6 = nullptr, *m_a7 = nullptr, *m_a9 = nullptr, *m_b1 = nullptr, *m_b4 = nullptr,
               *m_d1 = nullptr;
    dbf::Table m_list; // sql/保A
    PremiumBuffer m_buffer;
    bool m_loaded = false;
    int m_row = -1; // the loaded person's d1 row

    QComboBox* m_year = nullptr;
    ui::StaffGroupPicker* m_picker = nullptr;
    QList<ui::Grid*> m_grids;
    QLabel* m_who = nullptr;
    std::array<ui::Edit*, 12> m_a{}, m_b{};
    ui::Edit *m_promotion = nullptr, *m_adjustment = nullptr, *m_totalA = nullptr, *m_totalB = nullptr;
    QLabel* m_adjustmentLabel = nullptr;
    ui::Edit *m_insurance = nullptr, *m_health = nullptr, *m_heads = nullptr;
    std::array<ui::Edit*, 5> m_split{};
    std::array<ui::Edit*, 4> m_names{};
    std::array<ui::Edit*, 5> m_ids{};
    QPushButton *m_summarize = nullptr, *m_clear = nullptr, *m_register = nullptr, *m_certificates = nullptr,
                *m_one = nullptr, *m_delete = nullptr, *m_mail = nullptr;
    QCheckBox *m_preview = nullptr, *m_dependantIds = nullptr;
};

} // namespace lorq::annual
