/*
 * Lets the user pick a period, a deduction item and a group of staff, and record an amount per
 * person. m_work holds the item, the period key and the person list; the grids and the person
 * table are written from it, so an edit goes to m_work first and the amount it returns is then
 * shown. Choosing a year, month or item empties the grids, and buttons come back as an item is
 * chosen, staff are listed or existing rows are checked. Signals connected in build() run through
 * guarded(), which turns an Error into a warning box. Prints, exports and imports work on the
 * tables themselves, not on the grids.
 */
#include "payroll/screens/xb3_screen.h"
#include "payroll/screens/import_report.h"
#include "platform/ui/widgets.h"
#include "payroll/nonfixed_items.h"
#include "payroll/print_conventions.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/core/rocdate.h"
#include "platform/core/root.h"
#include "platform/report/layout.h"
#include "platform/report/output.h"
#include "platform/services/prompt.h"
#include "platform/ui/edit.h"
#include "platform/ui/lists.h"
#include "platform/ui/pickers.h"
#include "platform/xls/workbook.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QHeaderView>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace lorq::payroll {

namespace {

const QString kCaption = QStringLiteral("輸入、查詢、列印「非固定薪資」應扣項目");
const QString kEntryTitle = QStringLiteral("薪資管理系統");
// These are field names as well as column keys: the grids bind their columns by them, and the
// first two are also read from b1. A change here must match the tables.
const QString kNo = QStringLiteral("no");
const QString kName = QStringLiteral("姓名");
const QString kAmount = QStringLiteral("金額");

using ui::button;

using ui::combo;

using ui::chosen;

QStringList months() { return ui::monthEntries(); }
QStringList years() { return ui::yearEntries(); }

// One layout serves the whole-list table and the page tables. writePersons() and showPages() build
// their rows by position, so number, name and amount must stay in this order. The amount field is
// six wide, in step with the six digits of the grid and preset masks.
const QList<dbf::FieldDef> kPersonFields = {dbf::FieldDef::text(QStringLiteral("no"), 5),
                                            dbf::FieldDef::text(QStringLiteral("姓名"), 40),
                                            dbf::FieldDef::number(QStringLiteral("金額"), 6)};

// A box without a number counts as zero, so a blank preset is used as 0.
Decimal numberIn(const ui::Edit* e) { return e->number().value_or(Decimal()); }

// Pages count from 0 in the code and from 1 in the file names: page 0 is sql/名1 and page 3 is
// sql/名4.
QString pagePath(int page) { return root::table(QStringLiteral("sql/名%1").arg(page + 1)); }

} // namespace

// The order matters: the work and the mode need the open tables, and setUp() and clear() need both
// the work and the widgets that build() makes. clear() comes last and leaves the item-dependent
// buttons disabled.
Xb3Screen::Xb3Screen(QWidget* parent) : ui::Screen(kCaption, parent) {
    setObjectName(QStringLiteral("XB3"));
    openTables();
    m_work = std::make_unique<deductions::Work>(*m_b3, *m_b1);
    m_mode = deductions::modeOf(*m_a1);
    build();
    setUp();
    clear();
}

Xb3Screen::~Xb3Screen() = default;

void Xb3Screen::openTables() {
    // The opened table is handed to keep() and the members store the address of what it returns,
    // so they must not delete it.
    auto open = [this](const QString& name, dbf::OpenMode mode) {
        return &keep(dbf::Table::open(root::table(QStringLiteral("dbf/") + name), mode));
    };
    m_a1 = open(QStringLiteral("a1"), dbf::OpenMode::Shared);
    m_a6 = open(QStringLiteral("a6"), dbf::OpenMode::Shared);
    m_a7 = open(QStringLiteral("a7"), dbf::OpenMode::Shared);
    m_a9 = open(QStringLiteral("a9"), dbf::OpenMode::Shared);
    m_b1 = open(QStringLiteral("b1"), dbf::OpenMode::Shared);
    // a3 and b3 are asked for exclusively: item names are added to and removed from a3, and b3 is
    // the table that the import and the sweep on leaving work on.
    m_a3 = open(QStringLiteral("a3"), dbf::OpenMode::Exclusive);
    m_b3 = open(QStringLiteral("b3"), dbf::OpenMode::Exclusive);
    m_personTable = dbf::Table::create(root::table(QStringLiteral("sql/名")), kPersonFields);
    // Tracked by the address of the member. writePersons() later assigns a newly opened table to
    // the same member, so that address stays valid.
    track(&m_personTable);
}

