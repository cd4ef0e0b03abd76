/*
 * Lets a clerk pick a month and a pay item, list staff, and type, mark, copy, import, print, mail
 * or export the amounts those persons get for the item. The widgets hold little of their own:
 * PayableWork carries the month, the item and the person list, and the handlers change it first
 * and then redraw from it. The usual path is year, month, item, staff, amounts, and each earlier
 * choice throws away the later ones. Most handlers run inside guarded(), which turns a thrown
 * Error into a warning box.
 */
#include "payroll/screens/xb2_screen.h"
#include "payroll/records.h"
#include "payroll/screens/import_report.h"
#include "platform/ui/widgets.h"
#include "payroll/mailer.h"
#include "payroll/nonfixed_outputs.h"
#include "payroll/print_conventions.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/core/rocdate.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "platform/report/output.h"
#include "platform/report/render.h"
#include "platform/services/launcher.h"
#include "platform/services/prompt.h"
#include "platform/ui/edit.h"
#include "platform/ui/lists.h"
#include "platform/ui/pickers.h"
#include "platform/xls/workbook.h"
#include <QCheckBox>
#include <QDir>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QHeaderView>
#include <QStyle>
#include <QVBoxLayout>

namespace lorq::payroll {

using dbf::FieldDef;
using dbf::RowSet;
using dbf::Value;

namespace {

const QString kCaption = QStringLiteral("輸入、查詢、列印「非固定薪資」應發項目");
const QString kSystemTitle = QStringLiteral("薪資管理系統");

using ui::button;

using ui::combo;

using ui::monthEntries;
using ui::yearEntries;

// Typed cells pass through here before they reach the work, so amounts, taxes and premiums are
// held there as whole dollars whatever was entered.
int64_t whole(const Value& v) { return roundDollars(dbf::asNumber(v)); }

// The person table and its grid pages: 名 and 名1 to 名3 under sql.
QList<FieldDef> personFields() {
    // The order of these fields is a contract with personRow, which fills them by position. 應稅 is
    // stored with the others but has no grid column.
    return {FieldDef::text(QStringLiteral("no"), 5),     FieldDef::text(QStringLiteral("姓名"), 40),
            FieldDef::number(QStringLiteral("金額"), 7), FieldDef::number(QStringLiteral("稅"), 6),
            FieldDef::number(QStringLiteral("補保"), 6), FieldDef::text(QStringLiteral("印"), 1),
            FieldDef::number(QStringLiteral("應稅"), 7)};
}

// The values must stand in the order of personFields. A mark becomes kMark in the 印 field and an
// unmarked person gets a null string.
QList<Value> personRow(const PayablePerson& p) {
    const auto n = [](int64_t v) { return Value(Decimal(static_cast<long long>(v))); };
    return {Value(p.no), Value(p.name), n(p.amount), n(p.tax), n(p.premium),
            Value(p.marked ? kMark : QString()), n(p.taxable)};
}

} // namespace

// The order matters: PayableWork takes references to the tables, so they must be open first, and
// the fill functions need the widgets that build() makes. clear() comes last because it uses both
// the widgets and the work.
Xb2Screen::Xb2Screen(QWidget* parent, ItemClass itemClass) : ui::Screen(kCaption, parent), m_class(itemClass) {
    openTables();
    m_work = std::make_unique<PayableWork>(*m_a1, *m_a3, *m_a8, *m_b1, *m_b3, *m_b4, m_class);
    build();
    fillItemList();
    fillFormats();
    clear();
}

Xb2Screen::~Xb2Screen() = default;

void Xb2Screen::openTables() {
    // Each member pointer is the address of what keep() returns, so the members do not own the
    // tables and must not delete them.
    auto open = [this](const QString& path, dbf::OpenMode mode) { return &keep(dbf::Table::open(root::table(path), mode)); };
    m_a1 = open(QStringLiteral("dbf/a1"), dbf::OpenMode::Shared);
    // This table and dbf/b3 are opened exclusively while the others are shared. They are also the
    // two that leaving() hands to the sweep.
    m_a3 = open(QStringLiteral("dbf/a3"), dbf::OpenMode::Exclusive);
    m_a6 = open(QStringLiteral("dbf/a6"), dbf::OpenMode::Shared);
    m_a7 = open(QStringLiteral("dbf/a7"), dbf::OpenMode::Shared);
    m_a8 = open(QStringLiteral("a8"), dbf::OpenMode::Shared);
    m_a9 = open(QStringLiteral("dbf/a9"), dbf::OpenMode::Shared);
    m_b1 = open(QStringLiteral("dbf/b1"), dbf::OpenMode::Shared);
    m_b3 = open(QStringLiteral("dbf/b3"), dbf::OpenMode::Exclusive);
    m_b4 = open(QStringLiteral("dbf/b4"), dbf::OpenMode::Shared);
}

// Builds the widgets first and connects them at the end, so no handler can run while a widget it
// uses is still null.
void Xb2Screen::build() {
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("年別："), this));
    m_year = combo(QStringLiteral("年別"), yearEntries(), this);
    top->addWidget(m_year);
    top->addWidget(new QLabel(QStringLiteral("月份："), this));
    m_month = combo(QStringLiteral("月份"), monthEntries(), this);
    top->addWidget(m_month);
    top->addWidget(new QLabel(QStringLiteral("項目："), this));
    m_itemName = new ui::Edit(this);
    m_itemName->setObjectName(QStringLiteral("項目"));
    // The limit counts bytes, not characters, so a Chinese name reaches it sooner than an ASCII
    // one.
    m_itemName->setMaxBytes(24);
    m_itemName->setInputMethod(true);
    top->addWidget(m_itemName);
    m_search = new QCheckBox(QStringLiteral("搜尋"), this);
    m_search->setObjectName(QStringLiteral("搜尋"));
    top->addWidget(m_search);
    top->addWidget(new QLabel(QStringLiteral("格式"), this));
    m_format = new QComboBox(this);
    m_format->setObjectName(QStringLiteral("格式"));
    top->addWidget(m_format);
    m_taxable = new QCheckBox(QStringLiteral("稅"), this);
    m_taxable->setObjectName(QStringLiteral("稅"));
    top->addWidget(m_taxable);
    m_rate = new ui::Edit(this);
    m_rate->setObjectName(QStringLiteral("比"));
    m_rate->setNumberMask(ui::NumberMask::of(u"#.####"));
    m_rate->setFixedWidth(60);
    top->addWidget(m_rate);
    top->addStretch();
    top->addWidget(returnButton());
    layout->addLayout(top);

    auto* middle = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    m_items = new ui::EntryList(this);
    m_items->setObjectName(QStringLiteral("項目表"));
    m_items->setToolTip(QStringLiteral("RightClick以刪除某名稱"));
    m_items->setFixedWidth(250);
    left->addWidget(m_items);
    // The picker's first option is the surname. optionChosen() lists staff for that option at
    // once, while the others wait until entryChosen() brings a group.
    ui::StaffGroupPicker::Rules rules;
    rules.firstOption = QStringLiteral("姓氏");
    rules.classes = ui::ClassList::Used;
    m_picker = new ui::StaffGroupPicker(rules, this);
    m_picker->setSources(m_b1, m_a9, m_a7, m_a6);
    m_picker->setFixedWidth(250);
    left->addWidget(m_picker);
    m_id = new ui::Edit(this);
    m_id->setObjectName(QStringLiteral("ID"));
    m_id->setMaxBytes(10);
    m_id->setUpperCase(true);
    m_id->setFixedWidth(250);
    left->addWidget(m_id);
    middle->addLayout(left);

    // nameClicked() recognises a click on a name by column index 1, so 姓名 has to stay the second
    // column here or that test must change with it.
    const QList<ui::GridColumn> columns = {
        ui::GridColumn(QStringLiteral("no"), QStringLiteral("NO")).locked().sized(48),
        ui::GridColumn(QStringLiteral("姓名"), QStringLiteral("姓名")).locked().sized(72),
        ui::GridColumn(QStringLiteral("金額"), QStringLiteral("金額")).masked(u"#,###,###").sized(72),
        ui::GridColumn(QStringLiteral("稅"), QStringLiteral("稅")).masked(u"###,###").sized(56),
        ui::GridColumn(QStringLiteral("印"), QStringLiteral("印")).markColumn().sized(24),
        ui::GridColumn(QStringLiteral("補保"), QStringLiteral("補充保費")).masked(u"###,###").sized(64),
    };
    // The person list is split over three grids side by side. The page number is captured by value
    // in the callbacks below, because the loop variable is gone by the time they run.
    for (int page = 0; page < 3; ++page) {
        auto* g = new ui::Grid(this);
        g->setObjectName(QStringLiteral("名%1").arg(page + 1));
        g->setColumns(columns);
        g->verticalHeader()->hide();
        // As wide as its columns (and the scroll bar of the last page), so that the three
        // pages fit a laptop's screen.
        int width = 2 * g->frameWidth() + (page == 2 ? g->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0);
        for (const ui::GridColumn& c : columns) width += c.width;
        g->setFixedWidth(width);
        g->setMinimumHeight(420);
        // The first two pages hold at most kPageSize rows and go without scroll bars. The last
        // page takes all remaining persons, so it keeps its own.
        if (page < 2) {
            g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        }
        g->afterLeave = [this, page](const ui::Grid::Cell& cell, int) { guarded([&] { cellLeft(page, cell); }); };
        // The mark goes straight to the work, since prints and mail later build their filter from
        // the work's persons and not from the grid. Rows without a person give -1 and are ignored.
        g->markToggled = [this, page](int row, bool marked) {
            const int person = personOf(page, row);
            if (person >= 0) m_work->setMarked(person, marked);
        };
        connect(g, &QAbstractItemView::clicked, this,
                [this, page](const QModelIndex& index) { guarded([&] { nameClicked(page, index); }); });
        m_grids[page] = g;
        middle->addWidget(g);
    }
    middle->addStretch(1);
    layout->addLayout(middle, 1);

    // The operations in rows under the grids, each box as wide as what it holds.
    auto row = [&] {
        // The new row joins the screen's layout before it has any widgets, so the rows appear in
        // the order in which this lambda is called.
        auto* r = new QHBoxLayout;
        layout->addLayout(r);
        return r;
    };
    auto* amounts = row();
    amounts->addWidget(new QLabel(QStringLiteral("預設金額："), this));
    m_default = new ui::Edit(this);
    m_default->setObjectName(QStringLiteral("預設金額"));
    m_default->setNumberMask(ui::NumberMask::of(u"######"));
    m_default->setNumber(Decimal());
    m_default->setFixedWidth(80);
    amounts->addWidget(m_default);
    amounts->addSpacing(12);
    amounts->addWidget(new QLabel(QStringLiteral("合計："), this));
    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("合計"));
    m_total->setMinimumWidth(90);
    amounts->addWidget(m_total);
    m_loadDefault = button(QStringLiteral("讀入預設"), this);
    m_deleteListed = button(QStringLiteral("刪除所列"), this);
    m_check = button(QStringLiteral("核對已有"), this);
    amounts->addWidget(m_loadDefault);
    amounts->addWidget(m_deleteListed);
    amounts->addWidget(m_check);
    amounts->addSpacing(24);
    amounts->addWidget(new QLabel(QStringLiteral("讀至指定："), this));
    m_toYear = combo(QStringLiteral("讀至年"), yearEntries(), this);
    amounts->addWidget(m_toYear);
    amounts->addWidget(new QLabel(QStringLiteral("年"), this));
    m_toMonth = combo(QStringLiteral("讀至月"), monthEntries(), this);
    amounts->addWidget(m_toMonth);
    amounts->addWidget(new QLabel(QStringLiteral("月"), this));
    m_copy = button(QStringLiteral("確認執行讀取"), this);
    amounts->addWidget(m_copy);
    amounts->addStretch(1);

    auto* report = row();
    report->addWidget(new QLabel(QStringLiteral("報表年："), this));
    m_reportYear = combo(QStringLiteral("報表年"), yearEntries(), this);
    report->addWidget(m_reportYear);
    report->addWidget(new QLabel(QStringLiteral("報表月："), this));
    m_reportMonth = combo(QStringLiteral("報表月"), monthEntries(), this);
    report->addWidget(m_reportMonth);
    report->addSpacing(12);
    report->addWidget(new QLabel(QStringLiteral("備註"), this));
    m_remark = new ui::Edit(this);
    m_remark->setObjectName(QStringLiteral("備註"));
    m_remark->setUpperCase(true);
    m_remark->setMinimumWidth(240);
    report->addWidget(m_remark, 1);
    m_registerId = new QCheckBox(QStringLiteral("身分證"), this);
    m_registerId->setObjectName(QStringLiteral("存底身分證"));
    m_registerId->setChecked(true);
    report->addWidget(m_registerId);
    m_register = button(QStringLiteral("列印存底"), this);
    m_notices = button(QStringLiteral("列印通知"), this);
    m_mail = button(QStringLiteral("E-mail 分送通知"), this);
    // Mail goes out only where a notice template or merge document folder is installed.
    m_mail->setVisible(QDir(root::file(QStringLiteral("mail"))).exists() || QDir(root::file(QStringLiteral("html"))).exists());
    report->addWidget(m_register);
    report->addWidget(m_notices);
    report->addWidget(m_mail);
    report->addStretch(1);

    auto* files = row();
    m_exportItem = button(QStringLiteral("轉為Excel檔"), this);
    m_exportMonth = button(QStringLiteral("匯出本月資料"), this);
    files->addWidget(m_exportItem);
    files->addWidget(m_exportMonth);
    files->addSpacing(24);
    m_importId = new QCheckBox(QStringLiteral("身分證"), this);
    m_importId->setObjectName(QStringLiteral("讀入身分證"));
    m_fileTax = new QCheckBox(QStringLiteral("讀 or 不計所稅"), this);
    m_fileTax->setObjectName(QStringLiteral("讀稅"));
    m_import = button(QStringLiteral("讀入指定檔案"), this);
    m_clear = button(QStringLiteral("清空畫面"), this);
    files->addWidget(m_importId);
    files->addWidget(m_fileTax);
    files->addWidget(m_import);
    files->addStretch(1);
    files->addWidget(m_clear);

    // activated fires only when the user picks an entry, and clicked on a check box only when the
    // user clicks. The handlers below call setCurrentIndex() and setChecked() freely and rely on
    // this: with currentIndexChanged or toggled, clear() would set off other handlers.
    connect(m_year, &QComboBox::activated, this, [this] { guarded([this] { chooseYear(); }); });
    connect(m_month, &QComboBox::activated, this, [this] { guarded([this] { chooseMonth(); }); });
    connect(m_itemName, &ui::Edit::left, this, [this] { guarded([this] { itemNameLeft(); }); });
    connect(m_search, &QCheckBox::clicked, this, [this] { guarded([this] { searchToggled(); }); });
    connect(m_items, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (item && !item->text().isEmpty()) guarded([&] { chooseItem(item->text()); });
    });
    // Every entry may be offered for removal. The refusal of an item in use comes later, from
    // removeItem().
    m_items->canRemove = [](const QString&) { return true; };
    m_items->remove = [this](const QString& name) {
        // Starts as false so that a step ended by an Error also reports that nothing was removed.
        bool removed = false;
        guarded([&] { removed = removeItem(name); });
        return removed;
    };
    connect(m_format, &QComboBox::activated, this, [this] { guarded([this] { formatChosen(); }); });
    connect(m_taxable, &QCheckBox::clicked, this, [this] { guarded([this] { taxableClicked(); }); });
    connect(m_rate, &ui::Edit::left, this, [this] { rateLeft(); });
    connect(m_picker, &ui::StaffGroupPicker::optionChosen, this,
            [this](ui::GroupOption o) { guarded([&] { optionChosen(o); }); });
    connect(m_picker, &ui::StaffGroupPicker::entryChosen, this,
            [this](const ui::StaffGroup& g) { guarded([&] { entryChosen(g); }); });
    connect(m_id, &ui::Edit::left, this, [this] { guarded([this] { idEntered(); }); });
    connect(m_loadDefault, &QPushButton::clicked, this, [this] { guarded([this] { loadDefault(); }); });
    connect(m_deleteListed, &QPushButton::clicked, this, [this] { guarded([this] { deleteListed(); }); });
    connect(m_check, &QPushButton::clicked, this, [this] { guarded([this] { checkExisting(); }); });
    connect(m_copy, &QPushButton::clicked, this, [this] { guarded([this] { copyToMonth(); }); });
    connect(m_import, &QPushButton::clicked, this, [this] { guarded([this] { importFile(); }); });
    connect(m_register, &QPushButton::clicked, this, [this] { guarded([this] { printRegister(); }); });
    connect(m_notices, &QPushButton::clicked, this, [this] { guarded([this] { printNotices(); }); });
    connect(m_mail, &QPushButton::clicked, this, [this] { guarded([this] { mailNotices(); }); });
    connect(m_exportItem, &QPushButton::clicked, this, [this] { guarded([this] { exportItem(); }); });
    connect(m_exportMonth, &QPushButton::clicked, this, [this] { guarded([this] { exportMonth(); }); });
    connect(m_clear, &QPushButton::clicked, this, [this] { guarded([this] { clearAll(); }); });
}

