/*
 * Drives a staged form over three tables: picking a month loads the item and deduction lists,
 * picking a kind of transfer fills the institutions, and picking an institution loads its profile
 * into the boxes. Going back a stage clears the stages below it. The runs take a snapshot of the
 * widgets with choice(), gather detail rows from freshly loaded sources, total them, leave them in
 * scratch tables under sql/ and then show, print or write them. The scratch tables outlive a run,
 * and computeTotals() and makeFile() fall back on them when no item or deduction is listed. Edits
 * to the profile go straight to the tables, without a save step.
 */
#include "bank/screens/xb5_screen.h"
#include "bank/paths.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/core/rocdate.h"
#include "platform/core/root.h"
#include "platform/report/layout.h"
#include "platform/report/output.h"
#include "platform/services/launcher.h"
#include "platform/services/prompt.h"
#include "platform/ui/bound.h"
#include "platform/ui/edit.h"
#include "platform/ui/pickers.h"
#include "platform/ui/widgets.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lorq::bank {

namespace {

const QString kCaption = QStringLiteral("金融單位轉存作業");
// Decodes the bytes as UTF-8, so the literals passed in must be compiled as UTF-8 or the table,
// field and caption names will not match.
QString U(const char* s) { return QString::fromUtf8(s); }

// The path box: read-only, a click opens the folder picker.
class PathBox : public QLineEdit {
public:
    // May stay empty; the press handler tests it before calling.
    std::function<void()> clicked;
    using QLineEdit::QLineEdit;

protected:
    // The base class handles the press first, so the box still behaves as a line edit before the
    // callback opens a dialog.
    void mousePressEvent(QMouseEvent* e) override {
        QLineEdit::mousePressEvent(e);
        if (e->button() == Qt::LeftButton && isEnabled() && clicked) clicked();
    }
};

// The key travels under Qt::UserRole, apart from the visible caption; choice() and the duplicate
// test in addOffered() read it back from there. The item is created without a list and belongs to
// the one it is added to.
QListWidgetItem* entry(const QString& caption, const QString& key) {
    auto* i = new QListWidgetItem(caption);
    i->setData(Qt::UserRole, key);
    return i;
}

// Writes a number with thousands separators. The sign is taken off first and put back at the end,
// so that -123456 becomes -123,456 and no comma lands right after the minus.
QString grouped(qint64 v) {
    QString digits = QString::number(v < 0 ? -v : v);
    // Works from the right so that earlier insertions do not shift later positions: 1234567 has 7
    // digits, gets a comma at 4 (1234,567), then at 1 (1,234,567). The test i > 0 keeps a comma
    // from the front of 123456.
    for (int i = int(digits.size()) - 3; i > 0; i -= 3) digits.insert(i, u',');
    return (v < 0 ? QStringLiteral("-") : QString()) + digits;
}

// The limit counts characters; where the table field counts bytes, the caller adds setMaxBytes().
ui::Edit* box(const QString& name, int maxChars, QWidget* parent) {
    auto* e = new ui::Edit(parent);
    e->setObjectName(name);
    e->setMaxLength(maxChars);
    return e;
}

// A read-only box for values the program computes.
QLineEdit* shownBox(const QString& name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    return e;
}

} // namespace

// The order is part of the contract: addOffered() finds the item code by position in this list,
// and m_offered holds the buttons in the same order. The captions must also equal those from
// offeredItems(), which chooseMonth() compares by text.
const QStringList Xb5Screen::kOffered = {U("每月固定薪資"), U("依小時加班費"), U("考績獎金"),     U("晉級差額"),
                                         U("年終工作獎金"), U("年終慰問金"),   U("子女教育補助"), U("未休假加班費")};

Xb5Screen::Xb5Screen(QWidget* parent) : ui::Screen(kCaption, parent) {
    setObjectName(QStringLiteral("XB5"));
    // From this screen on, rows marked deleted are hidden from every table access of the run.
    dbf::setHideDeleted(true);
    // The tables must be open before build(), which binds edit boxes to m_a1 and reads the folder
    // from its row 0.
    m_a1 = &keep(dbf::Table::open(root::table(U("dbf/a1"))));
    m_e1 = &keep(dbf::Table::open(root::table(U("bank/e1"))));
    m_e2 = &keep(dbf::Table::open(root::table(U("bank/e2"))));
    // File names never carry a drive of their own: the output folder stands in front of them.
    for (dbf::Table* t : {m_e1, m_e2})
        for (int r : t->visibleRows()) {
            const QString name = t->text(r, U("檔名"));
            QString cleaned = name;
            cleaned.remove(QStringLiteral("a:"), Qt::CaseInsensitive);
            // Written back just when something was removed, so rows without a drive are left
            // untouched. A name such as A:PAY.TXT is stored as PAY.TXT.
            if (cleaned != name) t->setText(r, U("檔名"), cleaned);
        }
    build();
    // Comes after build() because it locks the widgets made there; the form starts with no month
    // selected and waits for one.
    chooseYear();
}

Xb5Screen::~Xb5Screen() = default;

// Runs one user action and turns an Error into a warning, since an exception must not travel
// through Qt's signal delivery. Nothing is rolled back: table writes and box changes made before
// the throw remain. Slots that can fail should be connected through here.
void Xb5Screen::guarded(const std::function<void()>& step) {
    try {
        step();
    } catch (const Error& e) {
        prompt::warning(e.message());
    }
}