// Catches Error and nothing else; other exceptions pass through. Nothing is rolled back, so a step
// that throws halfway leaves the widgets and the work as they were at that point.
void Xb3Screen::guarded(const std::function<void()>& step) {
    try {
        step();
    } catch (const Error& e) {
        prompt::warning(e.message());
    }
}

void Xb3Screen::build() {
    auto* top = new QHBoxLayout(this);

    // The items.
    auto* left = new QVBoxLayout;
    m_items = new ui::EntryList(this);
    m_items->setObjectName(QStringLiteral("項目表"));
    m_items->setToolTip(QStringLiteral("RightClick以刪除某名稱"));
    m_items->setFixedWidth(290);
    left->addWidget(m_items, 1);
    auto* itemRow = new QHBoxLayout;
    itemRow->addWidget(new QLabel(QStringLiteral("項目："), this));
    m_item = new ui::Edit(this);
    m_item->setObjectName(QStringLiteral("項目"));
    // The limit is in bytes, not characters, so a Chinese name can hold fewer than 24 characters.
    m_item->setMaxBytes(24);
    m_item->setInputMethod(true);
    itemRow->addWidget(m_item);
    left->addLayout(itemRow);
    m_search = new QCheckBox(QStringLiteral("搜尋"), this);
    m_search->setObjectName(QStringLiteral("搜尋"));
    left->addWidget(m_search);
    auto* when = new QGridLayout;
    when->addWidget(new QLabel(QStringLiteral("年別："), this), 0, 0);
    m_year = combo(QStringLiteral("年別"), years(), this);
    when->addWidget(m_year, 0, 1);
    when->addWidget(new QLabel(QStringLiteral("月份："), this), 1, 0);
    m_month = combo(QStringLiteral("月份"), months(), this);
    when->addWidget(m_month, 1, 1);
    left->addLayout(when);
    m_picker = new ui::StaffGroupPicker(
        ui::StaffGroupPicker::Rules{QStringLiteral("顯現方式："), QStringLiteral("姓氏"), ui::ClassList::Used, false, {}}, this);
    m_picker->setObjectName(QStringLiteral("顯現方式"));
    m_picker->setSources(m_b1, m_a9, m_a7, m_a6);
    // Wide enough for the caption and the four options of the picker.
    m_picker->setFixedWidth(290);
    left->addWidget(m_picker, 1);
    top->addLayout(left);

    // The grids and the total.
    auto* middle = new QVBoxLayout;
    auto* grids = new QHBoxLayout;
    // The position in m_grids is the page number used by the handlers and by showPages(), which
    // counts up to Work::kPages. Fewer grids than that would make it index past the end of the
    // list.
    for (int page = 0; page < 4; ++page) {
        auto* g = new ui::Grid(this);
        g->setObjectName(QStringLiteral("名%1").arg(page + 1));
        // Number and name are locked, which leaves the amount as the one column to type in;
        // amountLeft() relies on the same field name.
        g->setColumns({ui::GridColumn(kNo, QStringLiteral("NO")).locked().sized(48),
                       ui::GridColumn(kName, QStringLiteral("姓名")).locked().sized(80),
                       ui::GridColumn(kAmount, QStringLiteral("金額")).masked(u"###,###").sized(64)});
        // The row header is hidden because the fixed width below counts just the columns: 48 + 80
        // + 64 = 192, plus the frame on both sides.
        g->verticalHeader()->hide();
        // Wide enough for the three columns, and for the scroll bar of the last page.
        g->setFixedWidth(48 + 80 + 64 + 2 * g->frameWidth() + (page < 3 ? 0 : g->style()->pixelMetric(QStyle::PM_ScrollBarExtent)));
        if (page < 3) {
            g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        } else {
            g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        }
        // The page is captured by value because the loop variable is gone when the handler runs.
        // The inner lambda may capture by reference, since guarded() calls it before returning.
        g->afterLeave = [this, page](const ui::Grid::Cell& cell, int) { guarded([&] { amountLeft(page, cell); }); };
        connect(g, &QAbstractItemView::clicked, this,
                [this, page](const QModelIndex& i) { guarded([&] { nameClicked(page, i); }); });
        grids->addWidget(g);
        m_grids.append(g);
    }
    middle->addLayout(grids, 1);
    auto* sums = new QHBoxLayout;
    sums->addWidget(new QLabel(QStringLiteral("預設金額："), this));
    m_default = new ui::Edit(this);
    m_default->setObjectName(QStringLiteral("預設金額"));
    m_default->setNumberMask(ui::NumberMask::of(u"######"));
    m_default->setNumber(Decimal());
    m_default->setInputMethod(false);
    m_default->setFixedWidth(80);
    sums->addWidget(m_default);
    sums->addStretch();
    sums->addWidget(new QLabel(QStringLiteral("顯示合計："), this));
    m_total = new ui::Edit(this);
    m_total->setObjectName(QStringLiteral("合計"));
    m_total->setNumberMask(ui::NumberMask::of(u"###,###,###"), true);
    m_total->setReadOnly(true);
    m_total->setFixedWidth(100);
    sums->addWidget(m_total);
    middle->addLayout(sums);
    top->addLayout(middle, 1);

    // The operations.
    auto* right = new QVBoxLayout;
    m_loadDefault = button(QStringLiteral("讀入預設"), this);
    m_deleteListed = button(QStringLiteral("刪除所列"), this);
    m_check = button(QStringLiteral("核對已有"), this);
    right->addWidget(m_loadDefault);
    right->addWidget(m_deleteListed);
    right->addWidget(m_check);
    auto* target = new QHBoxLayout;
    target->addWidget(new QLabel(QStringLiteral("扣款時間："), this));
    m_targetYear = combo(QStringLiteral("扣款年"), years(), this);
    target->addWidget(m_targetYear);
    target->addWidget(new QLabel(QStringLiteral("年"), this));
    m_targetMonth = combo(QStringLiteral("扣款月"), months(), this);
    target->addWidget(m_targetMonth);
    target->addWidget(new QLabel(QStringLiteral("月"), this));
    right->addLayout(target);
    m_copy = button(QStringLiteral("顯示讀取至指定月份"), this);
    right->addWidget(m_copy);
    right->addWidget(new QLabel(QStringLiteral("備註"), this));
    m_remark = new ui::Edit(this);
    m_remark->setObjectName(QStringLiteral("備註"));
    m_remark->setMaxBytes(254);
    m_remark->setInputMethod(true);
    right->addWidget(m_remark);
    m_register = button(QStringLiteral("列印存底"), this);
    m_certificate = button(QStringLiteral("列印扣款證明"), this);
    m_exportFixed = button(QStringLiteral("匯出檔案"), this);
    m_exportChosen = button(QStringLiteral("轉為Excel檔"), this);
    for (QPushButton* b : {m_register, m_certificate, m_exportFixed, m_exportChosen}) right->addWidget(b);
    m_importByName = button(QStringLiteral("讀入指定檔案"), this);
    // Both import buttons show the same caption, so the object names tell them apart.
    m_importByName->setObjectName(QStringLiteral("讀入指定檔案1"));
    right->addWidget(m_importByName);
    auto* importRow = new QHBoxLayout;
    m_importById = button(QStringLiteral("讀入指定檔案"), this);
    m_importById->setObjectName(QStringLiteral("讀入指定檔案2"));
    importRow->addWidget(m_importById);
    m_idBox = new QCheckBox(QStringLiteral("身分證"), this);
    m_idBox->setObjectName(QStringLiteral("身分證"));
    importRow->addWidget(m_idBox);
    right->addLayout(importRow);
    right->addStretch();
    m_clear = button(QStringLiteral("清空畫面"), this);
    right->addWidget(m_clear);
    right->addWidget(returnButton());
    top->addLayout(right);

    // activated is sent for the user's own choice and not when code sets the index, so the resets
    // in chooseYear() and clear() do not call back into these handlers.
    connect(m_year, &QComboBox::activated, this, [this] { guarded([this] { chooseYear(); }); });
    connect(m_month, &QComboBox::activated, this, [this] { guarded([this] { chooseMonth(); }); });
    connect(m_items, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* i) { guarded([this, i] { chooseItem(i->text()); }); });
    m_items->canRemove = [this](const QString& name) { return canRemove(name); };
    // guarded() returns nothing, so the result comes out through the captured flag. If the removal
    // throws, the flag stays false and the list is told that nothing was removed.
    m_items->remove = [this](const QString& name) {
        bool removed = false;
        guarded([&] { removed = removeCatalogueName(*m_a3, *m_b3, name, ItemClass::Deduction) == RemoveResult::Removed; });
        return removed;
    };
    connect(m_items, &ui::EntryList::removed, this, [this] { guarded([this] { itemRemoved(); }); });
    connect(m_item, &ui::Edit::left, this, [this] { guarded([this] { itemLeft(); }); });
    // clicked is not sent by setChecked(), so chooseItem() can untick the box without running
    // searchToggled() and losing the item it is choosing.
    connect(m_search, &QCheckBox::clicked, this, [this] { guarded([this] { searchToggled(); }); });
    connect(m_picker, &ui::StaffGroupPicker::optionChosen, this,
            [this](ui::GroupOption o) { guarded([this, o] { optionChosen(o); }); });
    connect(m_picker, &ui::StaffGroupPicker::entryChosen, this,
            [this](const ui::StaffGroup& g) { guarded([this, g] { entryChosen(g); }); });
    connect(m_loadDefault, &QPushButton::clicked, this, [this] { guarded([this] { loadDefault(); }); });
    connect(m_deleteListed, &QPushButton::clicked, this, [this] { guarded([this] { deleteListed(); }); });
    connect(m_check, &QPushButton::clicked, this, [this] { guarded([this] { checkExisting(); }); });
    connect(m_copy, &QPushButton::clicked, this, [this] { guarded([this] { copyToMonth(); }); });
    connect(m_register, &QPushButton::clicked, this, [this] { guarded([this] { printRegister(); }); });
    connect(m_certificate, &QPushButton::clicked, this, [this] { guarded([this] { printCertificate(); }); });
    connect(m_exportFixed, &QPushButton::clicked, this, [this] { guarded([this] { exportFixed(); }); });
    connect(m_exportChosen, &QPushButton::clicked, this, [this] { guarded([this] { exportChosen(); }); });
    connect(m_importByName, &QPushButton::clicked, this, [this] { guarded([this] { importFile(false); }); });
    connect(m_importById, &QPushButton::clicked, this, [this] { guarded([this] { importFile(true); }); });
    // The search tick is taken off here and not in clear(), because searchToggled() calls clear()
    // just after the user ticks the box.
    connect(m_clear, &QPushButton::clicked, this, [this] {
        guarded([this] {
            clear();
            m_search->setChecked(false);
        });
    });
}

