/*
 * Carries the run from the login box to the exit. The unit record, opened in the constructor,
 * fills the headline and checks the password; a correct entry enables the function buttons, each
 * of which opens one modal dialog. The flags `m_checking`, `m_loggedIn` and `m_ended` decide which
 * calls still have an effect, since focus changes, queued calls and prompts can overlap. The unit
 * record is closed before a function screen opens and before the exit copies are made. The exit
 * button, a window close and the last allowed wrong password all finish in `end()`.
 */
#include "shell/main_screen.h"
#include "platform/core/error.h"
#include "platform/core/rocdate.h"
#include "platform/core/root.h"
#include "platform/services/prompt.h"
#include "platform/ui/link.h"
#include "shell/after_login.h"
#include "shell/exit_backup.h"
#include "shell/function_screens.h"
#include "shell/login.h"
#include <QCloseEvent>
#include <QDialog>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <memory>

namespace lorq::shell {

namespace {
const QString kProgramTitle = QStringLiteral("晏衡");
constexpr int kPasswordLength = 10;

// A point size of 0 keeps the inherited size; with no bold either, the font is not touched at all.
QLabel* label(const QString& name, const QString& text, QWidget* parent, int pointSize = 0, bool bold = false) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    if (pointSize > 0 || bold) {
        QFont f = l->font();
        if (pointSize > 0) f.setPointSize(pointSize);
        f.setBold(bold);
        l->setFont(f);
    }
    return l;
}
} // namespace

MainScreen::MainScreen(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("主畫面"));
    setWindowTitle(kProgramTitle);
    // No close box and no maximise button: the run ends by the exit button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint);
    buildWidgets();

    // A failed open is kept as text instead of leaving the constructor: the screen still comes up,
    // with a default headline, and `leaveLoginBox` cannot accept an entry while the table is
    // closed.
    try {
        m_a1 = dbf::Table::open(root::table(QStringLiteral("dbf/a1")));
    } catch (const Error& e) {
        m_openError = e.message();
    }
    m_failures = 0;
    showUnitRecord();

    // The size is fixed only after the captions and the headline are set, because the size hint
    // depends on their text. The centring below needs that final size.
    setFixedSize(sizeHint());
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());

    if (!m_openError.isEmpty()) {
        const QString message = m_openError;
        // Told once the screen is up, so that the clerk sees which file is at fault.
        QMetaObject::invokeMethod(this, [message] { prompt::warning(message); }, Qt::QueuedConnection);
    }
}

MainScreen::~MainScreen() = default;