// Creates and places the widgets first and connects most signals at the end. Several lists filled
// on the way (m_modes, m_kindButtons, m_offered) are later addressed by index, so the order of
// creation matters.
void Xb5Screen::build() {
    auto* layout = new QHBoxLayout(this);

    // Left: month, items, deductions.
    auto* left = new QVBoxLayout;
    auto* monthRow = new QHBoxLayout;
    monthRow->addWidget(new QLabel(U("薪資轉存月份："), this));
    // ROC years run 1911 behind Gregorian ones: in 2024 the box offers 112, 113 and 114. The range
    // is fixed when the screen is built.
    const int thisYear = roc::rocYear(roc::Clock::today().year());
    m_year = ui::combo(U("年"), {QString::number(thisYear - 1), QString::number(thisYear), QString::number(thisYear + 1)}, this);
    QStringList months;
    // Months are two-digit text, 01 to 12, and this text goes unchanged into Choice::month.
    for (int m = 1; m <= 12; ++m) months << QStringLiteral("%1").arg(m, 2, 10, QChar(u'0'));
    m_month = ui::combo(U("月"), months, this);
    monthRow->addWidget(m_year);
    monthRow->addWidget(m_month);
    monthRow->addStretch();
    left->addLayout(monthRow);

    auto* offered = new QGridLayout;
    for (int i = 0; i < kOffered.size(); ++i) {
        QPushButton* b = ui::button(kOffered[i], this);
        b->setFlat(true);
        m_offered << b;
        // Four buttons to a row: the sixth, i = 5, lands in row 1, column 1.
        offered->addWidget(b, i / 4, i % 4);
        // The caption is copied into the lambda, so the slot does not depend on the loop variable.
        connect(b, &QPushButton::clicked, this, [this, c = kOffered[i]] { guarded([this, c] { addOffered(c); }); });
    }
    left->addLayout(offered);

    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel(U("非固定項目\n應發項目"), this), 0, 0);
    m_payable = new QListWidget(this);
    m_payable->setObjectName(U("應發項目"));
    lists->addWidget(m_payable, 1, 0);
    lists->addWidget(new QLabel(U("轉 存 選 入 項 目"), this), 0, 1);
    m_chosen = new QListWidget(this);
    m_chosen->setObjectName(U("轉 存 選 入 項 目"));
    lists->addWidget(m_chosen, 1, 1);
    m_resetChosen = ui::button(U("重新設定"), this);
    // Two reset buttons share one caption; the suffix in the object name tells them apart.
    m_resetChosen->setObjectName(U("重新設定_選入"));
    lists->addWidget(m_resetChosen, 2, 1);
    lists->addWidget(new QLabel(U("非固定代扣項"), this), 0, 2);
    m_deductions = new QListWidget(this);
    m_deductions->setObjectName(U("非固定代扣項"));
    lists->addWidget(m_deductions, 1, 2);
    auto* dedButtons = new QHBoxLayout;
    m_call = ui::button(U("呼叫"), this);
    m_clear = ui::button(U("清除"), this);
    dedButtons->addWidget(m_call);
    dedButtons->addWidget(m_clear);
    lists->addLayout(dedButtons, 2, 2);
    left->addLayout(lists);

    // Filter.
    auto* filterBox = new QGroupBox(U("指定"), this);
    auto* fl = new QGridLayout(filterBox);
    auto* modes = new QHBoxLayout;
    // The order gives the indices used elsewhere: m_modes[0] is unit, [1] person, [2] class.
    // chooseMode(), clickSource() and choice() rely on it.
    for (const char* m : {"單位", "個人", "類別"}) {
        auto* r = new QRadioButton(U(m), filterBox);
        r->setObjectName(U(m));
        m_modes << r;
        modes->addWidget(r);
        connect(r, &QRadioButton::clicked, this, [this] { guarded([this] { chooseMode(); }); });
    }
    // setChecked() does not emit clicked, so the source list is still empty here; the chooseMode()
    // call at the end fills it.
    m_modes[0]->setChecked(true);
    fl->addLayout(modes, 0, 0, 1, 3);
    m_source = new QListWidget(filterBox);
    m_source->setObjectName(U("來源"));
    m_persons = new QListWidget(filterBox);
    m_persons->setObjectName(U("人員"));
    m_filter = new QListWidget(filterBox);
    m_filter->setObjectName(U("選入內容"));
    fl->addWidget(m_source, 1, 0);
    fl->addWidget(m_persons, 1, 1);
    fl->addWidget(new QLabel(U("選入內容"), filterBox), 0, 2, Qt::AlignRight);
    fl->addWidget(m_filter, 1, 2);
    m_resetFilter = ui::button(U("重新設定"), filterBox);
    m_resetFilter->setObjectName(U("重新設定_內容"));
    fl->addWidget(m_resetFilter, 2, 2);
    left->addWidget(filterBox);
    layout->addLayout(left, 3);

    // Right: kind, institution and profile, run values, totals, buttons.
    auto* right = new QGridLayout;
    int row = 0;
    auto* kindRow = new QHBoxLayout;
    kindRow->addWidget(new QLabel(U("轉帳選項："), this));
    m_kinds = new QButtonGroup(this);
    // An exclusive group would refuse to leave all its buttons unchecked, which resetBelowMonth()
    // and a refused choice in chooseKind() need. The price is that chooseKind() must uncheck the
    // other buttons itself.
    m_kinds->setExclusive(false);
    // Numbering starts at 1 because m_kind 0 stands for no kind chosen; button k sits at
    // m_kindButtons[k - 1].
    int k = 1;
    for (const char* c : {"薪資轉帳", "優惠", "備用"}) {
        auto* r = new QRadioButton(U(c), this);
        r->setObjectName(U(c));
        m_kindButtons << r;
        m_kinds->addButton(r, k);
        kindRow->addWidget(r);
        // k is captured by value, so the button keeps its own number although k goes on counting.
        connect(r, &QRadioButton::clicked, this, [this, k] { guarded([this, k] { chooseKind(k); }); });
        ++k;
    }
    right->addLayout(kindRow, row++, 0, 1, 2);
    // Puts a caption and its widget on the next grid row and moves on. The optional pointer hands
    // the label back when its text has to change later, as with the account label.
    auto add = [&](const QString& caption, QWidget* w, QLabel** label = nullptr) {
        auto* l = new QLabel(caption, this);
        if (label) *label = l;
        right->addWidget(l, row, 0);
        right->addWidget(w, row++, 1);
    };
    m_institution = new QComboBox(this);
    m_institution->setObjectName(U("金融單位名稱"));
    add(U("金融單位名稱："), m_institution);
    m_bankName = box(U("主辦行庫"), 12, this);
    add(U("主辦行庫："), m_bankName);
    // The codes and the account are kept in fields of as many bytes as the box takes.
    m_code = box(U("代號"), 10, this);
    m_code->setMaxBytes(10);
    add(U("代號："), m_code);
    m_account = box(U("單位帳號"), 20, this);
    m_account->setMaxBytes(20);
    add(U("單位帳號："), m_account, &m_accountLabel);
    m_unitCode = box(U("單位代號"), 20, this);
    m_unitCode->setMaxBytes(20);
    add(U("單位代號："), m_unitCode);
    // The transfer date as the clerk writes dates: ROC year, month and day.
    m_date = box(U("轉帳日期"), 9, this);
    // The date itself is the value the runs use; the box shows it, and leaveDate() keeps the two
    // in step.
    m_transferDate = roc::Clock::today();
    m_date->setText(roc::longText(m_transferDate));
    add(U("轉帳日期："), m_date);
    m_memo = box(U("轉帳摘要"), 20, this);
    add(U("轉帳摘要："), m_memo);
    m_remark = box(U("備註"), 60, this);
    add(U("備註"), m_remark);
    // This box, the business number and the stamp text are given their table and field directly,
    // so they have no leave handler among the connections below.
    m_phone = new ui::BoundEdit(*m_a1, U("電話"), this);
    m_phone->setObjectName(U("連絡電話"));
    add(U("連絡電話："), m_phone);
    m_businessNo = new ui::BoundEdit(*m_a1, U("統一編號"), this);
    m_businessNo->setObjectName(U("統一編號"));
    add(U("統一編號："), m_businessNo);
    right->addWidget(new QLabel(U("下欄為轉帳報表「單位用印」，可自行設定"), this), row++, 0, 1, 2);
    m_stamp = new ui::BoundEdit(*m_a1, U("印印"), this);
    m_stamp->setObjectName(U("印印"));
    right->addWidget(m_stamp, row++, 0, 1, 2);
    auto* path = new PathBox(this);
    path->setObjectName(U("路徑"));
    path->setReadOnly(true);
    path->clicked = [this] { guarded([this] { pickFolder(); }); };
    m_path = path;
    m_path->setText(text::rtrim(m_a1->text(0, U("行庫"))));
    add(U("路徑："), m_path);
    m_fileName = shownBox(U("檔案名稱"), this);
    add(U("檔案名稱："), m_fileName);
    m_total = shownBox(U("總金額"), this);
    add(U("總金額："), m_total);
    m_count = shownBox(U("總筆數"), this);
    add(U("總筆數："), m_count);
    m_check = shownBox(U("驗證號碼"), this);
    add(U("驗證號碼："), m_check);
    auto* checks = new QHBoxLayout;
    m_reportPreview = new QCheckBox(U("報表預覽"), this);
    m_reportPreview->setObjectName(U("報表預覽"));
    m_preview = new QCheckBox(U("預覽"), this);
    m_preview->setObjectName(U("預覽"));
    m_fullIds = new QCheckBox(U("身分證"), this);
    m_fullIds->setObjectName(U("身分證"));
    checks->addWidget(m_reportPreview);
    checks->addWidget(m_preview);
    checks->addWidget(m_fullIds);
    right->addLayout(checks, row++, 0, 1, 2);

    auto* buttons = new QGridLayout;
    QPushButton* itemList = ui::button(U("轉存明細"), this);
    QPushButton* bankList = ui::button(U("轉存報表"), this);
    QPushButton* totals = ui::button(U("計算轉帳總額"), this);
    QPushButton* file = ui::button(U("產生媒體檔案"), this);
    QPushButton* sheet = ui::button(U("列印轉帳總額"), this);
    QPushButton* slip = ui::button(U("列印團體存單"), this);
    // Two groups with different conditions: these two lists need just a month, while the four
    // actions below also need a kind of transfer.
    m_monthButtons = {itemList, bankList};
    m_kindActions = {totals, file, sheet, slip};
    buttons->addWidget(itemList, 0, 0);
    buttons->addWidget(bankList, 0, 1);
    buttons->addWidget(totals, 1, 0);
    buttons->addWidget(file, 1, 1);
    buttons->addWidget(sheet, 2, 0);
    buttons->addWidget(slip, 2, 1);
    buttons->addWidget(returnButton(), 3, 1);
    right->addLayout(buttons, row++, 0, 1, 2);
    layout->addLayout(right, 2);
    // Enabled and disabled together with the four kind actions by setActionsEnabled().
    m_profileWidgets = {m_institution, m_bankName, m_code, m_account, m_unitCode, m_path};

    // activated fires on a user's pick, not on setCurrentIndex(). So chooseYear() can blank the
    // month without triggering chooseMonth(), and chooseKind() has to call pickInstitution()
    // itself after preselecting a row.
    connect(m_year, &QComboBox::activated, this, [this] { guarded([this] { chooseYear(); }); });
    connect(m_month, &QComboBox::activated, this, [this] { guarded([this] { chooseMonth(); }); });
    connect(m_payable, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* i) { guarded([this, i] { addPayable(i->text()); }); });
    // takeItem() gives up the list's ownership, so the item has to be deleted here.
    connect(m_chosen, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) { delete m_chosen->takeItem(m_chosen->row(i)); });
    connect(m_resetChosen, &QPushButton::clicked, m_chosen, &QListWidget::clear);
    connect(m_deductions, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* i) { delete m_deductions->takeItem(m_deductions->row(i)); });
    connect(m_call, &QPushButton::clicked, this, [this] { guarded([this] { fillDeductions(); }); });
    connect(m_clear, &QPushButton::clicked, m_deductions, &QListWidget::clear);
    connect(m_source, &QListWidget::itemClicked, this, [this] { guarded([this] { clickSource(); }); });
    connect(m_persons, &QListWidget::itemClicked, this, [this] { guarded([this] { clickPerson(); }); });
    connect(m_resetFilter, &QPushButton::clicked, m_filter, &QListWidget::clear);
    connect(m_institution, &QComboBox::activated, this, [this] { guarded([this] { pickInstitution(); }); });
    // Pairs a profile field with its box. The field names must be the ones pickInstitution() loads
    // the same boxes from, or an edit would be saved to another field than it came from.
    const QList<std::pair<const char*, ui::Edit*>> profileBoxes{
        {"行名", m_bankName}, {"代號", m_code}, {"帳號", m_account}, {"單代", m_unitCode}};
    for (auto [field, e] : profileBoxes)
        connect(e, &ui::Edit::left, this, [this, f = U(field), e] { guarded([this, f, e] { leaveProfileBox(f, e); }); });
    connect(m_memo, &ui::Edit::left, this, [this] { guarded([this] { leaveMemo(); }); });
    connect(m_date, &ui::Edit::left, this, [this] { guarded([this] { leaveDate(); }); });
    connect(itemList, &QPushButton::clicked, this, [this] { guarded([this] { printItemList(); }); });
    connect(bankList, &QPushButton::clicked, this, [this] { guarded([this] { printBankList(); }); });
    connect(totals, &QPushButton::clicked, this, [this] { guarded([this] { computeTotals(); }); });
    connect(file, &QPushButton::clicked, this, [this] { guarded([this] { makeFile(); }); });
    connect(sheet, &QPushButton::clicked, this, [this] { guarded([this] { printTotalsSheet(); }); });
    connect(slip, &QPushButton::clicked, this, [this] { guarded([this] { printSlip(); }); });
    // Fills the source list for the mode checked above; the list depends on the mode, not on the
    // month.
    chooseMode();
}

