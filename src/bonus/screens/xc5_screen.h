#pragma once
#include "bonus/consolation.h"
#include "platform/ui/screen.h"
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace lorq::ui {
class Grid;
}

namespace lorq::bonus {

// "退休員工「年終慰問金」計算作業": the retirees' year-end consolation payment of a year over
// the ledger c8, with the retiree list 問 in two grids whose retirement data edits go into
// the staff records at once.
class Xc5Screen : public ui::Screen {
    Q_OBJECT
public:
    explicit Xc5Screen(QWidget* parent = nullptr);
    ~Xc5Screen() override;

    ConsolationWork& work() { return *m_work; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openTables();
    void build();
    void pickYear();
    void pickRetirementYear();
    void rebuildPages();
    void enableRowButtons(bool on);
    void cellLeft(int page, int tableRow, const QString& field);
    void computeAll();
    void clearYear();
    void printRegister();
    void printNotices();
    void mailNotices();
    void printTax();
    void print(const QString& layout, const dbf::RowSet& rows);
    void writePeriod();

    dbf::Table *m_a1 = nullptr, *m_a2 = nullptr, *m_b1 = nullptr, *m_c8 = nullptr, *m_list = nullptr;
    std::unique_ptr<ConsolationWork> m_work;
    QComboBox *m_year = nullptr, *m_retired = nullptr;
    QList<ui::Grid*> m_grids;
    QCheckBox *m_preview = nullptr, *m_taxable = nullptr;
    QPushButton *m_compute = nullptr, *m_clear = nullptr, *m_register = nullptr, *m_notices = nullptr, *m_tax = nullptr,
                *m_mail = nullptr;
};

} // namespace lorq::bonus
