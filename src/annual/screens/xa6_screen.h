#pragma once
#include "annual/gathering.h"
#include "annual/income_edit.h"
#include "platform/ui/grid.h"
#include "platform/ui/screen.h"
#include "platform/ui/staff_group.h"
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lorq::ui {
class Edit;
}

namespace lorq::annual {

// The annual income screen: the clerk chooses a year, builds its annual withholding records,
// looks at a staff group or at those who have a record, corrects one person's payments in
// five views (each amount goes back into its ledger, then the person is recounted), and
// prints the statements, the media file, the lists, notices and certificate, or mails them.
class Xa6Screen : public ui::Screen {
    Q_OBJECT
public:
    explicit Xa6Screen(QWidget* parent = nullptr);
    ~Xa6Screen() override;

    // The four years offered: the current ROC year minus 2 to plus 1.
    static QStringList years();

protected:
    void leaving() override;

private:
    void openTables();
    void build();

    QString year() const;
    QString shownFormat() const;
    bool yearHasRecords() const;
    void setEnabling();

    void chooseYear();
    void formatChanged();
    void entryChosen(const ui::StaffGroup& group);
    void showExisting();
    void rebuildList(const dbf::RowSet& rows, bool withFormat);
    void page();
    void choosePerson(const QString& no, const QString& name);
    void idLeft();
    void personClicked(int grid, const QModelIndex& index);
    void totalLeft(int grid, const ui::Grid::Cell& cell);

    DetailView view() const;
    void fillDetail();
    void emptyDetail();
    void detailLeft(const ui::Grid::Cell& cell);
    void recountPerson();

    void annualTotals();
    void clearYear();
    void makeMediaFile();
    void pickFolder();

    QSet<QString> listedPersons() const;
    void printJob(const QString& layout, const dbf::RowSet& rows, const QHash<QString, QString>& values = {});
    void printPersonNotice();
    void printNotices();
    void printItemTotals();
    void printArchive();
    void printStatements();
    void printCertificate();
    void mailDetails();

    Ledgers ledgers() const;

    dbf::Table *m_a1 = nullptr, *m_a3 = nullptr, *m_a6 = nullptr, *m_a7 = nullptr, *m_a8 = nullptr, *m_a9 = nullptr,
               *m_b1 = nullptr, *m_b3 = nullptr, *m_b4 = nullptr, *m_c3 = nullptr, *m_c4 = nullptr, *m_c5 = nullptr,
               *m_c6 = nullptr, *m_c7 = nullptr, *m_c8 = nullptr, *m_c9 = nullptr, *m_d2 = nullptr;
    dbf::Table m_list; // tax/稅, the person list
    bool m_listHasFormat = false;
    QString m_no, m_name; // the chosen person
    bool m_groupChosen = false;
    ui::StaffGroup m_group;

    QComboBox* m_year = nullptr;
    ui::StaffGroupPicker* m_picker = nullptr;
    QComboBox* m_format = nullptr;
    QPushButton* m_existing = nullptr;
    QList<ui::Grid*> m_persons;
    ui::Edit* m_id = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLabel* m_noLabel = nullptr;
    QButtonGroup* m_views = nullptr;
    QWidget* m_viewBox = nullptr;
    ui::Grid* m_detail = nullptr;
    QPushButton *m_totals = nullptr, *m_clear = nullptr, *m_media = nullptr;
    QCheckBox* m_overThousand = nullptr;
    QLineEdit* m_folder = nullptr;
    QCheckBox *m_preview = nullptr, *m_screenOnly = nullptr;
    QPushButton *m_statements = nullptr, *m_notices = nullptr, *m_personNotice = nullptr, *m_itemTotals = nullptr,
                *m_archive = nullptr, *m_mail = nullptr, *m_certificate = nullptr;
};

} // namespace lorq::annual