// ---- States --------------------------------------------------------------------------------

void Xb5Screen::setActionsEnabled(bool on) {
    for (QWidget* w : m_profileWidgets) w->setEnabled(on);
    for (QPushButton* b : m_kindActions) b->setEnabled(on);
}

// A total or check value holds for one kind and institution, so it is wiped whenever either
// changes.
void Xb5Screen::clearTotals() {
    showTotals({});
    m_check->clear();
}

void Xb5Screen::showTotals(const media::Totals& t) {
    m_total->setText(grouped(t.sum));
    m_count->setText(grouped(t.count));
}

// Empties what depends on the kind of transfer. The date, the remark and the folder are left
// alone, since they do not come from a profile.
void Xb5Screen::resetBelowKind() {
    m_institution->clear();
    for (ui::Edit* e : {m_bankName, m_code, m_account, m_unitCode, m_memo}) e->clear();
    m_fileName->clear();
    m_accountLabel->setText(U("單位帳號："));
    clearTotals();
}

// Takes the form back to a month without a kind. m_source keeps its entries because chooseMode()
// fills them independently of the month.
void Xb5Screen::resetBelowMonth() {
    for (QListWidget* l : {m_payable, m_chosen, m_deductions, m_filter, m_persons}) l->clear();
    m_kind = 0;
    for (QRadioButton* r : m_kindButtons) r->setChecked(false);
    resetBelowKind();
    setActionsEnabled(false);
}

