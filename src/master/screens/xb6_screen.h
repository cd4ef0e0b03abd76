#pragma once
#include "platform/ui/screen.h"
#include <QList>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace lorq::ui {
class Edit;
class Grid;
} // namespace lorq::ui

namespace lorq::master {

// The maintenance screen: clearing a period's pay data after the system password, changing
// that password, the income line export, the backup and restore of the data folder, and the
// staff conversion controls that the service code reveals.
class Xb6Screen : public ui::Screen {
    Q_OBJECT
public:
    explicit Xb6Screen(QWidget* parent = nullptr);
    ~Xb6Screen() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The staging grid's own handle closes with the screen's tables.
    void leaving() override;

private:
    void build();
    // Opens the tables and puts every control in its opening state.
    void start();
    void closeTables();
    void openDataTables();

    void checkClearPassword();
    void clear();
    void changePassword();
    void pickExportFolder();
    void exportLines();
    void pickBackupFolder();
    void runBackupOrRestore();
    void checkServiceCode();
    // The staff conversion: "讀入轉換檔", "一次", "二次", "抵扣額", or the bank names.
    void runConversion(const QString& which);

    dbf::Table m_a1;
    dbf::Table m_b4;
    dbf::Table m_z;

    ui::Edit* m_year = nullptr;
    QComboBox* m_firstMonth = nullptr;
    QComboBox* m_lastMonth = nullptr;
    ui::Edit* m_clearPassword = nullptr;
    QPushButton* m_clear = nullptr;
    ui::Edit* m_oldPassword = nullptr;
    ui::Edit* m_newPassword = nullptr;
    QPushButton* m_confirmChange = nullptr;
    QLineEdit* m_exportFolder = nullptr;
    QComboBox* m_startYear = nullptr;
    QComboBox* m_endYear = nullptr;
    QRadioButton* m_backupOption = nullptr;
    QRadioButton* m_restoreOption = nullptr;
    QButtonGroup* m_options = nullptr;
    QLineEdit* m_backFolder = nullptr;
    ui::Edit* m_serviceCode = nullptr;
    QLineEdit* m_file = nullptr;
    ui::Grid* m_grid = nullptr;
    QList<ui::Edit*> m_settings;         // the conversion settings, opening value empty or 0
    QLineEdit* m_rowCount = nullptr;
    ui::Edit* m_salaryBank = nullptr;
    ui::Edit* m_savingsBank = nullptr;
    QList<QWidget*> m_conversionControls; // shown by the service code
};

} // namespace lorq::master