// When amounts are not kept per month the key is empty and the year and month boxes are ignored,
// whatever they show. The register, the exports and the import receive this same key.
QString Xb3Screen::workingKey() const {
    if (!perMonth()) return QString();
    return deductions::workingKey(chosen(m_year), chosen(m_month));
}

QString Xb3Screen::item() const { return m_work->item(); }

deductions::Sources Xb3Screen::sources() const { return {*m_b3, *m_b1, *m_a6, *m_a7}; }

// ---- Opening and clearing -------------------------------------------------------------------

void Xb3Screen::setUp() {
    // Needs the grids and the work in place. The period boxes are enabled just in per-month mode,
    // as workingKey() does not read them otherwise.
    emptyGrids();
    m_default->setNumber(Decimal());
    m_total->setNumber(Decimal());
    fillItemList();
    m_year->setEnabled(perMonth());
    m_month->setEnabled(perMonth());
}

// Goes back to the state without an item. Year, month, search tick, remark and the item list are
// left alone, so callers that want those reset do it themselves.
void Xb3Screen::clear() {
    m_picker->reset();
    m_picker->clearGroup();
    m_picker->setEnabled(false);
    m_item->clear();
    // The work must drop its item along with the box: the grid handlers ask m_work->hasItem() and
    // do not look at the text.
    m_work->clearItem();
    m_default->setNumber(Decimal());
    m_total->setNumber(Decimal());
    emptyGrids();
    // These come back in stages: check and import in chooseItem(), preset and delete once staff
    // are listed, copy and the fixed export in checkExisting(). The register, the certificate and
    // the chosen export are not touched.
    for (QWidget* w : std::initializer_list<QWidget*>{m_loadDefault, m_deleteListed, m_check, m_importByName,
                                                      m_importById, m_copy, m_exportFixed})
        w->setEnabled(false);
    for (QComboBox* c : {m_targetYear, m_targetMonth}) {
        c->setCurrentIndex(-1);
        c->setEnabled(false);
    }
}

