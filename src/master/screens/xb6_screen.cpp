/*
 * Builds the payroll maintenance screen, where each group of controls collects input, hands it to
 * maintenance, income_lines or staff_import, and reports the outcome through prompt. The
 * constructor runs build() once for the widgets and then start(), which opens the tables and
 * resets the controls; changePassword() closes the tables and runs start() again. The groups share
 * the open handles m_a1 and m_b4, so runBackupOrRestore() gives both up before the archive work
 * and takes them back through openDataTables(). The staff conversion works on a separate staging
 * table through the grid's handle, with its buttons hidden until checkServiceCode() accepts an
 * entry.
 */
#include "master/screens/xb6_screen.h"
#include "platform/ui/widgets.h"
#include "master/income_lines.h"
#include "master/maintenance.h"
#include "master/staff_import.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/core/password.h"
#include "platform/core/root.h"
#include "platform/services/prompt.h"
#include "platform/ui/edit.h"
#include "platform/ui/grid.h"
#include "platform/ui/pickers.h"
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lorq::master {

namespace {

const QString kWrongPassword = QStringLiteral("密碼錯誤!!");
const QString kClearQuestion = QStringLiteral("確認刪除指定範圍薪資檔案??");
const QString kCleared = QStringLiteral("刪除完畢!!");
const QString kWrongOldPassword = QStringLiteral("原密碼錯誤!!  請重新輸入");
const QString kChangeQuestion = QStringLiteral("是否確定變更系統密碼??");
const QString kNoBackFolder = QStringLiteral("請先設定「備份路徑」!!");
// %1 takes the chosen folder in native separators, %2 the width of the field back in bytes.
const QString kBackFolderTooLong =
    QStringLiteral("所選資料夾「%1」的路徑太長（超過 %2 位元組），無法記錄為備份路徑，請選擇較短的路徑!!");
const QString kNoArchive = QStringLiteral("指定路徑無「薪資備份檔 lorq.RAR」請確認!!");
const QString kBackedUp = QStringLiteral("薪資檔案「備份」完成!!");
const QString kRestored = QStringLiteral("薪資檔案「還原」完成!!");
const QString kExported = QStringLiteral("指定檔案上傳完畢!!");

// The prefix keeps a label apart from the input it describes: the label 密碼確認 is named 標籤_密碼確認,
// while its box is named 密碼確認.
QLabel* label(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("標籤_") + text);
    return l;
}

using ui::button;

// This is a ui::Edit and not a plain QLineEdit because the screen's checks hang on its left
// signal.
ui::Edit* maskedBox(const QString& name, QWidget* parent) {
    auto* e = new ui::Edit(parent);
    e->setObjectName(name);
    e->setEchoMode(QLineEdit::Password);
    e->setMinimumWidth(120);
    e->setInputMethod(false);
    return e;
}

// Read-only and not disabled: a disabled widget gets no mouse presses, and the backup path box
// needs them for its event filter.
QLineEdit* shownBox(const QString& name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    return e;
}

// The entries must hold the twelve months in order, since the screen selects the first month as
// index 0 and the last as index 11.
QComboBox* monthList(const QString& name, QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->addItems(ui::monthEntries());
    return c;
}

// The list stays empty here; start() fills it from m_b4 at each opening.
QComboBox* yearList(const QString& name, QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(true); // a year may also be typed
    return c;
}

// The handlers end in this from their catch blocks, because an exception must not travel out of a
// slot into Qt's event loop.
void fail(const Error& e) { prompt::message(e.message(), prompt::kTitle, prompt::Icon::Critical); }

} // namespace

// track() gets the addresses of the members while they are still closed, and start() later assigns
// the opened tables into those same members. build() has to come before start(), which writes to
// the widgets. An Error from start() is not caught here and reaches whoever constructs the screen.
Xb6Screen::Xb6Screen(QWidget* parent) : ui::Screen(QStringLiteral("薪資系統維護作業"), parent) {
    setObjectName(QStringLiteral("XB6"));
    track(&m_a1);
    track(&m_b4);
    track(&m_z);
    build();
    start();
}

Xb6Screen::~Xb6Screen() = default;