void Xb2Screen::fillItemList() { m_items->setEntries(catalogueNames(*m_a3, m_class)); }

// The code is stored as the entry's data beside the visible text. chooseItem() finds the entry by
// that data and formatChosen() passes it to the work, so the display text can change without harm.
void Xb2Screen::fillFormats() {
    m_format->clear();
    for (const IncomeFormat& f : incomeFormats(*m_a8)) m_format->addItem(f.code + QStringLiteral(" ") + f.name, f.code);
    // Qt selects the first entry added to an empty combo box. Resetting the index keeps that
    // format from showing before an item is chosen.
    m_format->setCurrentIndex(-1);
}

// An unselected list gives an empty string, which monthChosen() relies on. The year is trimmed and
// the month is taken as it stands, the same way copyToMonth() and exportItem() form a month key by
// joining the two.
QString Xb2Screen::year() const { return m_year->currentIndex() < 0 ? QString() : m_year->currentText().trimmed(); }
QString Xb2Screen::month() const { return m_month->currentIndex() < 0 ? QString() : m_month->currentText(); }
bool Xb2Screen::monthChosen() const { return !year().isEmpty() && !month().isEmpty(); }

// ---- Month, clearing and items -----------------------------------------------------------

void Xb2Screen::chooseYear() {
    // A month picked under the old year must not carry over, so the clerk has to choose it again.
    // The report month is blanked below for the same reason, while the report year follows the new
    // choice.
    m_month->setCurrentIndex(-1);
    clear();
    m_month->setFocus();
    m_work->chooseYear();
    m_reportYear->setCurrentIndex(m_year->currentIndex());
    m_reportMonth->setCurrentIndex(-1);
}