// A new year invalidates the month, so the month is blanked and everything that needs one is
// cleared and locked until chooseMonth() runs.
void Xb5Screen::chooseYear() {
    m_month->setCurrentIndex(-1);
    resetBelowMonth();
    for (QWidget* w : std::initializer_list<QWidget*>{m_payable, m_chosen, m_deductions, m_filter, m_persons, m_source,
                                                      m_resetChosen, m_resetFilter, m_call, m_clear})
        w->setEnabled(false);
    for (QRadioButton* r : m_kindButtons) r->setEnabled(false);
    for (QRadioButton* r : m_modes) r->setEnabled(false);
    // Hidden rather than disabled: which of these buttons appear depends on the month's data.
    for (QPushButton* b : m_offered) b->setVisible(false);
    for (QPushButton* b : m_monthButtons) b->setEnabled(false);
}

// Unlocks the form for a complete year and month and loads their lists. The kind of transfer has
// to be picked again, because resetBelowMonth() sets it back to none.
void Xb5Screen::chooseMonth() {
    if (ui::chosen(m_year).isEmpty() || ui::chosen(m_month).isEmpty()) return;
    resetBelowMonth();
    for (QWidget* w : std::initializer_list<QWidget*>{m_payable, m_chosen, m_deductions, m_filter, m_persons, m_source,
                                                      m_resetChosen, m_resetFilter, m_call, m_clear})
        w->setEnabled(true);
    for (QRadioButton* r : m_kindButtons) r->setEnabled(true);
    for (QRadioButton* r : m_modes) r->setEnabled(true);
    for (QPushButton* b : m_monthButtons) b->setEnabled(true);
    // One load serves the offered, payable and deduction lists, so they come from the same reading
    // of the tables.
    const Sources s = Sources::load();
    const QList<ChosenItem> offered = offeredItems(s, ui::chosen(m_year), ui::chosen(m_month));
    for (int i = 0; i < kOffered.size(); ++i) {
        bool shown = false;
        // An offered button appears if its caption is among the month's items; the remaining ones
        // are hidden again, so nothing is left over from the month before.
        for (const ChosenItem& o : offered) shown = shown || o.caption == kOffered[i];
        m_offered[i]->setVisible(shown);
    }
    m_payable->addItems(payableNames(s, choice().monthKey()));
    m_deductions->addItems(deductionNames(s, choice().monthKey()));
}