// Creates the widgets and their connections only; opening values and enabled states are left to
// start(), so that a restart can set them again without building anything twice.
void Xb6Screen::build() {
    setStyleSheet(QStringLiteral("QLineEdit:focus, QComboBox:focus { background: red; color: white; }"));
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    outer->addLayout(top);

    // Clearing a period.
    auto* clearBox = new QGroupBox(QStringLiteral("清除舊有年度資料"), this);
    clearBox->setObjectName(QStringLiteral("清除舊有年度資料"));
    auto* cg = new QGridLayout(clearBox);
    m_year = new ui::Edit(clearBox);
    m_year->setObjectName(QStringLiteral("年度別"));
    m_year->setNumberMask(ui::NumberMask::of(u"###"), true);
    m_firstMonth = monthList(QStringLiteral("月份別"), clearBox);
    m_lastMonth = monthList(QStringLiteral("至"), clearBox);
    m_clearPassword = maskedBox(QStringLiteral("密碼確認"), clearBox);
    m_clear = button(QStringLiteral("清除設定資料"), clearBox);
    cg->addWidget(label(QStringLiteral("年度別："), clearBox), 0, 0);
    cg->addWidget(m_year, 0, 1, 1, 3);
    cg->addWidget(label(QStringLiteral("月份別："), clearBox), 1, 0);
    cg->addWidget(m_firstMonth, 1, 1);
    cg->addWidget(label(QStringLiteral("至"), clearBox), 1, 2);
    cg->addWidget(m_lastMonth, 1, 3);
    cg->addWidget(label(QStringLiteral("密碼確認"), clearBox), 2, 0);
    cg->addWidget(m_clearPassword, 2, 1, 1, 3);
    cg->addWidget(m_clear, 3, 0, 1, 4);
    top->addWidget(clearBox);
    // Leaving the year box sets the range back to the whole year, so months chosen before that are
    // lost. The year has to be entered first, then the months.
    connect(m_year, &ui::Edit::left, this, [this] {
        m_firstMonth->setCurrentIndex(0);
        m_lastMonth->setCurrentIndex(11);
    });
    // start() disables the clear button, and this check is the one place that enables it.
    connect(m_clearPassword, &ui::Edit::left, this, &Xb6Screen::checkClearPassword);
    connect(m_clear, &QPushButton::clicked, this, &Xb6Screen::clear);

    // Changing the system password.
    auto* passBox = new QGroupBox(QStringLiteral("變更密碼"), this);
    passBox->setObjectName(QStringLiteral("變更密碼區"));
    auto* pg = new QGridLayout(passBox);
    m_oldPassword = maskedBox(QStringLiteral("原密碼"), passBox);
    m_newPassword = maskedBox(QStringLiteral("變更密碼"), passBox);
    m_confirmChange = button(QStringLiteral("確認變更"), passBox);
    pg->addWidget(label(QStringLiteral("原密碼"), passBox), 0, 0);
    pg->addWidget(m_oldPassword, 0, 1);
    pg->addWidget(label(QStringLiteral("變更密碼"), passBox), 1, 0);
    pg->addWidget(m_newPassword, 1, 1);
    pg->addWidget(m_confirmChange, 2, 0, 1, 2);
    top->addWidget(passBox);
    // The password group unlocks step by step: text in the old box opens the new box, and text in
    // the new box opens the button. The old password is not compared at this point;
    // changePassword() does that when the button is pressed.
    connect(m_oldPassword, &ui::Edit::left, this, [this] {
        if (m_oldPassword->text().isEmpty()) return;
        m_newPassword->setEnabled(true);
        m_newPassword->setFocus();
    });
    connect(m_newPassword, &ui::Edit::left, this, [this] {
        if (m_newPassword->text().isEmpty()) return;
        m_confirmChange->setEnabled(true);
        m_confirmChange->setFocus();
    });
    connect(m_confirmChange, &QPushButton::clicked, this, &Xb6Screen::changePassword);

    // The income line export.
    auto* exportBox = new QGroupBox(QStringLiteral("網路查詢檔案上傳"), this);
    exportBox->setObjectName(QStringLiteral("網路查詢檔案上傳"));
    auto* eg = new QGridLayout(exportBox);
    m_exportFolder = shownBox(QStringLiteral("路徑"), exportBox);
    auto* pickFolder = button(QStringLiteral("..."), exportBox);
    // Two buttons on the screen show "...", so each gets an object name of its own.
    pickFolder->setObjectName(QStringLiteral("選路徑"));
    m_startYear = yearList(QStringLiteral("開始年度"), exportBox);
    m_endYear = yearList(QStringLiteral("結束年度"), exportBox);
    auto* upload = button(QStringLiteral("確認檔案上傳"), exportBox);
    eg->addWidget(label(QStringLiteral("路徑"), exportBox), 0, 0);
    eg->addWidget(m_exportFolder, 0, 1, 1, 3);
    eg->addWidget(pickFolder, 0, 4);
    eg->addWidget(label(QStringLiteral("範圍"), exportBox), 1, 0);
    eg->addWidget(label(QStringLiteral("開始年度"), exportBox), 1, 1);
    eg->addWidget(m_startYear, 1, 2);
    eg->addWidget(label(QStringLiteral("結束年度"), exportBox), 1, 3);
    eg->addWidget(m_endYear, 1, 4);
    eg->addWidget(upload, 2, 0, 1, 5);
    top->addWidget(exportBox);
    connect(pickFolder, &QPushButton::clicked, this, &Xb6Screen::pickExportFolder);
    connect(upload, &QPushButton::clicked, this, &Xb6Screen::exportLines);

    // Backup and restore.
    auto* backBox = new QGroupBox(this);
    backBox->setObjectName(QStringLiteral("備份還原"));
    auto* bg = new QGridLayout(backBox);
    m_backupOption = new QRadioButton(QStringLiteral("薪資檔案備份作業"), backBox);
    m_backupOption->setObjectName(QStringLiteral("薪資檔案備份作業"));
    m_restoreOption = new QRadioButton(QStringLiteral("薪資檔案還原作業"), backBox);
    m_restoreOption->setObjectName(QStringLiteral("薪資檔案還原作業"));
    // The group is kept as a member because start() must switch its exclusivity off to clear both
    // options.
    m_options = new QButtonGroup(this);
    m_options->addButton(m_backupOption);
    m_options->addButton(m_restoreOption);
    m_backFolder = shownBox(QStringLiteral("備份路徑設定"), backBox);
    // The box has no picker button beside it; a click on the box itself opens the picker through
    // eventFilter().
    m_backFolder->installEventFilter(this);
    auto* run = button(QStringLiteral("確認執行"), backBox);
    bg->addWidget(m_backupOption, 0, 0);
    bg->addWidget(m_restoreOption, 0, 1);
    bg->addWidget(label(QStringLiteral("備份路徑設定"), backBox), 1, 0);
    bg->addWidget(m_backFolder, 1, 1);
    bg->addWidget(run, 2, 0, 1, 2);
    outer->addWidget(backBox);
    connect(run, &QPushButton::clicked, this, &Xb6Screen::runBackupOrRestore);

    // The staff conversion: the file, the staging grid and the settings are always shown;
    // the buttons appear with the service code.
    auto* convBox = new QGroupBox(QStringLiteral("其他系統資料轉換"), this);
    convBox->setObjectName(QStringLiteral("其他系統資料轉換"));
    auto* vg = new QGridLayout(convBox);
    m_file = shownBox(QStringLiteral("檔案"), convBox);
    auto* pickFile = button(QStringLiteral("..."), convBox);
    pickFile->setObjectName(QStringLiteral("選檔案"));
    vg->addWidget(label(QStringLiteral("檔案："), convBox), 0, 0);
    vg->addWidget(m_file, 0, 1, 1, 6);
    vg->addWidget(pickFile, 0, 7);
    // Picking a file only records its path. It is read when 讀入轉換檔 is pressed.
    connect(pickFile, &QPushButton::clicked, this, [this] {
        m_file->setText(ui::pick::openFile(this, QStringLiteral("檔案："), QStringLiteral("CSV (*.csv)")));
    });
    m_grid = new ui::Grid(convBox);
    m_grid->setObjectName(QStringLiteral("轉換檔"));
    vg->addWidget(m_grid, 1, 0, 1, 8);
    struct Setting {
        const char* caption;
        const char* name;
        bool number;
    };
    // The order is fixed: runConversion() reads these boxes from m_settings by position, 0 to 5. A
    // new entry placed between them would shift the ones behind it. The caption 長度： occurs twice,
    // so the name tells the two boxes apart.
    const Setting settings[] = {{"帳號修正：", "帳號修正", false}, {"長度：", "帳號長度", true},
                                {"優惠修正：", "優惠修正", false}, {"長度：", "優惠長度", true},
                                {"健保：", "健保", true},          {"扶養：", "扶養", true}};
    // Four settings go in one grid row, each taking a column for the label and one for the box.
    // The sixth has column 5, so it lands in row 2 + 5 / 4 = 3, at columns 2 and 3, and leaves
    // columns 4 and 5 of that row for the row count below.
    int column = 0;
    for (const Setting& s : settings) {
        auto* e = new ui::Edit(convBox);
        e->setObjectName(QString::fromUtf8(s.name));
        // QByteArrayView makes this a comparison of the text; two plain char pointers would
        // compare addresses. 健保 takes decimals because runConversion() keeps it as a Decimal,
        // while the other numbers are turned into int.
        if (s.number) e->setNumberMask(ui::NumberMask::of(s.name == QByteArrayView("健保") ? u"#.##" : u"##"));
        vg->addWidget(label(QString::fromUtf8(s.caption), convBox), 2 + column / 4, (column % 4) * 2);
        vg->addWidget(e, 2 + column / 4, (column % 4) * 2 + 1);
        m_settings << e;
        ++column;
    }
    m_rowCount = shownBox(QStringLiteral("轉換檔資料筆數"), convBox);
    vg->addWidget(label(QStringLiteral("轉換檔資料筆數："), convBox), 3, 4);
    vg->addWidget(m_rowCount, 3, 5);
    auto* gated = new QHBoxLayout;
    // The caption doubles as the name of the step passed to runConversion(), so a changed caption
    // must be changed in the comparisons there too.
    for (const char* name : {"讀入轉換檔", "一次", "二次", "抵扣額"}) {
        auto* b = button(QString::fromUtf8(name), convBox);
        gated->addWidget(b);
        m_conversionControls << b;
        const QString which = QString::fromUtf8(name);
        connect(b, &QPushButton::clicked, this, [this, which] { runConversion(which); });
    }
    // These two boxes follow the six settings in m_settings, at positions 6 and 7, so start()
    // clears them with the rest and the fixed positions stay valid. Telling them apart by the
    // first pointer still being null works because build() runs once.
    for (const char* name : {"薪資銀行", "優惠銀行"}) {
        auto* l = label(QString::fromUtf8(name), convBox);
        auto* e = new ui::Edit(convBox);
        e->setObjectName(QString::fromUtf8(name));
        gated->addWidget(l);
        gated->addWidget(e);
        m_conversionControls << l << e;
        m_settings << e;
        (m_salaryBank ? m_savingsBank : m_salaryBank) = e; // 薪資銀行 first, then 優惠銀行
    }
    auto* bank = button(QStringLiteral("確認執行"), convBox);
    // The backup group has a button with the same caption, hence the separate name.
    bank->setObjectName(QStringLiteral("銀行確認執行"));
    gated->addWidget(bank);
    m_conversionControls << bank;
    // runConversion() does not compare with 銀行; a name that is none of the four steps above takes
    // its bank branch.
    connect(bank, &QPushButton::clicked, this, [this] { runConversion(QStringLiteral("銀行")); });
    vg->addLayout(gated, 4, 0, 1, 8);
    outer->addWidget(convBox);

    auto* bottom = new QHBoxLayout;
    m_serviceCode = maskedBox(QStringLiteral("服務代碼"), this);
    m_serviceCode->setMaximumWidth(120);
    connect(m_serviceCode, &ui::Edit::left, this, &Xb6Screen::checkServiceCode);
    bottom->addWidget(m_serviceCode);
    bottom->addStretch();
    bottom->addWidget(returnButton());
    outer->addLayout(bottom);
}