void MainScreen::buildWidgets() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 16, 24, 16);
    outer->setSpacing(10);

    auto* top = new QHBoxLayout;
    top->addWidget(label(QStringLiteral("標題"), kProgramTitle, this, 28, true));
    top->addSpacing(16);
    auto* names = new QVBoxLayout;
    m_unitName1 = label(QStringLiteral("校名1"), QString(), this, 18, true);
    m_unitName2 = label(QStringLiteral("校名2"), QString(), this, 12);
    names->addWidget(m_unitName1);
    names->addWidget(m_unitName2);
    top->addLayout(names, 1);
    top->addWidget(label(QStringLiteral("版本"), kReleaseLabel, this), 0, Qt::AlignTop | Qt::AlignRight);
    outer->addLayout(top);

    // The three groups of function buttons, side by side.
    auto* groups = new QHBoxLayout;
    groups->setSpacing(24);
    // A column is made when its group is first met, so the order of `functionScreens()` decides
    // the order from left to right; the hash serves only for lookup. Groups met as A, B, A give
    // two columns, and the third button goes under the first heading.
    QHash<QString, QVBoxLayout*> columns;
    int groupNumber = 0;
    for (const FunctionScreen& f : functionScreens()) {
        if (!columns.contains(f.group)) {
            ++groupNumber;
            auto* col = new QVBoxLayout;
            auto* heading = new QHBoxLayout;
            heading->addWidget(label(QStringLiteral("裝飾%1").arg(groupNumber), QStringLiteral("■■"), this));
            heading->addWidget(label(QStringLiteral("群組%1").arg(groupNumber), f.group, this, 13, true));
            heading->addStretch(1);
            col->addLayout(heading);
            columns.insert(f.group, col);
            groups->addLayout(col);
        }
        auto* b = new QPushButton(this);
        b->setObjectName(f.button);
        // Buttons stay disabled until `loginSucceeded`; their captions come later from
        // `showUnitRecord`.
        b->setEnabled(false);
        b->setMinimumSize(180, 34);
        b->setAutoDefault(false);
        // The handler keeps the button's name and looks the function up again at each click, so it
        // holds no reference to the loop's entry.
        const QString button = f.button;
        connect(b, &QPushButton::clicked, this, [this, button] {
            if (const FunctionScreen* fs = findFunctionScreen(button)) openFunction(*fs);
        });
        columns[f.group]->addWidget(b);
        m_buttons.insert(f.button, b);
    }
    for (auto* col : std::as_const(columns)) col->addStretch(1);
    outer->addLayout(groups);

    auto* bottom = new QHBoxLayout;
    m_loginFrame = new QFrame(this);
    m_loginFrame->setObjectName(QStringLiteral("登入框"));
    m_loginFrame->setFrameShape(QFrame::Box);
    auto* loginRow = new QHBoxLayout(m_loginFrame);
    loginRow->addWidget(label(QStringLiteral("輸入密碼"), QStringLiteral("輸入密碼"), m_loginFrame));
    m_password = new QLineEdit(m_loginFrame);
    m_password->setObjectName(QStringLiteral("Text1"));
    m_password->setMaxLength(kPasswordLength);
    m_password->setEchoMode(QLineEdit::Password);
    // Each typed character shows as "*", whatever mask the desktop style would choose.
    m_password->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    // Keeps an input method from composing text here, so typed keys reach the box directly as
    // characters.
    m_password->setAttribute(Qt::WA_InputMethodEnabled, false);
    m_password->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhLatinOnly);
    m_password->setFixedWidth(140);
    m_password->installEventFilter(this);
    // Filling the box moves on, as leaving it does.
    connect(m_password, &QLineEdit::textEdited, this, [this](const QString& t) {
        // `textEdited` fires for the user's edits only, so the `clear()` in `leaveLoginBox` does
        // not come back here. The tenth character starts the check without Enter.
        if (t.size() >= kPasswordLength) leaveLoginBox();
    });
    loginRow->addWidget(m_password);
    bottom->addWidget(m_loginFrame);
    bottom->addStretch(1);
    m_exit = new QPushButton(QStringLiteral("結束退出"), this);
    m_exit->setObjectName(QStringLiteral("CQ"));
    m_exit->setMinimumSize(120, 34);
    m_exit->setAutoDefault(false);
    connect(m_exit, &QPushButton::clicked, this, &MainScreen::exitProgram);
    bottom->addWidget(m_exit);
    outer->addLayout(bottom);

    m_support = label(QStringLiteral("Label8"), QString(), this);
    outer->addWidget(m_support);
    m_webLink = new ui::LinkLabel(this);
    m_webLink->setObjectName(QStringLiteral("網站"));
    outer->addWidget(m_webLink);

    m_password->setFocus();
}

// Needs `buildWidgets` to have run, since it uses the labels and expects a button for each
// function screen. With the table closed it works from a default headline. The web link shows only
// when the contact name allows it and there is an address.
void MainScreen::showUnitRecord() {
    UnitHeadline h;
    if (m_a1.isOpen()) h = readHeadline(m_a1);
    m_unitName1->setText(h.unitName);
    m_unitName2->setText(h.unitName);
    m_support->setText(supportLine(h));
    const QString url = h.webAddress;
    m_webLink->setLink(QStringLiteral("網站：") + url, url);
    m_webLink->setVisible(showsWebLink(h.contactName) && !url.isEmpty());
    for (const FunctionScreen& f : functionScreens()) m_buttons[f.button]->setText(f.caption);
}

bool MainScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_password) {
        if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                // Enter is consumed here, so the line edit does not handle it as well.
                leaveLoginBox();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Leaving the box by Tab or a click checks the entry; a message box or another
            // window taking the focus does not.
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // The check is queued so that the focus change is complete before a prompt opens or
            // the focus is put back into the box.
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason ||
                reason == Qt::ShortcutFocusReason || reason == Qt::OtherFocusReason)
                QMetaObject::invokeMethod(this, &MainScreen::leaveLoginBox, Qt::QueuedConnection);
        }
    }
    // The focus event itself still goes on to the line edit, which has its own work to do on
    // losing the focus.
    return QWidget::eventFilter(watched, event);
}