// An empty filter lists the whole deduction catalogue; otherwise the list holds what the search
// returns.
void Xb3Screen::fillItemList(const QString& contains) {
    m_items->setEntries(contains.isEmpty() ? catalogueNames(*m_a3, ItemClass::Deduction)
                                           : searchCatalogue(*m_a3, ItemClass::Deduction, contains));
}

// The month goes too, so in per-month mode a month has to be picked again before chooseItem()
// enables anything.
void Xb3Screen::chooseYear() {
    m_month->setCurrentIndex(-1);
    clear();
    if (!chosen(m_year).isEmpty()) m_month->setFocus();
}

// Clearing the item forces it to be chosen again, and that is where the work gets its key. Amounts
// listed for the old month thus cannot be recorded under the new one.
void Xb3Screen::chooseMonth() {
    clear();
    m_item->setFocus();
}

// ---- Items ----------------------------------------------------------------------------------

void Xb3Screen::chooseItem(const QString& name) {
    if (text::trim(name).isEmpty()) return;
    m_item->setText(text::trim(name));
    m_total->setNumber(Decimal());
    m_picker->reset();
    m_search->setChecked(false); // the list keeps the entries it shows
    // The key is read from the boxes at each choice of an item and set before the item, so the
    // work has the current period when the item arrives.
    m_work->setKey(workingKey());
    m_work->chooseItem(name);
    emptyGrids();
    // The listed amounts belong to the previous item: copying them would record them under
    // this one, so the copy waits for the next check of this item's rows.
    for (QComboBox* c : {m_targetYear, m_targetMonth}) {
        c->setCurrentIndex(-1);
        c->setEnabled(false);
    }
    m_copy->setEnabled(false);
    // In per-month mode an item may be chosen before the month. It is then shown and held, but the
    // picker, the check and the imports are not enabled.
    const bool on = !perMonth() || !chosen(m_month).isEmpty();
    if (!on) return;
    m_picker->setEnabled(true);
    for (QPushButton* b : {m_check, m_importByName, m_importById}) b->setEnabled(true);
}