// Used by start() and again after a backup or restore. Row 0 of a1 supplies the backup folder, so
// an empty a1 is refused here, before b4 is opened, and no later code has to test for the row.
void Xb6Screen::openDataTables() {
    m_a1 = dbf::Table::open(root::table(QStringLiteral("dbf/a1")));
    if (m_a1.rowCount() == 0) throw Error(QStringLiteral("單位基本資料 a1 沒有資料列"));
    m_b4 = dbf::Table::open(root::table(QStringLiteral("dbf/b4")), dbf::OpenMode::Exclusive);
}

void Xb6Screen::leaving() { m_grid->closeTable(); }

// The staging file is held by two handles, the grid's and m_z, and both have to go before start()
// opens everything afresh.
void Xb6Screen::closeTables() {
    m_grid->closeTable();
    m_z.close();
    m_b4.close();
    m_a1.close();
}

// Serves the first opening and the restart after changePassword(). Errors are passed on to the
// caller, so a failure in a table leaves the controls further down untouched.
void Xb6Screen::start() {
    // The staging table of the conversion starts empty at every opening.
    const QString staging = staff_import::stagingPath();
    if (dbf::Table::exists(staging)) {
        m_z = dbf::Table::open(staging, dbf::OpenMode::Exclusive);
        m_z.zap();
    } else {
        // The table file needs its folder to exist; mkpath() also succeeds when the folder is
        // already there.
        QDir().mkpath(QFileInfo(staging).absolutePath());
        m_z = dbf::Table::create(staging, staff_import::stagingFields());
    }
    QList<ui::GridColumn> columns;
    const QList<dbf::FieldDef> fields = staff_import::stagingFields();
    const QStringList headers = staff_import::gridHeaders();
    // Field i is paired with header i, and the loop stops at the shorter list, so a field without
    // a header gets no column.
    for (int i = 0; i < fields.size() && i < headers.size(); ++i) columns << ui::GridColumn(fields[i].name, headers[i]);
    m_grid->setColumns(columns);
    m_grid->open(staging, dbf::OpenMode::Exclusive);
    // The years and the backup folder set further down are read from m_b4 and m_a1, so the tables
    // must be open from here on.
    openDataTables();

    m_year->clear();
    m_firstMonth->setCurrentIndex(0);
    m_lastMonth->setCurrentIndex(11);
    m_clearPassword->clear();
    m_clear->setEnabled(false);
    m_oldPassword->clear();
    m_newPassword->clear();
    m_newPassword->setEnabled(false);
    m_confirmChange->setEnabled(false);

    m_exportFolder->setText(income_lines::storedFolder());
    const QStringList years = income_lines::fixedPayYears(m_b4);
    for (QComboBox* c : {m_startYear, m_endYear}) {
        c->clear();
        c->addItems(years);
        // Filling an empty combo box selects its first entry. Index -1 and a blank text undo that,
        // so no year is preset and exportLines() does nothing until a start year is given.
        c->setCurrentIndex(-1);
        c->setEditText(QString());
    }

    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // while both options are cleared.
    m_options->setExclusive(false);
    m_backupOption->setChecked(false);
    m_restoreOption->setChecked(false);
    m_options->setExclusive(true);
    m_backFolder->setText(password::trimBlanks(m_a1.text(0, u"back")));

    m_file->clear();
    for (ui::Edit* e : m_settings) e->setText(e->isNumber() ? QStringLiteral("0") : QString());
    m_rowCount->setText(QStringLiteral("0"));
    // A restart hides these again, so after a password change the service code has to be entered
    // once more.
    for (QWidget* w : m_conversionControls) w->setVisible(false);
    m_serviceCode->clear();
}