void MainScreen::leaveLoginBox() {
    // One entry can ask for a check more than once, for instance when a queued focus call arrives
    // while the prompt of the first check is open. Without these flags that second call would
    // count the already emptied box as another failure.
    if (m_checking || m_loggedIn || m_ended) return;
    m_checking = true;
    // The box is emptied before the check, so each attempt starts afresh. An empty entry is
    // checked like any other.
    QString entry = m_password->text();
    m_password->clear();
    bool ok = false;
    try {
        // A closed table or an `Error` while reading leaves `ok` false, and so counts as a failed
        // attempt.
        ok = m_a1.isOpen() && passwordMatches(m_a1, entry);
    } catch (const Error& e) {
        prompt::warning(e.message());
    }
    if (ok) {
        loginSucceeded(entry);
    } else {
        ++m_failures;
        // With a limit of 3, the first two failures return to the box, and the third closes the
        // table and ends the run without the copies that `exitProgram` makes.
        if (m_failures < kMaxFailures) {
            prompt::ask({kLoginTitle, kWrongPassword, prompt::Buttons::Ok, prompt::Icon::Warning, prompt::Answer::Ok});
            m_password->setFocus();
        } else {
            prompt::ask({kLoginTitle, kThirdWrongPassword, prompt::Buttons::Ok, prompt::Icon::Critical, prompt::Answer::Ok});
            closeTables();
            end();
        }
    }
    // Blanked only now, because `loginSucceeded` still hands the entry to `carryOverPassword`.
    entry.fill(QChar(0));
    m_checking = false;
}

void MainScreen::loginSucceeded(const QString& entry) {
    // Set before the frame is hidden: hiding can take the focus from the box, and the check this
    // queues must find the login already done.
    m_loggedIn = true;
    for (QPushButton* b : std::as_const(m_buttons)) b->setEnabled(true);
    m_loginFrame->hide();
    // The login stands even if one of these steps throws; the steps after it are skipped and the
    // clerk is warned.
    try {
        afterLogin();
        // The table may still be closed from a failed open at start; carrying the password over
        // needs it open.
        if (!m_a1.isOpen()) m_a1 = dbf::Table::open(root::table(QStringLiteral("dbf/a1")));
        carryOverPassword(m_a1, entry);
        protectUnitRecordCopy();
    } catch (const Error& e) {
        prompt::warning(e.message());
    }
}

void MainScreen::closeTables() { m_a1.close(); }

void MainScreen::openFunction(const FunctionScreen& f) {
    if (!m_loggedIn || m_ended) return;
    // Releases this screen's hold on the unit record before the function's dialog starts. It is
    // not reopened afterwards, as nothing here reads it once the login is complete.
    closeTables();
    // An entry without a `make` function has no dialog to build, so the clerk gets a message
    // instead.
    if (!f.make) {
        prompt::message(notAvailableMessage(f));
        return;
    }
    // The pointer destroys the dialog as soon as it closes, rather than at the end of the run with
    // its parent. Deleting a child also removes it from the parent, so it is not deleted twice.
    std::unique_ptr<QDialog> screen;
    try {
        screen.reset(f.make(this));
    } catch (const Error& e) {
        prompt::warning(e.message());
        return;
    }
    screen->setWindowModality(Qt::ApplicationModal);
    screen->exec();
}

void MainScreen::exitProgram() {
    if (m_ended) return;
    closeTables();
    // Failures are gathered, so that a failed record copy does not prevent the weekday backup, and
    // neither keeps the program from ending.
    QStringList failures;
    try {
        copyUnitRecordOnce();
    } catch (const Error& e) {
        failures << e.message();
    }
    // The weekday backup is written only in a run where someone logged in.
    if (m_loggedIn) {
        try {
            writeWeekdayBackup(roc::Clock::today());
        } catch (const Error& e) {
            failures << e.message();
        }
    }
    if (!failures.isEmpty()) prompt::warning(failures.join(u'\n'));
    end();
}

void MainScreen::end() {
    // Must be set before `close()`: `closeEvent` accepts only an ended run and would otherwise
    // lead back into `exitProgram`.
    m_ended = true;
    close();
    emit ended();
}

void MainScreen::closeEvent(QCloseEvent* event) {
    if (m_ended) {
        event->accept();
        return;
    }
    // A close of the window by other means ends the run as the exit button does.
    event->ignore();
    exitProgram();
}

} // namespace lorq::shell