// Leaving the box means one of two things. With search ticked, the text filters the list and the
// box is emptied, so no item is chosen. Otherwise the name is offered to the catalogue, the list
// is refilled if it was added, and the item is chosen.
void Xb3Screen::itemLeft() {
    const QString typed = m_item->text();
    if (!text::trim(typed).isEmpty()) {
        if (m_search->isChecked()) {
            fillItemList(text::trim(typed));
            m_item->clear();
        } else if (addCatalogueName(*m_a3, typed, ItemClass::Deduction)) {
            fillItemList();
        }
    }
    // Read again rather than reusing the typed text, because the search branch has emptied the box
    // by now.
    const QString name = text::trim(m_item->text());
    if (name.isEmpty()) {
        m_picker->setEnabled(false);
        return;
    }
    // The list may still show an earlier search result, so the name need not be in it; the item is
    // chosen either way.
    const QList<QListWidgetItem*> found = m_items->findItems(name, Qt::MatchExactly);
    if (!found.isEmpty()) m_items->setCurrentItem(found.first());
    chooseItem(name);
}

// Runs for ticking and unticking alike. With search ticked, the list fills again when the item box
// is left with some text in it.
void Xb3Screen::searchToggled() {
    clear();
    m_items->setEntries({});
}

// Asked before a removal: a name that is found in use in b3 is refused with a notice, so that
// recorded rows do not lose their catalogue name.
bool Xb3Screen::canRemove(const QString& name) {
    if (itemNameInUse(*m_b3, name)) {
        prompt::notice(QStringLiteral("本項名稱使用中，不可刪除"), prompt::kTitle, 1500);
        return false;
    }
    return true;
}