// Returning true consumes the press, so the box does not handle it as well. Other events take the
// base class's path.
bool Xb6Screen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_backFolder && event->type() == QEvent::MouseButtonPress) {
        pickBackupFolder();
        return true;
    }
    return ui::Screen::eventFilter(watched, event);
}

// Runs each time the password box is left, and an empty entry is compared like any other. A wrong
// entry also locks a button that an earlier right one had enabled.
void Xb6Screen::checkClearPassword() {
    if (maintenance::passwordMatches(m_a1, m_clearPassword->text())) {
        m_clear->setEnabled(true);
        return;
    }
    m_clear->setEnabled(false);
    m_clearPassword->clear();
    prompt::message(kWrongPassword, prompt::kTitle, prompt::Icon::Critical);
}

void Xb6Screen::clear() {
    if (!prompt::yesNo(kClearQuestion)) return;
    try {
        // period() is evaluated inside the try, so an Error from it ends in a message before
        // clearPeriod() is called. The open b4 handle is passed along because this screen already
        // holds that table exclusively.
        maintenance::clearPeriod(maintenance::period(m_year->text(), m_firstMonth->currentText(), m_lastMonth->currentText()),
                                 &m_b4);
    } catch (const Error& e) {
        fail(e);
        return;
    }
    prompt::message(kCleared);
}

