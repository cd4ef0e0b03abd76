/*
 * Runs the savings hand-over screen for one month, taken from the payroll run values when it
 * opens. The constructor opens the pay tables shared and the savings tables exclusively, readies
 * the master row and builds the controls. The boxes write into that row as the user types, and the
 * buttons read the month in, print from the tables or copy them out. Printing and copying do not
 * read the month first, so they show what the last read and the boxes left in the tables.
 */
#include "bank/screens/xb11_screen.h"
#include "bank/drive_a.h"
#include "payroll/handover.h"
#include "payroll/print_conventions.h"
#include "platform/core/error.h"
#include "platform/core/rocdate.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "platform/report/output.h"
#include "platform/report/render.h"
#include "platform/services/prompt.h"
#include "platform/ui/edit.h"
#include "platform/ui/pickers.h"
#include "platform/ui/widgets.h"
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lorq::bank {

namespace {

// Shows an Error as a warning so that it does not leave a Qt slot, where exceptions must not pass
// into the event loop. Other exception types are not caught.
template <class F>
void guarded(F&& f) {
    try {
        f();
    } catch (const Error& e) {
        prompt::warning(e.message());
    }
}

dbf::Table openShared(const QString& path) { return dbf::Table::open(path, dbf::OpenMode::Shared); }

report::Layout savingsLayout(const QString& name) {
    return report::loadLayoutFile(root::file(QStringLiteral("台銀/") + name + QStringLiteral(".layout")));
}

} // namespace

Xb11Screen::Xb11Screen(QWidget* parent) : ui::Screen(kCaption, parent) {
    // Fixed for the life of the screen: the label, the prompts and the read all use this copy,
    // even if the run values change later.
    m_month = {payroll::handover::year(), payroll::handover::month()};
    // The fixed-pay screen that opens this one holds b4, b1 and a1; these handles share them.
    m_a1 = &keep(openShared(root::table(QStringLiteral("dbf/a1"))));
    m_b1 = &keep(openShared(root::table(QStringLiteral("dbf/b1"))));
    m_b4 = &keep(openShared(root::table(QStringLiteral("dbf/b4"))));
    // The files must exist before they are opened just below.
    savings::ensureTables();
    // Opened exclusively, as prepareMaster may change the fields of the master and readMonth packs
    // the detail table.
    m_master = &keep(dbf::Table::open(savings::tablePath(QStringLiteral("rpmrdb")), dbf::OpenMode::Exclusive));
    m_detail = &keep(dbf::Table::open(savings::tablePath(QStringLiteral("rpsrdb")), dbf::OpenMode::Exclusive));
    m_users = &keep(dbf::Table::open(savings::tablePath(QStringLiteral("rpurdb")), dbf::OpenMode::Exclusive));
    // Has to run before the boxes are built, because they take the first visible master row
    // without checking that there is one.
    savings::prepareMaster(*m_master);

    auto* layout = new QVBoxLayout(this);
    m_monthLabel = new QLabel(QStringLiteral("提存所屬年月：") + m_month.text(), this);
    m_monthLabel->setObjectName(QStringLiteral("月份"));
    layout->addWidget(m_monthLabel);

    auto* boxes = new QGridLayout;
    const int row = m_master->visibleRows().first();
    auto box = [&](const QString& caption, const QString& field, int bytes, bool upper, int line) {
        auto* e = new ui::Edit(this);
        e->setObjectName(caption);
        // The limit counts bytes, not characters, to match the width of the table field.
        e->setMaxBytes(bytes);
        e->setUpperCase(upper);
        e->setText(m_master->trimmed(row, field));
        // textEdited fires for typing but not for setText, so loading the box does not write back.
        // field is captured by value because the slot outlives this constructor call.
        connect(e, &QLineEdit::textEdited, this, [this, field, e] { guarded([&] { storeBox(field, e->text()); }); });
        boxes->addWidget(new QLabel(caption, this), line, 0);
        boxes->addWidget(e, line, 1);
        return e;
    };
    m_unit = box(QStringLiteral("機關代號"), QStringLiteral("unit"), 10, true, 0);
    m_employerAccount = box(QStringLiteral("公提帳號"), QStringLiteral("actno1"), 12, false, 1);
    m_employeeAccount = box(QStringLiteral("自提帳號"), QStringLiteral("actno2"), 12, false, 2);
    layout->addLayout(boxes);

    auto* read = ui::button(QStringLiteral("讀入本月聘雇儲金資料"), this);
    auto* summary = ui::button(QStringLiteral("總戶提存資料"), this);
    auto* details = ui::button(QStringLiteral("分戶提存明細"), this);
    auto* copies = ui::button(QStringLiteral("產生資料檔案"), this);
    for (auto* b : {read, summary, details, copies}) layout->addWidget(b);
    connect(read, &QPushButton::clicked, this, [this] { guarded([this] { readMonth(); }); });
    connect(summary, &QPushButton::clicked, this, [this] { guarded([this] { printSummary(); }); });
    connect(details, &QPushButton::clicked, this, [this] { guarded([this] { printDetails(); }); });
    connect(copies, &QPushButton::clicked, this, [this] { guarded([this] { writeCopies(); }); });

    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("資料夾"));
    m_folder->setReadOnly(true);
    // A read-only line edit has no click signal, so the filter turns a mouse press on it into the
    // folder picker.
    m_folder->installEventFilter(this);
    layout->addWidget(m_folder);
    m_preview = new QCheckBox(payroll::kPreviewBox, this);
    m_preview->setObjectName(payroll::kPreviewBox);
    layout->addWidget(m_preview);

    QPushButton* back = returnButton();
    back->setText(QStringLiteral("結束本項作業"));
    back->setObjectName(QStringLiteral("結束本項作業"));
    back->setToolTip(QStringLiteral("按滑鼠左鍵返回主畫面"));
    layout->addWidget(back);
    resize(520, 420);
}