// Restores the deductions after single entries were clicked away. The list is emptied first, so a
// repeated call does not double it.
void Xb5Screen::fillDeductions() {
    if (ui::chosen(m_month).isEmpty()) return;
    m_deductions->clear();
    m_deductions->addItems(deductionNames(Sources::load(), choice().monthKey()));
}

void Xb5Screen::addOffered(const QString& caption) {
    // Parallel to kOffered: the third caption, index 2, has code C61. Inserting or moving a
    // caption means doing the same here. The caption must come from kOffered, as the buttons'
    // captions do, since indexOf() is used unchecked.
    static const QStringList codes{U("B4"), U("C3"), U("C61"), U("C62"), U("C4"), U("C8"), U("C7"), U("C5")};
    const QString code = codes[kOffered.indexOf(caption)];
    // Already chosen items are recognised by code, and a second click changes nothing.
    for (int i = 0; i < m_chosen->count(); ++i)
        if (m_chosen->item(i)->data(Qt::UserRole).toString() == code) return;
    m_chosen->addItem(entry(caption, code));
}

// Payable items share the one key B3, so a duplicate can be recognised just by name, not by key as
// in addOffered().
void Xb5Screen::addPayable(const QString& name) {
    for (int i = 0; i < m_chosen->count(); ++i)
        if (m_chosen->item(i)->text() == name) return;
    m_chosen->addItem(entry(name, U("B3")));
}

// The filter is cleared along with the lists because its keys change meaning with the mode: a
// class is keyed by inx, a unit by its name, a person by no. Mixed entries could not be told apart
// in Choice::filter.
void Xb5Screen::chooseMode() {
    m_filter->clear();
    m_persons->clear();
    m_source->clear();
    if (m_modes[2]->isChecked()) {
        dbf::RowSet a9 = dbf::RowSet::load(root::table(U("dbf/a9"))).ordered({{U("inx")}});
        for (int i = 0; i < a9.size(); ++i) m_source->addItem(entry(a9.trimmed(i, U("支薪")), a9.trimmed(i, U("inx"))));
    } else {
        // Unit and person mode both start from the units; the person is picked in a second step.
        dbf::RowSet a7 = dbf::RowSet::load(root::table(U("dbf/a7"))).ordered({{U("inx")}});
        for (int i = 0; i < a7.size(); ++i) m_source->addItem(entry(a7.trimmed(i, U("單位")), a7.trimmed(i, U("單位"))));
    }
}

// In person mode a click on a unit lists its people and adds nothing to the filter; clickPerson()
// does that. In the other modes the clicked entry goes straight into the filter.
void Xb5Screen::clickSource() {
    QListWidgetItem* i = m_source->currentItem();
    if (!i) return;
    if (m_modes[1]->isChecked()) {
        m_persons->clear();
        // Keeps the people whose trimmed unit equals the clicked key, sorted by name. Their key is
        // no, so two people with the same name stay distinct.
        const dbf::RowSet b1 = dbf::RowSet::load(root::table(U("dbf/b1")))
                                   .filtered([&](const dbf::RowSet::Ref& r) {
                                       return r.trimmed(U("單位")) == i->data(Qt::UserRole).toString();
                                   })
                                   .ordered({{U("姓名")}});
        for (int r = 0; r < b1.size(); ++r) m_persons->addItem(entry(b1.trimmed(r, U("姓名")), b1.trimmed(r, U("no"))));
        return;
    }
    m_filter->addItem(entry(i->text(), i->data(Qt::UserRole).toString()));
}

void Xb5Screen::clickPerson() {
    if (QListWidgetItem* i = m_persons->currentItem()) m_filter->addItem(entry(i->text(), i->data(Qt::UserRole).toString()));
}

// Starts from a clean state even when the same kind is clicked again, then fills the institutions
// and loads the marked one.
void Xb5Screen::chooseKind(int k) {
    for (QRadioButton* r : m_kindButtons) r->setChecked(false);
    resetBelowKind();
    // Kind 1 needs at least one chosen item, and deductions alone do not suffice; kind 3 accepts
    // either; kind 2 needs neither. With no items and two deductions, kind 1 is refused and kind 3
    // accepted.
    const bool refused = (k == 1 && m_chosen->count() == 0) || (k == 3 && m_chosen->count() == 0 && m_deductions->count() == 0);
    if (refused) {
        m_kind = 0;
        setActionsEnabled(false);
        m_chosen->setFocus();
        return;
    }
    // Has to be set before profiles() is called, which picks the table by it.
    m_kind = k;
    m_kindButtons[k - 1]->setChecked(true);
    setActionsEnabled(true);
    dbf::Table& t = profiles();
    int marked = -1;
    for (int r : t.visibleRows()) {
        // The table row is stored as item data because hidden rows are skipped: with rows 0 and 2
        // visible, the second entry has index 1 but row 2.
        m_institution->addItem(t.trimmed(r, U("行庫")), r);
        // The first marked row wins if several carry the mark.
        if (marked < 0 && t.trimmed(r, U("m")) == U("*")) marked = m_institution->count() - 1;
    }
    // Needed even when marked is -1: Qt selects the first entry added to an empty combo box, and
    // this takes that selection back.
    m_institution->setCurrentIndex(marked);
    if (marked >= 0) pickInstitution();
}