// A wrong old password skips the question, and a declined question stores nothing. Storing goes
// through m_a1, so it has to happen before closeTables().
void Xb6Screen::changePassword() {
    if (!maintenance::passwordMatches(m_a1, m_oldPassword->text())) {
        prompt::message(kWrongOldPassword, prompt::kTitle, prompt::Icon::None);
    } else if (prompt::ask({prompt::kTitle, kChangeQuestion, prompt::Buttons::OkCancel, prompt::Icon::Question,
                            prompt::Answer::Ok}) == prompt::Answer::Ok) {
        try {
            maintenance::storePassword(m_a1, m_newPassword->text());
        } catch (const Error& e) {
            fail(e);
        }
    }
    // Whatever the outcome, the screen starts over as when it was opened.
    closeTables();
    // If the restart fails, the message is shown and the screen stays open with whatever start()
    // had reached.
    try {
        start();
    } catch (const Error& e) {
        fail(e);
    }
}

void Xb6Screen::pickExportFolder() {
    const QString folder = ui::pick::folder(this, QStringLiteral("路徑"), m_exportFolder->text());
    if (folder.isEmpty()) {
        m_exportFolder->clear(); // the stored folder stays for the next opening
        return;
    }
    // The folder is kept with a closing slash: "D:/out" becomes "D:/out/", while "D:/" stays as it
    // is.
    const QString shown = folder.endsWith(u'/') ? folder : folder + u'/';
    // The box is set before the folder is stored, so an export in this session uses the new folder
    // even when storing it fails.
    m_exportFolder->setText(shown);
    try {
        income_lines::storeFolder(shown);
    } catch (const Error& e) {
        fail(e);
    }
}

