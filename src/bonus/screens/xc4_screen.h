#pragma once
#include "bonus/yearend_work.h"
#include "platform/ui/screen.h"
#include <QStringList>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace lorq::ui {
class BoundEdit;
class BoundCheck;
class Edit;
class Grid;
} // namespace lorq::ui

namespace lorq::bonus {

// "「年終工作獎金」計算作業": the year-end work bonus of an income year over the ledger c4,
// with the displayed list 終, its two grid pages, the detail boxes of one person and the
// register, notices, tax statistics and e-mail.
class Xc4Screen : public ui::Screen {
    Q_OBJECT
public:
    explicit Xc4Screen(QWidget* parent = nullptr);
    ~Xc4Screen() override;

    YearEndWork& work() { return *m_work; }

protected:
    void leaving() override;

private:
    void openTables();
    void build();
    void pickYear();
    void pickMonth();
    void pickOption(int option);
    void pickEntry();
    // Rebuilds the list: `numbers` in name order (all with values from the ledger).
    void fillList(const QStringList& numbers);
    void relist();
    void rebuildPages();
    void showPerson(const QString& no);
    void detailLeft(const QString& field);
    void itemSwitched(int item);
    void computeAll();
    void clearYear();
    void computeDisplayed();
    void computePerson();
    void listMultiple();
    void printRegister();
    void printNotices();
    void printTax();
    void mailNotices();
    void print(const QString& layout, const dbf::RowSet& rows, const QString& table);
    QStringList listedNumbers() const;

    dbf::Table *m_a1 = nullptr, *m_a2 = nullptr, *m_a6 = nullptr, *m_a7 = nullptr, *m_a9 = nullptr, *m_b1 = nullptr,
               *m_b4 = nullptr, *m_c4 = nullptr, *m_listed = nullptr;
    std::unique_ptr<YearEndWork> m_work;
    QString m_shown;
    std::function<QStringList()> m_lastList; // how the list was last chosen
    bool m_clearEnabled = false;

    QComboBox *m_year = nullptr, *m_month = nullptr, *m_reportYear = nullptr;
    QList<QRadioButton*> m_options;
    QListWidget* m_entries = nullptr;
    QList<ui::Grid*> m_grids;
    QCheckBox *m_all = nullptr, *m_preview = nullptr, *m_file = nullptr;
    QList<ui::BoundCheck*> m_items;
    QList<ui::BoundEdit*> m_ratios;
    QList<ui::BoundCheck*> m_taxes;
    QLabel *m_no = nullptr, *m_name = nullptr;
    QHash<QString, ui::Edit*> m_detail;
    ui::Edit* m_multipleShown = nullptr;
    QPushButton *m_computeAll = nullptr, *m_clear = nullptr, *m_computeDisplayed = nullptr, *m_computePerson = nullptr,
                *m_listMultiple = nullptr, *m_register = nullptr, *m_notices = nullptr, *m_tax = nullptr, *m_mail = nullptr;
};

} // namespace lorq::bonus
