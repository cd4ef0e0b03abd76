#pragma once
#include "annual/supplementary.h"
#include "platform/ui/grid.h"
#include "platform/ui/screen.h"
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace lorq::ui {
class Edit;
}

namespace lorq::annual {

// The supplementary health premium screen: the unit's premium of a pay month on the salary
// beyond the insured amounts (with item amounts the clerk may adjust), the persons' premium
// list, and the files for the national health insurance filing system.
class Xd1Screen : public ui::Screen {
    Q_OBJECT
public:
    explicit Xd1Screen(QWidget* parent = nullptr);
    ~Xd1Screen() override;

private:
    void build();
    void guarded(const std::function<void()>& step);
    void computeMonth();
    void recompute();
    void showValues();
    void writePeriod();
    void previewList();
    void previewSummary();
    void openInSpreadsheet(const QString& path, const QString& message);
    void exportPayees();
    void exportPremiums();
    void writeUpload();
    void writeWorkbook();
    void startProgram();

    dbf::Table* m_a1 = nullptr;
    std::optional<SupplementaryMonth> m_month;
    EmployerPremium m_premium;

    QComboBox *m_year = nullptr, *m_monthBox = nullptr;
    QCheckBox *m_combined = nullptr, *m_detail = nullptr;
    ui::Grid* m_grid = nullptr;
    ui::Edit *m_salaryPublic = nullptr, *m_salaryLabour = nullptr, *m_salaryOther = nullptr;
    ui::Edit *m_insuredPublic = nullptr, *m_insuredLabour = nullptr, *m_insuredOther = nullptr;
    ui::Edit *m_premiumPublic = nullptr, *m_premiumLabour = nullptr, *m_premiumOther = nullptr;
    QLabel* m_count = nullptr;
    QPushButton *m_payees = nullptr, *m_premiums = nullptr, *m_upload = nullptr;
};

} // namespace lorq::annual