void Xb2Screen::chooseMonth() {
    // clear() leaves the year and month lists alone, so year() and month() below still give the
    // clerk's choice. It does drop the current item, so an item has to be chosen after the month,
    // not before.
    clear();
    m_itemName->setFocus();
    m_reportMonth->setCurrentIndex(m_month->currentIndex());
    m_work->chooseMonth(year(), month());
}

// Resets the item, the person list and the controls that depend on them. The year, the month, the
// search box and the item list stay as they are, and callers count on that. The work's own month
// is not reset either, which is why the exports look at the boxes.
void Xb2Screen::clear() {
    m_picker->reset();
    m_picker->setEnabled(false);
    m_itemName->clear();
    m_format->setCurrentIndex(-1);
    m_taxable->setChecked(false);
    m_rate->setNumber(Decimal());
    m_default->setNumber(Decimal());
    m_total->clear();
    // The work is emptied before showPersons(), because the grids and the total are drawn from it.
    // In the other order the old persons would appear again.
    m_work->clearItem();
    m_work->listPersons({});
    showPersons();
    m_toYear->setCurrentIndex(-1);
    m_toMonth->setCurrentIndex(-1);
    // These operations need an item, a month or a list, and chooseItem(), listStaff() and
    // checkExisting() switch them on again as each becomes available. The two export buttons are
    // not in the set and stay enabled.
    for (QWidget* w : std::initializer_list<QWidget*>{m_toYear, m_toMonth, m_copy, m_loadDefault, m_deleteListed, m_check,
                                                       m_register, m_notices, m_mail, m_import})
        w->setEnabled(false);
}