// A blank start year ends the action without a message. The end year is passed on as it stands,
// empty included.
void Xb6Screen::exportLines() {
    const QString start = m_startYear->currentText().trimmed();
    if (start.isEmpty()) return;
    try {
        income_lines::exportLines(start, m_endYear->currentText(), m_exportFolder->text());
    } catch (const Error& e) {
        fail(e);
        return;
    }
    prompt::message(kExported, prompt::kTitle, prompt::Icon::Warning);
}

void Xb6Screen::pickBackupFolder() {
    const QString folder = ui::pick::folder(this, QStringLiteral("備份路徑設定"), m_backFolder->text());
    // A cancelled picker empties the folder, and the next backup or restore asks for one.
    const QString stored = folder.isEmpty() || folder.endsWith(u'/') ? folder : folder + u'/';
    // A folder cut to the field's width would be another folder: the backup would go
    // there, and the restore read from there. It is refused and the folder stays.
    const int width = m_a1.field(m_a1.fieldIndex(u"back")).width;
    // The width counts bytes, and a Chinese character takes two in Big5: "D:/備份/" needs 3 + 4 + 1
    // = 8 bytes although it has six characters.
    if (big5::width(stored) > width) {
        prompt::message(kBackFolderTooLong.arg(QDir::toNativeSeparators(stored)).arg(width), prompt::kTitle,
                        prompt::Icon::Critical);
        return;
    }
    try {
        m_a1.setText(0, u"back", stored);
    } catch (const Error& e) {
        fail(e);
        return;
    }
    // The box is filled from the table and not from the picker, so it shows what was actually
    // stored.
    m_backFolder->setText(password::trimBlanks(m_a1.text(0, u"back")));
}

void Xb6Screen::runBackupOrRestore() {
    // The folder is asked for first, whichever option is chosen (none included).
    if (m_backFolder->text().trimmed().isEmpty()) {
        prompt::message(kNoBackFolder, prompt::kTitle, prompt::Icon::Critical);
        return;
    }
    const bool backup = m_backupOption->isChecked();
    if (!backup && !m_restoreOption->isChecked()) return;
    // The path is worked out now because it is read from m_a1, which is closed before the archive
    // work starts.
    const QString archive = maintenance::backupArchive(m_a1.text(0, u"back"));
    // Only a restore needs an archive that already exists; a backup goes on without one.
    if (!backup && !QFileInfo::exists(archive)) {
        prompt::message(kNoArchive, prompt::kTitle, prompt::Icon::Critical);
        return;
    }
    // The archive service works while the screen holds no table of the data folder.
    m_b4.close();
    m_a1.close();
    // The failure is kept and not shown at once, so that the tables are reopened before a message
    // box holds the screen.
    QString failure;
    try {
        backup ? maintenance::backup(archive) : maintenance::restore(archive);
    } catch (const Error& e) {
        failure = e.message();
    }
    // The tables are reopened whether the archive work succeeded or not, because the other groups
    // go on using the handles. If both steps fail, the two messages are shown together on separate
    // lines.
    try {
        openDataTables();
    } catch (const Error& e) {
        failure += (failure.isEmpty() ? QString() : QStringLiteral("\n")) + e.message();
    }
    if (!failure.isEmpty()) {
        prompt::message(failure, prompt::kTitle, prompt::Icon::Critical);
        return;
    }
    // A restore can bring back an a1 with a different folder in it, so the box is read again.
    m_backFolder->setText(password::trimBlanks(m_a1.text(0, u"back")));
    prompt::message(backup ? kBackedUp : kRestored);
}