// setUp() reads the catalogue again without the removed name; clear() then drops the current item,
// which may be the one just removed.
void Xb3Screen::itemRemoved() {
    m_item->clear();
    setUp();
    clear();
}

// ---- Whom -----------------------------------------------------------------------------------

void Xb3Screen::optionChosen(ui::GroupOption option) {
    // The other options list nobody yet; they wait for an entry of the group, which arrives
    // through entryChosen().
    if (option != ui::GroupOption::Surname) return;
    // The surname option lists at once everybody of a monthly pay class.
    listStaff([](const dbf::Table& b1, int r) {
        // A blank or non-numeric class leaves ok false and the person is passed over. Classes 1
        // and 9 are taken, 0 and 10 are not.
        bool ok = false;
        const int c = b1.trimmed(r, u"支薪").toInt(&ok);
        return ok && c >= 1 && c <= 9;
    });
}

void Xb3Screen::entryChosen(const ui::StaffGroup& group) { listStaff(group.tableMatch()); }

// Goes through the visible rows of b1 in their order and hands each match over with amount 0.
void Xb3Screen::listStaff(const std::function<bool(const dbf::Table&, int)>& keep) {
    QList<deductions::Person> staff;
    for (int r : m_b1->visibleRows())
        if (keep(*m_b1, r)) staff.append({m_b1->trimmed(r, kNo), m_b1->trimmed(r, kName), 0});
    m_work->listPersons(staff);
    listLoaded();
}

// Enables the preset and the delete but not the copy or the fixed export, which wait for
// checkExisting().
void Xb3Screen::listLoaded() {
    writePersons();
    showPages();
    m_loadDefault->setEnabled(true);
    m_deleteListed->setEnabled(true);
}

// The table is open exclusively, so it is closed before its file is written again. Rows follow the
// order of persons(), so a person's index is also the row number here; shownAmount() depends on
// that.
void Xb3Screen::writePersons() {
    m_personTable.close();
    QList<QList<dbf::Value>> rows;
    for (const deductions::Person& p : m_work->persons())
        rows.append({dbf::Value(p.no), dbf::Value(p.name), dbf::Value(Decimal(static_cast<long long>(p.amount)))});
    dbf::writeTable(root::table(QStringLiteral("sql/名")), kPersonFields, rows);
    m_personTable = dbf::Table::open(root::table(QStringLiteral("sql/名")), dbf::OpenMode::Exclusive);
}

void Xb3Screen::showPages() {
    for (int page = 0; page < deductions::Work::kPages; ++page) {
        QList<QList<dbf::Value>> rows;
        for (const deductions::Person& p : m_work->page(page))
            rows.append({dbf::Value(p.no), dbf::Value(p.name), dbf::Value(Decimal(static_cast<long long>(p.amount)))});
        // Each grid must let go of its page file before the file is rewritten, and opens it again
        // afterwards.
        m_grids[page]->closeTable();
        dbf::writeTable(pagePath(page), kPersonFields, rows);
        m_grids[page]->open(pagePath(page), dbf::OpenMode::Exclusive);
    }
    showTotal();
}

void Xb3Screen::emptyGrids() {
    for (int page = 0; page < m_grids.size(); ++page) {
        m_grids[page]->closeTable();
        dbf::writeTable(pagePath(page), kPersonFields, {});
        m_grids[page]->open(pagePath(page), dbf::OpenMode::Exclusive);
    }
    // The work's pages are emptied together with the grids, so that both agree on which rows
    // exist.
    m_work->emptyPages();
}

// Taken from the work and not added up from the grids, so the work must be changed before this is
// called.
void Xb3Screen::showTotal() { m_total->setNumber(Decimal(static_cast<long long>(m_work->total()))); }