// Takes back the month as well, which clear() alone does not, and leaves search mode. The item
// list keeps whatever entries it had.
void Xb2Screen::clearAll() {
    m_year->setCurrentIndex(-1);
    m_month->setCurrentIndex(-1);
    m_search->setChecked(false);
    clear();
}

void Xb2Screen::itemNameLeft() {
    const QString text = text::trim(m_itemName->text());
    // In search mode the text is a search term, not an item name: the matches replace the list,
    // the box is emptied and no item is added or chosen. An empty term leaves the list as it was.
    if (m_search->isChecked()) {
        if (text.isEmpty()) return;
        m_items->setEntries(searchCatalogue(*m_a3, m_class, text));
        m_itemName->clear();
        return;
    }
    if (text.isEmpty()) {
        m_picker->setEnabled(false);
        return;
    }
    // The list is refilled before chooseItem(), which looks for the name among its rows in order
    // to highlight it.
    if (m_work->addItem(text)) fillItemList();
    chooseItem(text);
}

// Makes the named item current in the work and brings the controls into line with it. It is
// reached both from a click in the list and from a name typed in the box, so it sets the name and
// the highlighted row itself.
void Xb2Screen::chooseItem(const QString& name) {
    m_itemName->setText(name);
    for (int i = 0; i < m_items->count(); ++i)
        if (m_items->item(i)->text() == name) m_items->setCurrentRow(i);
    // setChecked() does not emit clicked, so this leaves search mode without running
    // searchToggled(), which would clear the name just set.
    m_search->setChecked(false);
    m_picker->reset();
    m_picker->setEnabled(false);
    m_work->chooseItem(name); // the list goes with the previous item
    showPersons();
    // The list is gone with the previous item: what acts on a list waits for a new one, so
    // that no copy empties the new item's target month and writes nothing.
    m_toYear->setCurrentIndex(-1);
    m_toMonth->setCurrentIndex(-1);
    for (QWidget* w : std::initializer_list<QWidget*>{m_toYear, m_toMonth, m_copy, m_loadDefault, m_deleteListed})
        w->setEnabled(false);
    const CatalogueItem& item = m_work->item();
    // findData() gives -1 for a format code that is not in the list, and the box then shows no
    // selection.
    m_format->setCurrentIndex(m_format->findData(item.format));
    m_taxable->setChecked(item.taxable);
    m_rate->setNumber(m_work->rate());
    // Without a month the item's format, tax flag and rate are shown, but no staff can be picked
    // and nothing can be checked, printed or imported.
    if (monthChosen()) {
        m_picker->setEnabled(true);
        for (QWidget* w : std::initializer_list<QWidget*>{m_check, m_register, m_notices, m_mail, m_import})
            w->setEnabled(true);
    }
}