// Kind 2 has its own profile table; the others, and no kind at all, use m_e1. A row number is
// meaningful just for the table it was read from.
dbf::Table& Xb5Screen::profiles() { return m_kind == 2 ? *m_e2 : *m_e1; }

// The table row behind the selected institution, or -1 when none is selected; not the index in the
// combo box.
int Xb5Screen::profileRow() const { return m_institution->currentIndex() < 0 ? -1 : m_institution->currentData().toInt(); }

// The institution's name doubles as the key that the row builders and media::write() receive;
// empty when none is selected.
QString Xb5Screen::bankKey() const { return m_institution->currentIndex() < 0 ? QString() : m_institution->currentText().trimmed(); }

// Casts the button number, so the values of Kind must agree with the numbering in build(). The
// runs test m_kind for 0 before they call this.
Kind Xb5Screen::kind() const { return Kind(m_kind); }

// Makes the selected row the marked one, which chooseKind() preselects next time, and copies its
// profile into the boxes.
void Xb5Screen::pickInstitution() {
    const int row = profileRow();
    if (row < 0 || m_kind == 0) return;
    dbf::Table& t = profiles();
    // The mark moves: other marked rows are blanked before this one gets it. Rows that already
    // have no mark are not written.
    for (int r : t.visibleRows())
        if (!t.trimmed(r, U("m")).isEmpty() && r != row) t.setText(r, U("m"), QString());
    t.setText(row, U("m"), U("*"));
    m_bankName->setText(t.trimmed(row, U("行名")));
    m_code->setText(t.trimmed(row, U("代號")));
    m_account->setText(t.trimmed(row, U("帳號")));
    m_unitCode->setText(t.trimmed(row, U("單代")));
    // The folder and the name are joined without a separator; pickFolder() stores the folder with
    // one at its end.
    m_fileName->setText(text::trim(m_path->text()) + t.trimmed(row, U("檔名")));
    // For kind 2 the memo is part of the profile, and leaveMemo() writes it back. For the other
    // kinds it is free text and stays as typed.
    if (m_kind == 2) m_memo->setText(t.trimmed(row, U("區分")));
    // For this one institution the same box and field are captioned differently; the value is read
    // and saved as for the rest.
    m_accountLabel->setText(bankKey() == U("世華銀行") ? U("權數：") : U("單位帳號："));
    clearTotals();
}

// Saves an edited box to the selected profile. Without an institution there is no row to save to,
// so the text is dropped. For kind 3 the edit stays in the box and out of the table, yet
// makeFile() still uses it because it reads the boxes.
void Xb5Screen::leaveProfileBox(const QString& field, QLineEdit* e) {
    const int row = profileRow();
    if (row < 0) {
        e->clear();
        return;
    }
    if (m_kind == 1 || m_kind == 2) profiles().setText(row, field, e->text().trimmed());
}

// Accepts three whole numbers split by slashes, or goes back to the last valid date, so
// m_transferDate is not touched by bad input.
void Xb5Screen::leaveDate() {
    const QStringList parts = m_date->text().trimmed().split(u'/');
    bool ok = parts.size() == 3;
    int y = 0, m = 0, d = 0;
    if (ok) {
        bool a = false, b = false, c = false;
        y = parts[0].toInt(&a);
        m = parts[1].toInt(&b);
        d = parts[2].toInt(&c);
        // The year is converted before the check because leap years follow the Gregorian one:
        // 113/2/29 is 2024-02-29 and passes, 112/2/29 is 2023 and fails.
        ok = a && b && c && y > 0 && QDate::isValid(roc::gregorianYear(y), m, d);
    }
    if (!ok) {
        // Kept before the box is overwritten, so the warning can quote what was typed.
        const QString typed = m_date->text();
        m_date->setText(roc::longText(m_transferDate));
        prompt::warning(U("轉帳日期「%1」不是正確的日期（民國年/月/日，例如 %2）").arg(typed, roc::longText(roc::Clock::today())));
        return;
    }
    m_transferDate = roc::fromRoc(y, m, d);
    // Rewrites the box in the standard form, whatever spacing or padding was typed.
    m_date->setText(roc::longText(m_transferDate));
}

void Xb5Screen::leaveMemo() {
    const int row = profileRow();
    if (m_kind == 2 && row >= 0) m_e2->setText(row, U("區分"), m_memo->text().trimmed());
}

// Records a new output folder in the unit record and rebuilds the shown file name. Cancelling the
// picker returns an empty name and changes nothing.
void Xb5Screen::pickFolder() {
    QString folder = ui::pick::folder(this, U("路徑"), root::mapDriveA(text::trim(m_path->text())));
    if (folder.isEmpty()) return;
    folder = QDir::toNativeSeparators(folder);
    // The closing separator lets the file name be appended directly: D:\pay becomes D:\pay\. It is
    // added before the width check, so it counts towards the limit.
    if (!folder.endsWith(QDir::separator())) folder += QDir::separator();
    // The unit record keeps the folder in 50 bytes: a longer one would be cut to another
    // folder, so it is refused and the folder stays as it was.
    if (big5::width(folder) > m_a1->fields().at(m_a1->fieldIndex(U("行庫"))).width) {
        prompt::warning(U("所選資料夾「%1」的路徑太長（超過 %2 位元組），無法記錄為轉存路徑，請選擇較短的路徑")
                            .arg(folder)
                            .arg(m_a1->fields().at(m_a1->fieldIndex(U("行庫"))).width));
        return;
    }
    m_a1->setText(0, U("行庫"), folder);
    // Read back from the record instead of reusing the variable, so the box shows what is stored.
    m_path->setText(text::rtrim(m_a1->text(0, U("行庫"))));
    const int row = profileRow();
    // Without an institution there is no file name yet, and the box shows the folder alone.
    m_fileName->setText(text::trim(m_path->text()) + (row >= 0 ? profiles().trimmed(row, U("檔名")) : QString()));
}