// The entry is taken and the box emptied before the check, so the code does not stay on the
// screen. A wrong code gives no message, and the controls a right one reveals stay visible until
// start() runs again.
void Xb6Screen::checkServiceCode() {
    const QString entry = m_serviceCode->text();
    if (entry.isEmpty()) return;
    m_serviceCode->clear();
    if (!maintenance::serviceCodeMatches(entry)) return;
    for (QWidget* w : m_conversionControls) w->setVisible(true);
}

void Xb6Screen::runConversion(const QString& which) {
    // The work is done on the grid's own handle, not on m_z, so the refresh at the end shows the
    // rows just changed. Without an open table there is nothing to convert.
    dbf::Table* staging = m_grid->table();
    if (!staging) return;
    // A number box without a value counts as 0.
    auto number = [](ui::Edit* e) { return e->number().value_or(Decimal()); };
    staff_import::Settings settings;
    settings.accountPrefix = m_settings[0]->text();
    settings.accountLength = int(number(m_settings[1]).toInt64());
    settings.savingsPrefix = m_settings[2]->text();
    settings.savingsLength = int(number(m_settings[3]).toInt64());
    settings.healthPersons = number(m_settings[4]);
    settings.dependants = int(number(m_settings[5]).toInt64());

    // A small window shows the staging row being worked on; nothing waits for it.
    QLabel progressWindow(this, Qt::Tool | Qt::FramelessWindowHint);
    progressWindow.setObjectName(QStringLiteral("轉換進度"));
    progressWindow.setMargin(12);
    // The pass runs inside this slot, so the event loop does not get to paint. repaint() draws the
    // row number immediately, where update() would wait until the pass is over. The window first
    // appears with the first reported row.
    const staff_import::Progress progress = [&progressWindow](int row) {
        progressWindow.setText(QStringLiteral("處理第 %1 筆").arg(row));
        if (!progressWindow.isVisible()) progressWindow.show();
        progressWindow.repaint();
    };
    try {
        if (which == u"讀入轉換檔") {
            m_rowCount->setText(QString::number(staff_import::readFile(*staging, m_file->text())));
        } else if (which == u"一次" || which == u"二次" || which == u"抵扣額") {
            using staff_import::Pass;
            const Pass pass = which == u"一次" ? Pass::First : which == u"二次" ? Pass::Second : Pass::Third;
            // Declining returns before the pass has touched a row.
            if (!prompt::okCancel(staff_import::passQuestion(pass))) return;
            if (pass == Pass::First) staff_import::firstPass(*staging, settings, progress);
            else if (pass == Pass::Second) staff_import::secondPass(*staging, settings, progress);
            else staff_import::thirdPass(*staging, progress);
            // The progress window goes away and the grid is refreshed before the message, so the
            // finished rows are visible behind it.
            progressWindow.hide();
            m_grid->refresh();
            prompt::message(staff_import::passDoneMessage(pass), prompt::kTitle, prompt::Icon::Warning);
            return;
        } else {
            // The bank names are filled in without the staging table or the numbered settings.
            staff_import::fillBankNames(m_salaryBank->text(), m_savingsBank->text());
        }
    } catch (const Error& e) {
        progressWindow.hide();
        // Rows handled before the error may already be changed, so the grid is refreshed here as
        // well.
        m_grid->refresh();
        fail(e);
        return;
    }
    m_grid->refresh();
}

} // namespace lorq::master