// Runs for a click in either direction. clear() does not touch the check box, so the mode the
// clerk just set survives, and the emptied list no longer shows results from the other mode.
void Xb2Screen::searchToggled() {
    clear();
    m_items->clear();
}

bool Xb2Screen::removeItem(const QString& name) {
    // Only a real removal goes on to rebuild the screen. An item in use brings up a notice, and a
    // missing one is passed over silently.
    switch (m_work->removeItem(name)) {
    case RemoveResult::InUse:
        prompt::notice(QStringLiteral("本項名稱使用中，不可刪除"), prompt::kTitle, 1500);
        return false;
    case RemoveResult::Missing:
        return false;
    case RemoveResult::Removed:
        break;
    }
    // The screen as it opens: the lists afresh, the screen cleared.
    fillItemList();
    fillFormats();
    clear();
    return false; // the list was refilled already
}

void Xb2Screen::formatChosen() {
    if (!m_work->hasItem()) return;
    m_work->setFormat(m_format->currentData().toString());
    // The rate is read back from the work because it can depend on the format just set.
    m_rate->setNumber(m_work->rate());
}

void Xb2Screen::taxableClicked() {
    if (m_work->hasItem()) m_work->setTaxable(m_taxable->isChecked());
}

void Xb2Screen::rateLeft() {
    // An entry that gives no number leaves the work's rate as it was.
    if (auto r = m_rate->number()) m_work->setRate(*r);
}

