#pragma once
#include "platform/ui/screen.h"

class QButtonGroup;
class QComboBox;
class QGridLayout;
class QLineEdit;

namespace lorq::ui {
class BoundEdit;
class Grid;
} // namespace lorq::ui

namespace lorq::master {

// The withholding standards screen: the rates, caps and switches of the unit record that
// the pay computations use, each box stored in the unit record as soon as it is left; the
// regional allowance of the level chosen; and the names of the regular pay classes, each
// written into the pay class table when its cell is left.
class Xa3Screen : public ui::Screen {
    Q_OBJECT
public:
    explicit Xa3Screen(QWidget* parent = nullptr);
    ~Xa3Screen() override;

private:
    void build();
    QWidget* taxGroup();
    QWidget* deductionGroup();
    QWidget* employerGroup();
    QWidget* supplementaryGroup();
    QWidget* regionalGroup();
    QWidget* taxableGroup();
    QWidget* reportGroup();
    QWidget* classGroup();
    ui::BoundEdit* box(const QString& field, QStringView mask = {});
    void showRegionalLevel(int level);

    dbf::Table* m_a1 = nullptr;
    dbf::Table* m_a9 = nullptr;
    ui::BoundEdit* m_regionalAmount = nullptr;
    ui::BoundEdit* m_regionalCap = nullptr;
    QComboBox* m_level = nullptr;
    QComboBox* m_annuity = nullptr;
    QLineEdit* m_annuityRate = nullptr;
    QButtonGroup* m_order = nullptr;
    ui::Grid* m_classes = nullptr;
};

} // namespace lorq::master
