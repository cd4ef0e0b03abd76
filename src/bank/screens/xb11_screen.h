#pragma once
#include "bank/savings_handover.h"
#include "platform/ui/screen.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lorq::ui {
class Edit;
}

namespace lorq::bank {

// "配合台銀聘雇儲金作業": hands the month chosen on the fixed-pay screen (the run values 年a,
// 月a) to the Bank of Taiwan's employment-savings tables, prints their summary and per-person
// listing and copies them for delivery. The month cannot be changed here.
class Xb11Screen : public ui::Screen {
    Q_OBJECT
public:
    explicit Xb11Screen(QWidget* parent = nullptr);
    ~Xb11Screen() override;

    static inline const QString kCaption = QStringLiteral("配合台銀聘雇儲金作業");

    void readMonth();     // 讀入本月聘雇儲金資料
    void printSummary();  // 總戶提存資料
    void printDetails();  // 分戶提存明細
    void writeCopies();   // 產生資料檔案
    void pickFolder();    // a click on the folder box

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void storeBox(const QString& field, const QString& text);
    savings::Month m_month;
    dbf::Table* m_master = nullptr;
    dbf::Table* m_detail = nullptr;
    dbf::Table* m_users = nullptr;
    dbf::Table* m_a1 = nullptr;
    dbf::Table* m_b1 = nullptr;
    dbf::Table* m_b4 = nullptr;
    QLabel* m_monthLabel = nullptr;
    ui::Edit* m_unit = nullptr;
    ui::Edit* m_employerAccount = nullptr;
    ui::Edit* m_employeeAccount = nullptr;
    QLineEdit* m_folder = nullptr;
    QCheckBox* m_preview = nullptr;
};

} // namespace lorq::bank