// ---- Whom --------------------------------------------------------------------------------

void Xb2Screen::optionChosen(ui::GroupOption option) {
    if (option != ui::GroupOption::Surname) return;
    // The surname option alone lists every staff member paid monthly.
    listStaff([](const dbf::Table& b1, int r) {
        const int cls = b1.trimmed(r, u"支薪").toInt();
        // toInt() yields 0 for blank or non-numeric text, so staff without a valid class fall
        // outside 1 to 9 and are left out.
        return cls >= 1 && cls <= 9;
    });
}

void Xb2Screen::entryChosen(const ui::StaffGroup& group) {
    const auto match = group.tableMatch();
    // The matcher is copied into the lambda, and rows with a blank name are dropped before it is
    // asked.
    listStaff([match](const dbf::Table& b1, int r) { return !b1.trimmed(r, u"姓名").isEmpty() && match(b1, r); });
}

void Xb2Screen::idEntered() {
    const QString id = text::trim(m_id->text());
    // Without a month and an item there is nothing to list the person for, so the typed ID stays
    // in the box. Once a search has run the box is emptied, even if nobody matched.
    if (id.isEmpty() || !monthChosen() || !m_work->hasItem()) return;
    listStaff([id](const dbf::Table& b1, int r) { return b1.trimmed(r, u"身分證") == id; });
    m_id->clear();
}

// The one way from a choice of staff to the person list. It replaces the former list rather than
// adding to it, so a choice that matches nobody leaves an empty one.
void Xb2Screen::listStaff(const std::function<bool(const dbf::Table&, int)>& match) {
    QList<StaffEntry> staff;
    for (int r : liveRows(*m_b1))
        if (match(*m_b1, r)) staff.append({m_b1->trimmed(r, u"no"), m_b1->trimmed(r, u"姓名")});
    m_work->listPersons(staff);
    showPersons();
    // A fresh list can take the default amount or be deleted, but the copy controls are not
    // enabled here. They wait for checkExisting().
    m_loadDefault->setEnabled(true);
    m_deleteListed->setEnabled(true);
}

// ---- The person grids --------------------------------------------------------------------

RowSet Xb2Screen::personTable() const {
    RowSet all(personFields());
    for (const PayablePerson& p : m_work->persons()) all.append(personRow(p));
    return all;
}

void Xb2Screen::showPersons() {
    // The grids let go of their page tables before the files are written again. The total comes
    // last so that it matches the rows just shown.
    for (ui::Grid* g : m_grids) g->closeTable();
    personTable().writeTo(root::table(QStringLiteral("sql/名")));
    for (int page = 0; page < 3; ++page) showPage(page);
    showTotal();
}

void Xb2Screen::showPage(int page) {
    RowSet rows(personFields());
    const QList<PayablePerson>& persons = m_work->persons();
    const int first = page * kPageSize;
    // The last page runs to the end of the list. If kPageSize were 20, 75 persons would show as
    // 20, 20 and 35. With only 15 persons, page 1 would start at 20 and end at 15, so its loop
    // adds nothing and the page is empty.
    const int last = page == 2 ? int(persons.size()) : std::min(int(persons.size()), first + kPageSize);
    for (int i = first; i < last; ++i) rows.append(personRow(persons[i]));
    m_grids[page]->showRows(rows, root::table(QStringLiteral("sql/名%1").arg(page + 1)));
}

// The reverse of the split in showPage(): with a page size of 20, row 3 of page 2 would be person
// 43. A negative row or one past the end of the list gives -1, which callers must test before
// indexing the persons.
int Xb2Screen::personOf(int page, int tableRow) const {
    const int person = page * kPageSize + tableRow;
    return tableRow >= 0 && person < m_work->persons().size() ? person : -1;
}

void Xb2Screen::cellLeft(int page, const ui::Grid::Cell& cell) {
    const int person = personOf(page, cell.row);
    // A cell that was merely passed through is skipped, so moving around the grid does not count
    // as typing an amount.
    if (person < 0 || !cell.changed() || !m_work->hasItem()) return;
    if (cell.field == u"金額") m_work->typeAmount(person, whole(cell.value));
    else if (cell.field == u"稅") m_work->typeTax(person, whole(cell.value));
    else if (cell.field == u"補保") m_work->typePremium(person, whole(cell.value));
    else return;
    // Read after the work has taken the value. Typing one figure may change the others, so all
    // three are written back to the grid's table, and only this row is refreshed.
    const PayablePerson& p = m_work->persons()[person];
    if (dbf::Table* t = m_grids[page]->table()) {
        t->setValues(cell.row, {{QStringLiteral("金額"), Value(Decimal(static_cast<long long>(p.amount)))},
                                {QStringLiteral("稅"), Value(Decimal(static_cast<long long>(p.tax)))},
                                {QStringLiteral("補保"), Value(Decimal(static_cast<long long>(p.premium)))}});
        m_grids[page]->refreshRow(cell.row);
    }
    showTotal();
}

