#pragma once
#include "bank/upload.h"
#include "platform/ui/screen.h"
#include <QHash>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace lorq::ui {
class Edit;
class LinkLabel;
}

namespace lorq::bank {

// "公務待遇資料上傳作業": one month's remuneration data for the government personnel system in
// three steps (make the lines, write the file to drive A, start the checking program) and a
// link to the personnel system's upload page.
class Xb7Screen : public ui::Screen {
    Q_OBJECT
public:
    explicit Xb7Screen(QWidget* parent = nullptr);
    ~Xb7Screen() override;

    static inline const QString kCaption = QStringLiteral("公務待遇資料上傳作業");
    // The personnel system's upload page: the setting LORQ_UPLOAD_URL, else the address of
    // the personnel administration's service site.
    static QString uploadUrl();

    void chooseYear(const QString& year);
    void chooseMonth(const QString& month);
    void makeLines();  // 1. 製作上傳資料
    void writeFile();  // 2. 產生上傳檔案
    void check();      // 3. 上傳檔案檢核作業
    QString writtenFile() const { return m_written; }

private:
    void reset();
    void showComputed();
    void storeText(const QString& field, const QString& text);
    upload::Sources sources() const;

    dbf::Table* m_header = nullptr;
    dbf::Table* m_lines = nullptr;
    dbf::Table* m_b1 = nullptr;
    QHash<QString, dbf::Table*> m_ledgers; // b3, b4, a2, c4, c5, c6, c7 when present
    QComboBox* m_year = nullptr;
    QComboBox* m_month = nullptr;
    QString m_key;
    QHash<upload::Item, QCheckBox*> m_boxes;
    QComboBox* m_budget = nullptr;
    QComboBox* m_regional = nullptr;
    QComboBox* m_regionClass = nullptr;
    QHash<QString, QLineEdit*> m_computed; // a08, a09, a10, a11, a13
    QPushButton* m_make = nullptr;
    QPushButton* m_write = nullptr;
    QPushButton* m_check = nullptr;
    QString m_written;
};

} // namespace lorq::bank
