/*
 * Edits the first row of the unit record a1 through boxes bound to its fields. The constructor
 * opens the table exclusively, build creates and binds the widgets and collects the mail ones in
 * lists, and showMailSettings then uses those lists to decide what is visible and enabled. Which
 * mail settings appear depends on the folders "mail" and "html" and on the field 新版email. The mail
 * password takes a path of its own: typed text is protected, stored and wiped from the box, and
 * only a placeholder tells that one is stored.
 */
#include "master/screens/xa1_screen.h"
#include "platform/core/error.h"
#include "platform/core/password.h"
#include "platform/core/root.h"
#include "platform/services/prompt.h"
#include "platform/ui/bound.h"
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lorq::master {

namespace {

// Limits the characters the clerk can type, counted before the password is protected.
constexpr int kMailPasswordLength = 40;

// The prefix keeps a label's object name apart from that of its box: the label 統一編號 is "標籤_統一編號",
// while the box bound to that field is plain "統一編號".
QLabel* caption(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("標籤_") + text);
    return l;
}

QLabel* heading(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(text);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    l->setFont(f);
    return l;
}

// Looks on the disk at every call, so a folder created while the screen is open counts the next
// time the new-mode check is toggled.
bool folderExists(const QString& name) {
    return QDir(root::file(name)).exists();
}

} // namespace

Xa1Screen::Xa1Screen(QWidget* parent) : ui::Screen(QStringLiteral("設定單位基本資料"), parent) {
    setObjectName(QStringLiteral("XA1"));
    // m_a1 is a plain pointer to the table handed to keep; nothing in this class deletes it. It
    // has to be set before build, which binds the boxes to it.
    m_a1 = &keep(dbf::Table::open(root::table(QStringLiteral("dbf/a1")), dbf::OpenMode::Exclusive));
    // The mail settings and the password are read from row 0, so an empty table cannot be shown.
    // The exception leaves the constructor, and the caller gets no screen.
    if (m_a1->rowCount() == 0) throw Error(QStringLiteral("單位基本資料 a1 沒有資料列"));
    build();
    // Runs after build, because it walks the widget lists that build fills.
    showMailSettings();
}

Xa1Screen::~Xa1Screen() = default;