void Xb2Screen::nameClicked(int page, const QModelIndex& index) {
    if (index.column() != 1 || !m_work->hasItem()) return;
    // The clicked index is a row of the view, while personOf() expects a row of the table, so it
    // is translated first.
    const int row = m_grids[page]->gridModel()->tableRow(index.row());
    const int person = personOf(page, row);
    if (person < 0) return;
    // An empty default box counts as 0.
    m_work->clickName(person, roundDollars(m_default->number().value_or(Decimal())));
    const PayablePerson& p = m_work->persons()[person];
    if (dbf::Table* t = m_grids[page]->table()) {
        t->setValues(row, {{QStringLiteral("金額"), Value(Decimal(static_cast<long long>(p.amount)))},
                           {QStringLiteral("稅"), Value(Decimal(static_cast<long long>(p.tax)))}});
        m_grids[page]->refreshRow(row);
    }
    showTotal();
}

void Xb2Screen::showTotal() {
    const int64_t total = m_work->total();
    // The total is blank only when nobody is listed. A list whose amounts add up to nothing shows
    // 0.
    m_total->setText(total == 0 && m_work->persons().isEmpty() ? QString() : QString::number(total));
}

// ---- Operations on the list --------------------------------------------------------------

void Xb2Screen::loadDefault() {
    const int64_t amount = roundDollars(m_default->number().value_or(Decimal()));
    // The amount is padded on the left to six places, so 500 is shown with three spaces before it.
    // Cancelling leaves the list untouched.
    if (!prompt::okCancel(QStringLiteral("確認每人 ") + QStringLiteral("%1").arg(amount, 6) + QStringLiteral(" 元 ??"), kSystemTitle))
        return;
    m_work->loadDefault(amount);
    showPersons();
}

void Xb2Screen::deleteListed() {
    if (!prompt::okCancel(QStringLiteral("確認去除已輸入金額??"), kSystemTitle)) return;
    m_work->deleteListed();
    showPersons();
}

void Xb2Screen::checkExisting() {
    // The work may replace the person list here, so the grids are redrawn in full. importFile()
    // ends with this call too, which is how imported amounts reach the screen.
    m_work->checkExisting();
    showPersons();
    // This is the only place that enables the copy controls, so a copy always follows a check of
    // what the month already holds.
    for (QWidget* w : std::initializer_list<QWidget*>{m_loadDefault, m_deleteListed, m_toYear, m_toMonth, m_copy})
        w->setEnabled(true);
}

void Xb2Screen::copyToMonth() {
    // A missing target year or month gets the focus instead of a message, and nothing is copied.
    if (m_toYear->currentIndex() < 0) {
        m_toYear->setFocus();
        return;
    }
    if (m_toMonth->currentIndex() < 0) {
        m_toMonth->setFocus();
        return;
    }
    const QString y = m_toYear->currentText().trimmed(), m = m_toMonth->currentText();
    // Asked before the confirmation, so the clerk is not asked to confirm a copy that the work
    // would refuse.
    if (!m_work->canCopy()) return;
    if (!prompt::okCancel(QStringLiteral("將所示項目金額\n讀入 ") + y + QStringLiteral(" 年 ") + m + QStringLiteral(" 月??"),
                 prompt::kTitle))
        return;
    m_work->copyTo(y + m);
    prompt::message(QStringLiteral("讀取完畢!!"), prompt::kTitle, prompt::Icon::Warning);
}

void Xb2Screen::importFile() {
    const QString path = ui::pick::openFile(this, QStringLiteral("讀入指定檔案"), QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty()) return;
    PayableWork::ImportOptions options;
    options.matchById = m_importId->isChecked();
    options.applyTaxFreeShare = m_registerId->isChecked();
    options.taxFromFile = m_fileTax->isChecked();
    // The payable import writes its counts in full, however many lines a file has.
    reportAmountImport(m_work->importFile(path, options), CountForm::Plain);
    checkExisting();
}

// ---- Prints and exports ------------------------------------------------------------------