Xb11Screen::~Xb11Screen() = default;

bool Xb11Screen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_folder && event->type() == QEvent::MouseButtonPress) {
        pickFolder();
        // Returning true keeps the press from the line edit itself.
        return true;
    }
    return ui::Screen::eventFilter(watched, event);
}

void Xb11Screen::storeBox(const QString& field, const QString& text) {
    // Looks the row up on each edit and saves at once, so there is no separate save step and no
    // undo.
    m_master->setText(m_master->visibleRows().first(), field, text);
}

void Xb11Screen::readMonth() {
    if (!prompt::okCancel(QStringLiteral("確認將 ") + m_month.text() + QStringLiteral("「聘僱儲金」讀至台銀系統??"))) return;
    // The detail rows of an earlier month are replaced here, which is why the user confirms first.
    // The success message is skipped when an Error is thrown.
    savings::readMonth(*m_master, *m_detail, *m_b4, *m_b1, *m_a1, m_month, roc::Clock::today());
    prompt::message(QStringLiteral("「聘僱儲金」讀取完畢!!"));
}

void Xb11Screen::printSummary() {
    // Loads the master table anew for each print, so edits made in the boxes since the last read
    // are included.
    report::Job job(savingsLayout(QStringLiteral("儲_總戶")), dbf::RowSet::load(*m_master));
    report::previewOrPrint({job}, m_preview->isChecked(), this);
}

void Xb11Screen::printDetails() {
    const dbf::RowSet rows = savings::detailRows(*m_detail);
    // The same ordered rows go to the scratch table and to the report, so the two agree.
    rows.writeTo(root::table(QStringLiteral("sql/清冊")));
    report::Job job(savingsLayout(QStringLiteral("儲_分戶")), rows);
    // The detail rows carry neither unit data nor the month, so the layout gets them as a separate
    // record and value.
    job.setRecord(QStringLiteral("a1"), *m_a1);
    job.setValue(QStringLiteral("月份"), dbf::Value(m_month.text()));
    report::previewOrPrint({job}, m_preview->isChecked(), this);
}

void Xb11Screen::writeCopies() {
    QString folder = m_folder->text().trimmed();
    // An empty box stands for drive A and asks for the disk first; cancelling writes nothing. A
    // chosen folder is used without a question.
    if (folder.isEmpty()) {
        if (!prompt::okCancel(QStringLiteral("將 ") + m_month.text() + QStringLiteral("「聘僱儲金資料檔」存至 A 磁片，放入 A 磁片")))
            return;
        folder = ensureDriveA();
    }
    // Errors from a refused or unwritable folder end up in guarded when the button was the caller.
    savings::writeCopies(*m_master, *m_detail, *m_users, folder);
    prompt::message(QStringLiteral("「聘僱儲金資料檔」存取完畢!!"));
}

void Xb11Screen::pickFolder() {
    // The result replaces the box text as it is; an empty one sends the next writeCopies back to
    // drive A.
    m_folder->setText(ui::pick::folder(this, QStringLiteral("選擇存放「聘僱儲金資料檔」的資料夾")));
}

} // namespace lorq::bank