// ---- The runs ------------------------------------------------------------------------------

Choice Xb5Screen::choice() const {
    Choice c;
    c.year = ui::chosen(m_year);
    c.month = ui::chosen(m_month);
    for (int i = 0; i < m_chosen->count(); ++i)
        c.items.append({m_chosen->item(i)->text(), m_chosen->item(i)->data(Qt::UserRole).toString()});
    for (int i = 0; i < m_deductions->count(); ++i) c.deductions << m_deductions->item(i)->text();
    // Unit is the fallback when neither person nor class is checked.
    c.mode = m_modes[1]->isChecked() ? FilterMode::Person : m_modes[2]->isChecked() ? FilterMode::Class : FilterMode::Unit;
    for (int i = 0; i < m_filter->count(); ++i)
        c.filter.append({m_filter->item(i)->text(), m_filter->item(i)->data(Qt::UserRole).toString()});
    return c;
}

QString Xb5Screen::fileNameBox() const { return m_fileName->text().trimmed(); }

// Leaves the rows of a run behind for later ones. A set without fields means that the caller has
// none, and that table keeps its earlier content; the detail table is replaced on each call.
void Xb5Screen::writeScratch(const dbf::RowSet& items, const dbf::RowSet& detail, const dbf::RowSet& totals) {
    if (items.fields().size() > 0) items.writeTo(root::table(U("sql/轉存")));
    detail.writeTo(root::table(U("sql/轉存_明細")));
    if (totals.fields().size() > 0) totals.writeTo(root::table(U("sql/轉存_總額")));
}

// Totals the current selection without writing a transfer file. Kind 2 gathers rows by its own
// rule and needs no lists; the other kinds use the lists or, with both empty, the detail rows left
// in the scratch table.
void Xb5Screen::computeTotals() {
    if (m_kind == 0) return;
    const Choice c = choice();
    dbf::RowSet items, detail;
    if (kind() != Kind::Preferential && !c.hasLists()) {
        // Nothing to gather: the totals of the detail rows as the last build left them.
        const QString last = root::table(U("sql/轉存_明細"));
        if (dbf::Table::exists(last)) detail = dbf::RowSet::load(last);
    } else if (kind() == Kind::Preferential) {
        detail = preferentialDetail(Sources::load(), c, bankKey());
    } else {
        const Sources s = Sources::load();
        // The period is stored in the unit record, which print() hands to the layouts as a1.
        m_a1->setText(0, U("年月"), displayPeriod(c.year, c.month));
        items = itemRows(s, c);
        detail = totalsDetail(s, c, kind(), bankKey());
    }
    // No fields means that no earlier detail table exists: default totals are shown and no scratch
    // table is written.
    if (detail.fields().isEmpty()) {
        showTotals({});
        return;
    }
    const media::Totals t = totalsOf(detail);
    // The detail came from the scratch table in this case, so just the totals are written.
    if (kind() != Kind::Preferential && !c.hasLists())
        totalsTable({t, {}, {}, {}, {}, {}, {}}, false).writeTo(root::table(U("sql/轉存_總額")));
    else
        writeScratch(items, detail, totalsTable({t, {}, {}, {}, {}, {}, {}}, false));
    showTotals(t);
}

// Builds the detail rows, has the institution's writer produce the file, then shows its check
// value and opens it. The early returns come before anything is built.
void Xb5Screen::makeFile() {
    if (m_kind == 0) return;
    // Stored names lose their a: in the constructor, so the prefix comes from the folder in front.
    // Any answer but OK ends the run before a table is touched.
    if (fileNameBox().startsWith(U("a:"), Qt::CaseInsensitive) &&
        prompt::ask({prompt::kTitle, U("將「轉存磁片」放入 A 槽"), prompt::Buttons::OkCancel, prompt::Icon::Information,
                     prompt::Answer::Ok}) != prompt::Answer::Ok)
        return;
    const Choice c = choice();
    if (kind() != Kind::Preferential && !c.hasLists()) {
        // Nothing is built and no writer runs: the boxes show the totals row as the last
        // build left it, and no check value.
        m_check->clear();
        const QString last = root::table(U("sql/轉存_總額"));
        media::Totals t;
        if (dbf::Table::exists(last)) {
            const dbf::RowSet row = dbf::RowSet::load(last);
            // Totals takes the count first and the sum second, the reverse of the order in which
            // showTotals() fills the boxes.
            if (row.size() > 0) t = {row.number(0, U("筆")).roundedInt(), row.number(0, U("金")).roundedInt()};
        }
        showTotals(t);
        prompt::message(U("未選入轉存項目或代扣項目，未製作媒體檔案"));
        return;
    }
    const int row = profileRow();
    if (row < 0) {
        prompt::message(U("請選擇金融單位"));
        return;
    }
    namePart(profiles().trimmed(row, U("檔名")), U("檔名"));
    // The parameters come from the boxes rather than the profile row, so edits that are not saved,
    // as for kind 3, still reach the file.
    media::Input in;
    in.params.code = m_code->text().trimmed();
    // Taken from the checked date, not from the text in the box.
    in.params.date = media::sixDigits(m_transferDate);
    in.params.fileName = fileNameBox();
    in.params.memo = m_memo->text().trimmed();
    in.params.unitAccount = m_account->text().trimmed();
    in.params.unitCode = m_unitCode->text().trimmed();
    in.params.businessNo = m_businessNo->text().trimmed();
    in.params.folder = text::trim(m_path->text());
    in.params.remark = m_remark->text().trimmed();
    // Cleared before the work starts: if a later step throws, no check value of an earlier file
    // stays on screen.
    m_check->clear();
    const Sources s = Sources::load();
    dbf::RowSet items, detail;
    if (kind() == Kind::Preferential) {
        detail = preferentialDetail(s, c, bankKey());
    } else {
        m_a1->setText(0, U("年月"), displayPeriod(c.year, c.month));
        items = itemRows(s, c);
        detail = fileDetail(s, c, kind(), bankKey());
    }
    in.payees = payeesOf(detail);
    in.totals = totalsOf(detail);
    in.unitName = text::rtrim(m_a1->text(0, U("校名")));
    in.today = roc::Clock::today();
    // Tables and totals are updated before the writer runs, so they hold this run's rows even if
    // writing fails.
    writeScratch(items, detail, totalsTable({in.totals, {}, {}, {}, {}, {}, {}}, false));
    showTotals(in.totals);
    // The institution's name goes along as the key for the writer; the check value it returns is
    // shown here and printed later by printSlip().
    const media::Result r = media::write(bankKey(), in);
    m_check->setText(r.checkValue);
    // The clerk checks the file in the text editor, whatever its name ends with.
    launcher::openText(r.path);
}