void Xb2Screen::printRegister() {
    buildSignature(*m_a1, SignatureForm::SevenCaptions);
    setRemark(text::trim(m_remark->text()));
    // The report year and month set only the period printed on the register. The rows come from
    // the work's month, so the two can differ when the clerk changes the report boxes.
    writeDisplayPeriod(*m_a1, m_reportYear->currentText() + QStringLiteral(" 年 ") + m_reportMonth->currentText() +
                                  QStringLiteral(" 月"));
    const ItemRowsQuery q{m_work->monthKey(), m_work->item().name, m_class};
    RowSet rows = registerRows(*m_b3, *m_b1, *m_a7, *m_a6, q, m_registerId->isChecked(), registerOrderSetting(*m_a1));
    // sql/存底_A receives the rows before the marks are applied, sql/非固 those that are left after
    // keepMarked().
    rows.writeTo(root::table(QStringLiteral("sql/存底_A")));
    rows = keepMarked(rows, personTable());
    rows.writeTo(root::table(QStringLiteral("sql/非固")));
    const bool preview = askPrintChoice() == PrintChoice::Preview;
    report::Job job(report::loadLayout(QStringLiteral("存底_非固")), rows);
    // The a1 record is handed to the report only after the signature and the display period have
    // been prepared with that table above.
    job.setValues(printValues()).setRecord(QStringLiteral("a1"), *m_a1);
    report::previewOrPrint({job}, preview, this);
}

void Xb2Screen::printNotices() {
    setRemark(text::trim(m_remark->text()));
    // Unlike the register, notices show the period from the year and month lists at the top, not
    // from the report boxes.
    writeDisplayPeriod(*m_a1, year() + QStringLiteral(" 年 ") + month() + QStringLiteral(" 月"));
    const ItemRowsQuery q{m_work->monthKey(), m_work->item().name, m_class};
    RowSet rows = keepMarked(noticeRows(*m_b3, *m_b1, *m_a7, q), personTable());
    // Staff who get the notice by e-mail get none on paper, where the unit asks so.
    rows = mailer::paperNotices(rows, *m_a1, RowSet::load(*m_b1));
    // Written after both filters, so the file holds the same rows that go to the report.
    rows.writeTo(root::table(QStringLiteral("sql/非固")));
    const bool preview = askPrintChoice() == PrintChoice::Preview;
    report::Job job(report::loadLayout(QStringLiteral("通知_非固")), rows);
    job.setValues(printValues()).setRecord(QStringLiteral("a1"), *m_a1);
    report::previewOrPrint({job}, preview, this);
}

void Xb2Screen::mailNotices() {
    writeDisplayPeriod(*m_a1, year() + QStringLiteral(" 年 ") + month() + QStringLiteral(" 月"));
    const ItemRowsQuery q{m_work->monthKey(), m_work->item().name, m_class};
    // The remark is passed into the rows themselves, untrimmed, instead of going through
    // setRemark() as it does for the prints.
    RowSet rows = keepMarked(mailRows(*m_b3, *m_b1, *m_a7, *m_a1, q, m_remark->text()),
                             personTable());
    rows.writeTo(root::table(QStringLiteral("sql/非固")));
    mailer::run(*m_a1, rows, itemNotice());
}

void Xb2Screen::exportItem() {
    const QString path = ui::pick::saveFile(this, QStringLiteral("轉為Excel檔"), QStringLiteral("Excel (*.xls)"));
    if (path.isEmpty()) return;
    // The month as the boxes show it: after "清空畫面" no month is chosen, and the month of
    // the screen before is not exported in its place.
    const ItemRowsQuery q{year() + month(), m_work->item().name, m_class};
    // The marks are not applied here: the export depends on month, item and class, whoever is
    // listed in the grids.
    const RowSet rows = itemExportRows(*m_b3, *m_b1, *m_a7, q);
    rows.writeTo(root::table(QStringLiteral("sql/非固")));
    xls::exportRows(rows, path, {QStringLiteral("發扣")});
    prompt::message(QStringLiteral("指定項目「非固定應發資料」已產出於指定路徑!!"), prompt::kTitle, prompt::Icon::Information);
}

void Xb2Screen::exportMonth() {
    // The work still remembers its month after the screen is cleared, so its key is used only
    // while both boxes show a choice.
    const QString key = monthChosen() ? m_work->monthKey() : QString();
    const QString path = root::file(QStringLiteral("非固定發.xls"));
    xls::exportRows(monthExportRows(*m_b3, *m_b1, key), path);
    const QString program = m_a1->trimmed(liveRows(*m_a1).value(0), u"excel");
    // The file is opened directly when the configured program exists. Otherwise the clerk is told
    // where it was written.
    if (!program.isEmpty() && QFileInfo::exists(program)) {
        launcher::openWith(program, path);
        return;
    }
    prompt::message(QStringLiteral("指定月份「非固定應發資料」產出於 ") + QDir::toNativeSeparators(path) + QStringLiteral("!!"),
                    prompt::kTitle,
                    prompt::Icon::Information);
}

// ---- Leaving -----------------------------------------------------------------------------

void Xb2Screen::leaving() {
    // The grids release their page tables before the sweep runs on the two exclusively opened
    // tables.
    for (ui::Grid* g : m_grids) g->closeTable();
    PayableWork::sweep(*m_b3, *m_a3);
}

void Xb2Screen::guarded(const std::function<void()>& step) {
    // Only Error is caught, and any other exception passes through. The step stops where it threw,
    // and what it had already changed is not undone here.
    try {
        step();
    } catch (const Error& e) {
        prompt::warning(e.message());
    }
}

} // namespace lorq::payroll
