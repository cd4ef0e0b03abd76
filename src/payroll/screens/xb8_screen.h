#pragma once
#include "payroll/recovery.h"
#include "platform/ui/screen.h"
#include <QHash>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;

namespace lorq::ui {
class Edit;
class Grid;
} // namespace lorq::ui

namespace lorq::payroll {

// The salary recovery screen: the clerk picks a month and a person, enters the days to
// reclaim and confirms the proposed (or corrected) reclaimed amounts, which lower the
// person's fixed-pay row of the month; a cancellation puts the paid amounts back. Three
// listings print the month's recovery rows.
class Xb8Screen : public ui::Screen {
    Q_OBJECT
public:
    // Opens the screen's tables (lorq::Error when one cannot be opened).
    explicit Xb8Screen(QWidget* parent = nullptr);
    ~Xb8Screen() override;

protected:
    void leaving() override;

private:
    void openTables();
    void build();
    void guarded(const std::function<void()>& step);

    QString year() const;
    QString month() const;
    QString key() const;

    void chooseMonth();
    void chooseClass();
    void chooseName();
    void gridClicked(const QModelIndex& index);
    void fillGrid();
    void loadPerson(const QString& monthKey, const QString& no, const QString& name);

    void daysLeft();
    void ratioLeft();
    void reclaimedLeft(const QString& field);
    void proposeAndShow();
    void showRecovery();
    Recovery shown() const;

    void confirmRecovery();
    void cancelRecovery();
    void printListing(const QString& layout);

    dbf::Table* m_a1 = nullptr;
    dbf::Table* m_b1 = nullptr;
    dbf::Table* m_b4 = nullptr;
    dbf::Table* m_a9 = nullptr;
    dbf::Table* m_b5 = nullptr;
    std::unique_ptr<RecoveryWork> m_work;
    QString m_gridPath;

    // The person shown and the month whose amounts were read: confirmation and cancellation
    // write to that month whatever the lists show now.
    QString m_loadedKey;
    QString m_loadedNo;
    Recovery m_recovery;
    Decimal m_ratio;       // to nine decimals; the box shows five
    QString m_ratioShown;  // the box's text as the screen last wrote it

    QComboBox* m_year = nullptr;
    QComboBox* m_month = nullptr;
    QListWidget* m_classes = nullptr;
    QListWidget* m_names = nullptr;
    ui::Grid* m_grid = nullptr;
    QLabel* m_noLabel = nullptr;
    QLabel* m_nameLabel = nullptr;
    ui::Edit* m_days = nullptr;
    ui::Edit* m_ratioBox = nullptr;
    ui::Edit* m_labourDays = nullptr;
    QHash<QString, ui::Edit*> m_paidBoxes;      // by the item's field
    QHash<QString, ui::Edit*> m_reclaimedBoxes; // by the item's field
    QCheckBox* m_preview = nullptr;
};

} // namespace lorq::payroll