void Xa1Screen::build() {
    // Every box and list shows red with white text while it has the focus. Each character
    // typed into the password box shows as "*", whatever mask the desktop style would choose.
    setStyleSheet(QStringLiteral("QLineEdit:focus, QComboBox:focus { background: red; color: white; }"
                                 "QLineEdit { lineedit-password-character: 42; }"));
    dbf::Table& a1 = *m_a1;

    // One string serves as both the a1 field and the object name, so renaming a field here renames
    // the widget too. The defaults suit Chinese text; filing numbers pass true, false for capitals
    // without the input method, and phone numbers, addresses and paths pass false, false.
    auto box = [&](const QString& field, bool upper = false, bool chinese = true) {
        auto* e = new ui::BoundEdit(this);
        e->setObjectName(field);
        e->bind(a1, field);
        e->setUpperCase(upper);
        e->setInputMethod(chinese);
        return e;
    };
    // The label goes in column 0 and the box starts in column 1, spanning the given number of
    // columns.
    auto row = [](QGridLayout* g, int r, QWidget* label, QWidget* w, int span = 1) {
        g->addWidget(label, r, 0);
        g->addWidget(w, r, 1, 1, span);
    };

    auto* outer = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    outer->addLayout(columns);

    // The unit's identity and filing numbers.
    auto* left = new QVBoxLayout;
    left->addWidget(heading(QStringLiteral("單 位 基 本 資 料"), this));
    auto* idGrid = new QGridLayout;
    int r = 0;
    row(idGrid, r++, caption(QStringLiteral("單位名稱"), this), box(QStringLiteral("校名")), 2);
    row(idGrid, r++, caption(QStringLiteral("統一編號"), this), box(QStringLiteral("統一編號"), true, false));
    row(idGrid, r++, caption(QStringLiteral("公保編號"), this), box(QStringLiteral("公保"), true, false));
    row(idGrid, r++, caption(QStringLiteral("福利互助"), this), box(QStringLiteral("福利互助"), true, false));
    row(idGrid, r++, caption(QStringLiteral("退撫基金"), this), box(QStringLiteral("退撫"), true, false));

    auto* level = new ui::BoundCombo(this);
    level->setObjectName(QStringLiteral("退撫別"));
    // The clerk sees the name of the government level, while a1 holds the letter A, B or C.
    level->setEntries({{QStringLiteral("中央政府"), QStringLiteral("A")},
                       {QStringLiteral("省政府"), QStringLiteral("B")},
                       {QStringLiteral("縣市政府"), QStringLiteral("C")}});
    level->bind(a1, QStringLiteral("退撫別"));
    row(idGrid, r++, caption(QStringLiteral("政府別"), this), level);

    // The tax offices: first column the office code, second its name.
    dbf::Table& offices = keep(dbf::Table::open(root::table(QStringLiteral("tax/分處"))));
    QList<ui::BoundCombo::Entry> officeEntries;
    for (int i : offices.visibleRows()) {
        // Columns are taken by position, so the field names of this table do not matter. A table
        // with a single column gives entries with an empty name, and a1 receives the code alone in
        // either case.
        const QString code = password::trimBlanks(dbf::asText(offices.value(i, 0)));
        const QString name = offices.fieldCount() > 1 ? password::trimBlanks(dbf::asText(offices.value(i, 1))) : QString();
        officeEntries.append({code + QStringLiteral(" ") + name, code});
    }
    auto* office = new ui::BoundCombo(this);
    office->setObjectName(QStringLiteral("總分處"));
    office->setEntries(officeEntries);
    office->bind(a1, QStringLiteral("總分處"));
    row(idGrid, r++, caption(QStringLiteral("稽徵機關代號名稱"), this), office, 2);

    // r is not advanced here, so that the ++r below puts the note directly under the address:
    // address in row 7, note in row 8, 扣繳義務人 in row 9.
    row(idGrid, r, caption(QStringLiteral("單位地址"), this), box(QStringLiteral("地址")), 2);
    auto* note = new QLabel(QStringLiteral("用於「保險證明」"), this);
    note->setObjectName(QStringLiteral("用於保險證明"));
    idGrid->addWidget(note, ++r, 1, 1, 2);
    ++r;
    row(idGrid, r++, caption(QStringLiteral("扣繳義務人"), this), box(QStringLiteral("負責人")));
    left->addLayout(idGrid);

    // Signature captions of the reports.
    left->addWidget(heading(QStringLiteral("報表用印設定"), this));
    auto* sigGrid = new QGridLayout;
    // Three signatures to a grid row, each taking a caption column and a box column. For i = 5 the
    // row is 4 / 3 = 1 and the columns are 2 and 3.
    for (int i = 1; i <= 9; ++i) {
        const QString f = QStringLiteral("印%1").arg(i);
        sigGrid->addWidget(caption(QString::number(i), this), (i - 1) / 3, ((i - 1) % 3) * 2);
        sigGrid->addWidget(box(f), (i - 1) / 3, ((i - 1) % 3) * 2 + 1);
    }
    left->addLayout(sigGrid);
    left->addStretch(1);
    columns->addLayout(left, 3);

    // Support contact, program paths and mail settings.
    auto* right = new QVBoxLayout;
    right->addWidget(heading(QStringLiteral("系統維護"), this));
    auto* supGrid = new QGridLayout;
    // The counter starts again for the new grid.
    r = 0;
    row(supGrid, r++, caption(QStringLiteral("維護"), this), box(QStringLiteral("姓名")));
    row(supGrid, r++, caption(QStringLiteral("連絡"), this), box(QStringLiteral("電"), false, false));
    row(supGrid, r++, caption(QStringLiteral("行動"), this), box(QStringLiteral("行動"), false, false));
    row(supGrid, r++, caption(QStringLiteral("傳真"), this), box(QStringLiteral("傳真"), false, false));
    row(supGrid, r++, caption(QStringLiteral("E-mail"), this), box(QStringLiteral("mail"), false, false));
    row(supGrid, r++, caption(QStringLiteral("Excel"), this), box(QStringLiteral("excel"), false, false));
    right->addLayout(supGrid);

    // The mail-merge settings of earlier releases.
    QLabel* oldHeading = heading(QStringLiteral("發信設定"), this);
    right->addWidget(oldHeading);
    auto* oldGrid = new QGridLayout;
    QLabel* wordLabel = caption(QStringLiteral("Word"), this);
    QLabel* outlookLabel = caption(QStringLiteral("Outlook"), this);
    auto* word = box(QStringLiteral("word"), false, false);
    auto* outlook = box(QStringLiteral("outlook"), false, false);
    row(oldGrid, 0, wordLabel, word);
    row(oldGrid, 1, outlookLabel, outlook);
    right->addLayout(oldGrid);
    m_paperless = new ui::BoundCheck(QStringLiteral("使用 E-mail 發信同仁，不另發書面通知書"), a1, QStringLiteral("mm"), this);
    m_paperless->setObjectName(QStringLiteral("mm"));
    right->addWidget(m_paperless);
    // The two lists overlap on purpose: m_oldMail is applied when the screen opens, m_wordOutlook
    // each time the new-mode check is toggled.
    m_wordOutlook = {wordLabel, word, outlookLabel, outlook};
    m_oldMail = {oldHeading, wordLabel, word, outlookLabel, outlook};

    // SMTP settings.
    QLabel* newHeading = heading(QStringLiteral("新發信設定"), this);
    right->addWidget(newHeading);
    m_editMail = new QCheckBox(QStringLiteral("修改E-mail設定"), this);
    m_editMail->setObjectName(QStringLiteral("修改E-mail設定"));
    right->addWidget(m_editMail);
    auto* smtpGrid = new QGridLayout;
    QLabel* accountLabel = caption(QStringLiteral("E-mail帳號"), this);
    QLabel* passwordLabel = caption(QStringLiteral("E-mail密碼"), this);
    QLabel* serverLabel = caption(QStringLiteral("伺服器位置"), this);
    QLabel* portLabel = caption(QStringLiteral("連接埠"), this);
    QLabel* senderLabel = caption(QStringLiteral("寄件者名稱"), this);
    auto* account = box(QStringLiteral("email帳號"), false, false);
    // A plain edit, not a bound one, so the stored value is never loaded into the box. Storing
    // happens in storeMailPassword when the box is left.
    m_mailPassword = new ui::Edit(this);
    m_mailPassword->setObjectName(QStringLiteral("email密碼"));
    m_mailPassword->setEchoMode(QLineEdit::Password);
    m_mailPassword->setMaxLength(kMailPasswordLength);
    m_mailPassword->setInputMethod(false);
    connect(m_mailPassword, &ui::Edit::left, this, &Xa1Screen::storeMailPassword);
    auto* server = box(QStringLiteral("伺服器位置"), false, false);
    // Five digits are enough for the highest TCP port, 65535.
    auto* port = new ui::BoundEdit(a1, QStringLiteral("連接埠"), ui::NumberMask::of(u"#####"), this);
    port->setObjectName(QStringLiteral("連接埠"));
    port->setInputMethod(false);
    auto* sender = box(QStringLiteral("寄件者名稱"));
    row(smtpGrid, 0, accountLabel, account);
    row(smtpGrid, 1, passwordLabel, m_mailPassword);
    row(smtpGrid, 2, serverLabel, server);
    row(smtpGrid, 3, portLabel, port);
    row(smtpGrid, 4, senderLabel, sender);
    right->addLayout(smtpGrid);
    m_newMode = new ui::BoundCheck(QStringLiteral("使用新版E-mail發信功能"), a1, QStringLiteral("新版email"), this);
    m_newMode->setObjectName(QStringLiteral("新版email"));
    right->addWidget(m_newMode);
    // Holds the input boxes only. The new-mode check and the edit check stay out of it, so both
    // can be used while the boxes are locked.
    m_smtpBoxes = {account, m_mailPassword, server, port, sender};
    m_newMail = {newHeading, m_editMail, accountLabel, account, passwordLabel, m_mailPassword, serverLabel, server,
                 portLabel, port, senderLabel, sender, m_newMode};
    right->addStretch(1);
    columns->addLayout(right, 2);

    connect(m_editMail, &QCheckBox::toggled, this, [this](bool on) {
        for (QWidget* w : std::as_const(m_smtpBoxes)) w->setEnabled(on);
    });
    // Word and Outlook return when the new mode is switched off, but only if the "mail" folder
    // exists; without it they stay hidden whatever the check says.
    connect(m_newMode, &QCheckBox::toggled, this, [this](bool on) {
        const bool show = !on && folderExists(QStringLiteral("mail"));
        for (QWidget* w : std::as_const(m_wordOutlook)) w->setVisible(show);
    });

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    returnButton()->setToolTip(QStringLiteral("按滑鼠左鍵返回主畫面"));
    bottom->addWidget(returnButton());
    outer->addLayout(bottom);

    // Needs both the password box and m_a1, so it comes once everything is built.
    showMailPasswordState();
}