// ---- Editing in the grids -------------------------------------------------------------------

void Xb3Screen::amountLeft(int page, const ui::Grid::Cell& cell) {
    // Leaving another column, or an amount that was not changed, records nothing.
    if (cell.field.compare(kAmount, Qt::CaseInsensitive) != 0 || !cell.changed()) return;
    dbf::Table* t = m_grids[page]->table();
    // Turns a row of one page into the person's index in the whole list; a negative result means
    // that no person stands there.
    const int person = m_work->personOf(page, cell.row);
    if (!t || person < 0 || !m_work->hasItem()) return;
    shownAmount(page, cell.row, person, m_work->typeAmount(person, t->integer(cell.row, kAmount)));
}

// A click on a name is a shortcut for typing: the work gets the preset and decides which amount to
// show. Clicks in other columns do nothing.
void Xb3Screen::nameClicked(int page, const QModelIndex& index) {
    ui::Grid* g = m_grids[page];
    if (index.column() != g->columnOf(kName) || !m_work->hasItem()) return;
    // The click gives a row of the view, while personOf() and shownAmount() count rows of the
    // table.
    const int row = g->gridModel()->tableRow(index.row());
    const int person = m_work->personOf(page, row);
    if (person < 0) return;
    shownAmount(page, row, person, m_work->clickName(person, numberIn(m_default).toInt64()));
}

// Changes one row in the page table and in the person table, which avoids rewriting the files
// after each edit.
void Xb3Screen::shownAmount(int page, int row, int person, qint64 amount) {
    if (dbf::Table* t = m_grids[page]->table()) {
        t->setNumber(row, kAmount, Decimal(static_cast<long long>(amount)));
        m_grids[page]->refreshRow(row);
    }
    // writePersons() closes this table before writing it, so after a failed write it can be
    // closed. The amount is then shown in the grid and kept in the work.
    if (m_personTable.isOpen() && person < m_personTable.rowCount())
        m_personTable.setNumber(person, kAmount, Decimal(static_cast<long long>(amount)));
    showTotal();
}

// ---- Operations on the list -----------------------------------------------------------------

void Xb3Screen::loadDefault() {
    const qint64 preset = numberIn(m_default).toInt64();
    // The preset is padded to six places in the question, so 500 appears with three blanks before
    // it. Cancelling leaves the list as it was.
    if (!prompt::okCancel(QStringLiteral("確認每人 %1 元 ??").arg(preset, 6), kEntryTitle)) return;
    m_work->loadDefault(preset);
    listLoaded();
}

// Runs on the persons now listed. listLoaded() then rewrites the tables and grids from what the
// work holds.
void Xb3Screen::deleteListed() {
    if (!prompt::okCancel(QStringLiteral("確認去除已輸入金額??"), kEntryTitle)) return;
    m_work->deleteListed();
    listLoaded();
}

void Xb3Screen::checkExisting() {
    m_work->checkExisting();
    writePersons();
    showPages();
    m_loadDefault->setEnabled(true);
    m_deleteListed->setEnabled(true);
    // This is the step that allows a copy, after chooseItem() switched it off: the amounts shown
    // now belong to the current item. Without months there is no other month to copy to, so the
    // target boxes stay disabled.
    if (perMonth()) {
        m_targetYear->setEnabled(true);
        m_targetMonth->setEnabled(true);
        m_copy->setEnabled(true);
    }
    if (!m_work->persons().isEmpty()) m_exportFixed->setEnabled(true);
}

// A missing year or month ends the step and moves the focus to that box. If the work has nothing
// to copy, it ends without a message.
void Xb3Screen::copyToMonth() {
    const QString y = chosen(m_targetYear);
    const QString m = chosen(m_targetMonth);
    if (y.isEmpty()) {
        m_targetYear->setFocus();
        return;
    }
    if (m.isEmpty()) {
        m_targetMonth->setFocus();
        return;
    }
    if (!m_work->canCopy()) return;
    if (!prompt::okCancel(QStringLiteral("將所示項目金額\n讀入 %1 年 %2 月??").arg(y, m), prompt::kTitle)) return;
    // The target key is built by the same function as the current one, so copied rows are found
    // again when that month is chosen.
    m_work->copyTo(deductions::workingKey(y, m));
    prompt::ask({prompt::kTitle, QStringLiteral("讀取完畢!!"), prompt::Buttons::Ok, prompt::Icon::Warning, prompt::Answer::Ok});
}