// Sends the detail rows through a named layout, with the unit record as a1 and the totals as a
// second record. Callers without totals pass an empty set, and that record is then not registered.
// The values are extra texts that come from neither table.
void Xb5Screen::print(const QString& layout, const dbf::RowSet& detail, const dbf::RowSet& totals, bool preview,
                      const QHash<QString, QString>& values) {
    report::Job job(report::loadLayout(layout), detail);
    job.setValues(values);
    job.setRecord(U("a1"), *m_a1);
    if (totals.fields().size() > 0) job.setRecord(U("總"), totals);
    report::previewOrPrint({job}, preview, this);
}

// Needs a month and at least one item or deduction, but no kind or institution, as its button is
// enabled by the month alone. It shares the scratch detail table with the other runs, so its rows
// replace theirs.
void Xb5Screen::printItemList() {
    const Choice c = choice();
    if (c.month.isEmpty() || !c.hasLists()) return;
    const Sources s = Sources::load();
    m_a1->setText(0, U("年月"), displayPeriod(c.year, c.month));
    const dbf::RowSet detail = itemList(s, c);
    writeScratch(itemRows(s, c), detail, {});
    print(U("轉存_明細"), detail, {}, m_reportPreview->isChecked(), {});
}

// Works like printItemList() with the rows of bankList() and another layout.
void Xb5Screen::printBankList() {
    const Choice c = choice();
    if (c.month.isEmpty() || !c.hasLists()) return;
    const Sources s = Sources::load();
    m_a1->setText(0, U("年月"), displayPeriod(c.year, c.month));
    const dbf::RowSet detail = bankList(s, c);
    writeScratch(itemRows(s, c), detail, {});
    print(U("轉存_報表"), detail, {}, m_reportPreview->isChecked(), {});
}

// Gathers its rows with the same calls as computeTotals(), so sheet and boxes agree for the same
// selection. With both lists empty it stops instead of using the scratch rows.
void Xb5Screen::printTotalsSheet() {
    if (m_kind == 0) return;
    const Choice c = choice();
    if (kind() != Kind::Preferential && !c.hasLists()) return;
    const Sources s = Sources::load();
    dbf::RowSet detail;
    if (kind() == Kind::Preferential) {
        detail = preferentialDetail(s, c, bankKey());
    } else {
        m_a1->setText(0, U("年月"), displayPeriod(c.year, c.month));
        detail = totalsDetail(s, c, kind(), bankKey());
    }
    const media::Totals t = totalsOf(detail);
    // Here the totals row also carries the institution, its profile boxes and the transfer date,
    // which the sheet prints; computeTotals() and makeFile() leave those empty.
    const dbf::RowSet totals = totalsTable(
        {t, bankKey(), m_bankName->text(), m_code->text(), m_account->text(), m_memo->text(), m_transferDate}, true);
    // The empty first set leaves the scratch item table as an earlier run wrote it.
    writeScratch({}, detail, totals);
    showTotals(t);
    print(U("轉存_總表"), detail, totals, m_preview->isChecked(), {{U("註"), m_remark->text()}});
}

// Prints the deposit slip from rows of its own, which also depend on the checkbox for the identity
// numbers.
void Xb5Screen::printSlip() {
    if (m_kind == 0) return;
    const Choice c = choice();
    if (kind() != Kind::Preferential && !c.hasLists()) return;
    const Sources s = Sources::load();
    if (kind() != Kind::Preferential) m_a1->setText(0, U("年月"), displayPeriod(c.year, c.month));
    const dbf::RowSet detail = slipDetail(s, c, kind(), bankKey(), m_fullIds->isChecked());
    const media::Totals t = totalsOf(detail);
    // For kind 2 the totals row gets a text made from the month, so month 05 gives 05月優惠. The memo
    // box is still passed to the layout separately below.
    const QString memo = kind() == Kind::Preferential ? c.month + U("月優惠") : m_memo->text();
    const dbf::RowSet totals =
        totalsTable({t, bankKey(), m_bankName->text(), m_code->text(), m_account->text(), memo, m_transferDate}, true);
    writeScratch({}, detail, totals);
    showTotals(t);
    // Chosen by the start of the institution's name, so names with something after that prefix get
    // the same layout.
    const QString layout = bankKey().startsWith(U("整批匯款")) ? U("轉存_整批") : U("轉存_團體");
    // The check value is whatever the box holds. makeFile() fills it, and a change of kind or
    // institution clears it, so the file has to be made first for the slip to show it.
    print(layout, detail, totals, m_preview->isChecked(),
          {{U("註"), m_remark->text()}, {U("驗"), m_check->text()}, {U("摘要"), m_memo->text().trimmed()}});
}

} // namespace lorq::bank