// Sets the opening state. The old settings need the "mail" folder and 新版email at 0; the new ones
// need only the "html" folder. With both folders and the new mode off, both groups are shown.
void Xa1Screen::showMailSettings() {
    const bool mail = folderExists(QStringLiteral("mail"));
    const bool html = folderExists(QStringLiteral("html"));
    const bool newMode = m_a1->number(0, u"新版email") != 0;
    const bool old = mail && !newMode;
    for (QWidget* w : std::as_const(m_oldMail)) w->setVisible(old);
    m_paperless->setVisible(old);
    // The new settings come after the old, and the paperless switch belongs to both.
    for (QWidget* w : std::as_const(m_newMail)) w->setVisible(html);
    m_paperless->setVisible(html);
    m_editMail->setChecked(false);
    // Done directly, because setChecked(false) on a box that is already unchecked emits no toggled
    // signal, and the handler that disables these boxes would not run.
    for (QWidget* w : std::as_const(m_smtpBoxes)) w->setEnabled(false);
}

void Xa1Screen::storeMailPassword() {
    // Only what the clerk typed is stored: passing through the box changes nothing.
    if (!m_mailPassword->isModified()) return;
    // Typing something and deleting it again also counts as modified, so the text handed on here
    // can be empty.
    const QString typed = m_mailPassword->text();
    try {
        // protect runs before setText is entered, so if it throws, a1 keeps the password it had.
        m_a1->setText(0, u"email密碼", password::mail::protect(typed));
    } catch (const Error& e) {
        prompt::warning(e.message());
    }
    // Done after a failure as well, so typed text does not stay in the box; the clerk then has to
    // type it again.
    m_mailPassword->clear();
    // clear counts as an edit in Qt. Without this reset the next pass through the box would store
    // the empty text over the password.
    m_mailPassword->setModified(false);
    showMailPasswordState();
}

// Qt shows a placeholder only while the box is empty, which it is after each store. Only whether
// the field is blank is tested; the password is not decoded for this.
void Xa1Screen::showMailPasswordState() {
    const bool stored = !password::trimBlanks(m_a1->text(0, u"email密碼")).isEmpty();
    m_mailPassword->setPlaceholderText(stored ? QStringLiteral("（已設定）") : QString());
}

} // namespace lorq::master
