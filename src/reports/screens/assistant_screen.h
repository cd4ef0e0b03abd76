#pragma once
#include "platform/ui/screen.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace lorq::ui {
class BoundEdit;
}

namespace lorq::reports {

// The assistant pay and employer-burden screen: a month's pay per unit against the caps of
// the unit record, and the employer's burden per person, month and item over a period, each
// printable or exported to a workbook. The monthly report screen opens it.
class AssistantScreen : public ui::Screen {
    Q_OBJECT
public:
    explicit AssistantScreen(QWidget* parent = nullptr);
    ~AssistantScreen() override;

private:
    void build();
    void guarded(const std::function<void()>& step);
    void buildPay();
    void buildDetails();
    void pickFile(QLineEdit* box, QPushButton* button, bool ready);
    void exportPay();
    void exportDetails();
    void printPay();
    bool eventFilter(QObject* watched, QEvent* event) override;

    dbf::Table* m_a1 = nullptr;
    QComboBox* m_year = nullptr;
    QComboBox* m_month = nullptr;
    QComboBox* m_startYear = nullptr;
    QComboBox* m_startMonth = nullptr;
    QComboBox* m_endYear = nullptr;
    QComboBox* m_endMonth = nullptr;
    QCheckBox* m_edit = nullptr;
    QList<ui::BoundEdit*> m_caps;
    QLineEdit* m_payFile = nullptr;
    QLineEdit* m_detailFile = nullptr;
    QPushButton* m_payExport = nullptr;
    QPushButton* m_detailExport = nullptr;
    QPushButton* m_printPay = nullptr;
    QPushButton* m_printDetails = nullptr;
    QCheckBox* m_preview = nullptr;
    bool m_payBuilt = false;
    bool m_detailsBuilt = false;
};

} // namespace lorq::reports