// ---- Prints and exports ---------------------------------------------------------------------

void Xb3Screen::print(const QString& layout, const dbf::RowSet& rows) {
    // The rows go to the sql/非固 table and also straight to the job. Both exports write the same
    // table, so it holds the rows of the last run.
    rows.writeTo(root::table(QStringLiteral("sql/非固")));
    const PrintChoice choice = askPrintChoice();
    report::Job job(report::loadLayout(layout), rows);
    job.setValues(printValues());
    // The layout also reads from a1, so callers must have put the signature and the period there
    // before calling print().
    job.setRecord(QStringLiteral("a1"), *m_a1);
    report::previewOrPrint({job}, choice == PrintChoice::Preview, this);
}

void Xb3Screen::printRegister() {
    buildSignature(*m_a1, SignatureForm::SevenCaptions);
    setRemark(text::trim(m_remark->text()));
    // Year 112 and month 03 give "112 年 03 月".
    writeDisplayPeriod(*m_a1, chosen(m_year) + QStringLiteral(" 年 ") + chosen(m_month) + QStringLiteral(" 月"));
    print(QStringLiteral("存底_非固"), deductions::registerRows(sources(), workingKey(), item()));
}

void Xb3Screen::printCertificate() {
    buildSignature(*m_a1, SignatureForm::SevenCaptions);
    setRemark(m_remark->text());
    // No period key is passed, so the certificate is not tied to the chosen month; the display
    // period is blanked to match.
    const dbf::RowSet rows = deductions::certificateRows(sources(), item());
    writeDisplayPeriod(*m_a1, QString());
    print(QStringLiteral("扣款"), rows);
}

void Xb3Screen::exportFixed() {
    const dbf::RowSet rows = deductions::fixedExportRows(sources(), *m_a1, workingKey(), item());
    rows.writeTo(root::table(QStringLiteral("sql/非固")));
    // The path is fixed, so a later export goes to the same file name; exportChosen() asks for one
    // instead.
    const QString path = root::file(QStringLiteral("非固扣.xls"));
    xls::exportRows(rows, path);
    prompt::message(QStringLiteral("檔案產出於「") + QDir::toNativeSeparators(path) + QStringLiteral("」"));
}

void Xb3Screen::exportChosen() {
    const QString path = ui::pick::saveFile(this, QStringLiteral("轉為Excel檔"), QStringLiteral("Excel 檔 (*.xls)"));
    // Cancelling the dialog ends the step before any rows are built or the work table is written.
    if (path.isEmpty()) return;
    const dbf::RowSet rows = deductions::chosenExportRows(sources(), m_mode, workingKey(), item());
    rows.writeTo(root::table(QStringLiteral("sql/非固")));
    xls::exportRows(rows, path);
    prompt::message(QStringLiteral("指定項目「非固定應發資料」已產出於指定路徑!!"));
}

void Xb3Screen::importFile(bool byIdBox) {
    const QString path = ui::pick::openFile(this, QStringLiteral("讀入指定檔案"), QStringLiteral("CSV 檔 (*.csv)"));
    if (path.isEmpty()) return;
    // Matching by ID needs both the second button and the tick. With the box unticked the two
    // buttons do the same.
    const bool byId = byIdBox && m_idBox->isChecked();
    reportAmountImport(deductions::importFile(path, byId, *m_b3, *m_b1, m_mode, workingKey(), item()));
    // Shows the item's rows as they stand after the import, and enables the buttons that depend on
    // a check.
    checkExisting();
}

// ---- Leaving --------------------------------------------------------------------------------

void Xb3Screen::leaving() {
    // The grids release their page files first. b3 must still be open at this point, because
    // sweep() works on it.
    for (ui::Grid* g : m_grids) g->closeTable();
    deductions::sweep(*m_b3);
}

} // namespace lorq::payroll
