/*
 * Takes overtime hours per person for a chosen year and month, and prints or mails the results.
 * The constructor opens the tables, creates the OvertimeWork over them and then builds the
 * widgets, whose signals lead to the handlers. A month has to be chosen first: that enables the
 * staff picker and the month buttons and completes the key passed to m_work. Lists made by m_work
 * go to m_pages for display, edited cells go straight back to m_work, and the register and notice
 * prints combine the month's rows with the marks held in m_pages.
 */
#include "allowances/screens/xc1_screen.h"
#include "payroll/mailer.h"
#include "payroll/print_conventions.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/core/root.h"
#include "platform/services/prompt.h"
#include "platform/ui/bound.h"
#include "platform/ui/edit.h"
#include "platform/ui/staff_group.h"
#include "platform/ui/widgets.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lorq::allowances {

namespace {
// Expects UTF-8 bytes, so the source has to stay in UTF-8 for captions, table names and field
// names to match.
QString s(const char* t) { return QString::fromUtf8(t); }
// Xc2Screen gives its pages this same list table name.
const QString kPersons = QStringLiteral("加");
// `no` has to stay in this list, because cellLeft reads the staff number from the page table by
// that name.
const QStringList kPageColumns{QStringLiteral("no"), QStringLiteral("姓名"), QStringLiteral("單價"), QStringLiteral("時數"),
                               QStringLiteral("時1"), QStringLiteral("時2"), QStringLiteral("印")};
} // namespace

Xc1Screen::Xc1Screen(QWidget* parent) : ui::Screen(QStringLiteral("依小時計加班費作業"), parent) {
    auto open = [this](const char* name, dbf::OpenMode mode) {
        return &keep(dbf::Table::open(root::table(QStringLiteral("dbf/") + s(name)), mode));
    };
    m_a1 = open("a1", dbf::OpenMode::Shared);
    m_a2 = open("a2", dbf::OpenMode::Shared);
    m_a6 = open("a6", dbf::OpenMode::Shared);
    m_a7 = open("a7", dbf::OpenMode::Shared);
    m_a9 = open("a9", dbf::OpenMode::Shared);
    m_b1 = open("b1", dbf::OpenMode::Shared);
    // c3 is the one table opened exclusively here; its 單價 field may be altered just below.
    m_c3 = open("c3", dbf::OpenMode::Exclusive);
    // The rate keeps two decimals whatever width an older ledger gave it.
    if (m_c3->field(m_c3->fieldIndex(u"單價")) != dbf::FieldDef::number(s("單價"), 7, 2))
        m_c3->alterField(u"單價", dbf::FieldDef::number(s("單價"), 7, 2));
    // Has to exist before build(), which reads the divisor from it.
    m_work = std::make_unique<OvertimeWork>(*m_a1, *m_a2, *m_b1, *m_c3, *m_a6, *m_a7, *m_a9);
    build();
    // m_pages is created in build(), so the empty list can only be set afterwards.
    m_pages->clear(overtimePersonFields());
}

Xc1Screen::~Xc1Screen() = default;

// Needs the tables and m_work. The signals are connected at the end, so the starting values set on
// the way reach no handler.
void Xc1Screen::build() {
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    addPeriodPickers(top, s("時間："), m_year, m_month, this);
    top->addStretch();
    top->addWidget(returnButton());
    layout->addLayout(top);

    auto* middle = new QHBoxLayout;
    m_picker = staffPicker(ui::ClassList::Used, m_b1, m_a9, m_a7, m_a6, this);
    // Stays off until chooseMonth, since the lists it leads to are made for a month key.
    m_picker->setEnabled(false);
    middle->addWidget(m_picker);

    // 時數, 時1 and 時2 are the columns left open for typing, and cellLeft tests for the same three
    // names; 印 is answered by markToggled.
    const QList<ui::GridColumn> columns = {
        ui::GridColumn(s("no"), s("NO")).locked().sized(48),
        ui::GridColumn(s("姓名"), s("姓名")).locked().sized(72),
        ui::GridColumn(s("單價"), s("單價")).locked().masked(u"#,###.##").sized(64),
        ui::GridColumn(s("時數"), s("加班")).masked(u"###.#").sized(44),
        ui::GridColumn(s("時1"), s("延 1-2")).masked(u"###.#").sized(44),
        ui::GridColumn(s("時2"), s("延 3-4")).masked(u"###.#").sized(44),
        ui::GridColumn(s("印"), s("印")).markColumn().sized(24),
    };
    const QList<ui::Grid*> grids = pageGrids(2, columns, {360, 420}, middle, this);
    // The page number is captured by value because the loop variable is gone when the callbacks
    // run. Cell edits go through guarded, so a failure reported while storing hours becomes a
    // warning.
    for (int page = 0; page < grids.size(); ++page) {
        grids[page]->afterLeave = [this, page](const ui::Grid::Cell& cell, int) { guarded([&] { cellLeft(page, cell); }); };
        grids[page]->markToggled = [this, page](int row, bool marked) { markToggled(page, row, marked); };
    }
    m_pages = std::make_unique<PersonPages>(grids, kPersons, kPageColumns);
    // The first page takes the persons with index 0 to 28 and the second those from 29 on: a list
    // of 40 is split into 29 and 11.
    m_pages->setStarts({0, 29});

    // Settings and buttons.
    auto* side = new QVBoxLayout;
    side->addWidget(new QLabel(s("支給標準內容"), this));
    addStandardChecks(side, *m_a1,
                      {{s("月支薪額"), s("加_月")}, {s("專業加給"), s("加_專")}, {s("職務加給"), s("加_主")},
                       {s("地域加給"), s("加_地")}},
                      s("加_地"), this);
    side->addWidget(new QLabel(s("標準設定："), this));
    auto* divRow = new QHBoxLayout;
    divRow->addWidget(new QLabel(s("除以小時數"), this));
    m_divisor = new ui::Edit(this);
    m_divisor->setObjectName(s("除以小時數"));
    m_divisor->setNumberMask(ui::NumberMask::of(u"####"));
    // The box is not bound to a1. It starts from m_work's value, and divisorLeft checks what is
    // typed before saving it.
    m_divisor->setNumber(m_work->divisor());
    m_divisor->setInputMethod(false);
    divRow->addWidget(m_divisor);
    side->addLayout(divRow);
    auto* taxable = new ui::BoundCheck(s("是否應稅"), *m_a1, s("加_稅"), this);
    taxable->setObjectName(s("是否應稅"));
    side->addWidget(taxable);
    side->addWidget(new QLabel(s("單價計算"), this));
    m_rounding = new QButtonGroup(this);
    // The ids run 1, 2, 3 in caption order and are cast to RateRounding on a click, so reordering
    // the captions would change which rounding a button selects.
    int id = 1;
    for (const char* caption : {"取整數", "四捨五入", "小數二位"}) {
        auto* r = new QRadioButton(s(caption), this);
        r->setObjectName(s(caption));
        m_rounding->addButton(r, id++);
        side->addWidget(r);
    }
    // Checking a button in code does not emit idClicked, so m_work keeps the rounding it started
    // with until the user clicks one.
    m_rounding->button(2)->setChecked(true);
    m_preview = new QCheckBox(s("預覽列印"), this);
    m_preview->setObjectName(s("預覽列印"));
    side->addWidget(m_preview);

    auto* buttons = new QGridLayout;
    // The order matters: the connections below address these buttons by index 0 to 4, and the last
    // one is taken as the mail button.
    m_monthButtons = monthButtons({s("既有"), s("清除"), s("加班存底"), s("列印通知單"), s("延長工時存底"), s("E-mail 分送通知")},
                                  buttons, this);
    m_mail = m_monthButtons.last();
    m_mail->setVisible(mailFoldersExist());
    QPushButton* rateTable = ui::button(s("列印對照表"), this);
    // Six month buttons at two a row fill rows 0 to 2, so row 3 is the first free one.
    buttons->addWidget(rateTable, 3, 0);
    side->addLayout(buttons);
    QPushButton* defaults = nullptr;
    m_defaultHours = addDefaultRow(side, s("預設時數"), u"###.#", s("預設時"), defaults, this);
    addNoticeRemark(side, *m_a1, this);
    side->addStretch();
    middle->addLayout(side);
    layout->addLayout(middle);

    // activated fires on a user's choice, even of the same entry again, but not on
    // setCurrentIndex. Clearing the month in chooseYear therefore does not run chooseMonth.
    connect(m_year, &QComboBox::activated, this, [this] { guarded([this] { chooseYear(); }); });
    connect(m_month, &QComboBox::activated, this, [this] { guarded([this] { chooseMonth(); }); });
    connect(m_picker, &ui::StaffGroupPicker::optionChosen, this,
            [this](ui::GroupOption o) { guarded([&] { optionChosen(o); }); });
    connect(m_picker, &ui::StaffGroupPicker::entryChosen, this,
            [this](const ui::StaffGroup& g) { guarded([&] { entryChosen(g); }); });
    connect(m_monthButtons[0], &QPushButton::clicked, this, [this] { guarded([this] { showExisting(); }); });
    connect(m_monthButtons[1], &QPushButton::clicked, this, [this] { guarded([this] { clearMonth(); }); });
    connect(m_monthButtons[2], &QPushButton::clicked, this, [this] { guarded([this] { printRegister(); }); });
    connect(m_monthButtons[3], &QPushButton::clicked, this, [this] { guarded([this] { printNotices(); }); });
    connect(m_monthButtons[4], &QPushButton::clicked, this, [this] { guarded([this] { printExtended(); }); });
    connect(m_mail, &QPushButton::clicked, this, [this] { guarded([this] { mailNotices(); }); });
    connect(rateTable, &QPushButton::clicked, this, [this] { guarded([this] { printRateTable(); }); });
    connect(defaults, &QPushButton::clicked, this, [this] { guarded([this] { applyDefaultHours(); }); });
    connect(m_divisor, &ui::Edit::left, this, [this] { guarded([this] { divisorLeft(); }); });
    connect(m_rounding, &QButtonGroup::idClicked, this,
            [this](int id) { m_work->setRounding(static_cast<RateRounding>(id)); });
}

// Joins the two texts without a separator: year 114 and month 03 give 11403. The leading zero of
// the month keeps the key length the same through the year.
QString Xc1Screen::monthKey() const { return picked(m_year) + picked(m_month); }

// The rate table and default hours buttons are not in this list, so their state does not change
// here.
void Xc1Screen::setMonthButtons(bool on) {
    for (QPushButton* b : m_monthButtons) b->setEnabled(on);
}

// Goes back to the state before a month is chosen. Month, group and list are dropped together, so
// persons listed under the old key cannot be edited under a new one.
void Xc1Screen::chooseYear() {
    m_month->setCurrentIndex(-1);
    m_picker->reset();
    m_picker->clearGroup();
    m_picker->setEnabled(false);
    setMonthButtons(false);
    m_pages->clear(overtimePersonFields());
}

// Opens the month for work but lists nobody yet; persons come from an option, a group entry or the
// 既有 button. The previous list is emptied because its figures belong to the earlier key.
void Xc1Screen::chooseMonth() {
    // A month belongs to a year: without one no month key is formed.
    if (picked(m_year).isEmpty()) {
        m_month->setCurrentIndex(-1);
        m_year->setFocus();
        return;
    }
    m_picker->reset();
    m_picker->clearGroup();
    m_picker->setEnabled(true);
    setMonthButtons(true);
    m_pages->clear(overtimePersonFields());
}

// Empties the list whatever the option. 姓氏 alone fills it again at once; the others wait for an
// entry, which arrives in entryChosen.
void Xc1Screen::optionChosen(ui::GroupOption option) {
    m_pages->clear(overtimePersonFields());
    if (option != ui::GroupOption::Surname) return;
    // Everyone whose pay class reads as a number up to 9 (a lettered class reads 0).
    const QList<int> rows = staffInNameOrder(*m_b1, [](const dbf::Table& b1, int r) {
        return leadingNumber(b1.text(r, u"支薪")) <= 9;
    });
    m_pages->setPersons(m_work->personList(rows, monthKey()));
}

// The group's own match selects the staff, without the pay class limit used in optionChosen.
void Xc1Screen::entryChosen(const ui::StaffGroup& group) {
    m_pages->setPersons(m_work->personList(staffInNameOrder(*m_b1, group.tableMatch()), monthKey()));
}

// The picker is reset because the rows now come from what the month already holds, not from a
// group.
void Xc1Screen::showExisting() {
    m_picker->reset();
    m_pages->setPersons(m_work->existing(monthKey()));
}

// Reads the month again after clearing, so the grid does not go on showing removed rows.
// Cancelling the question changes nothing.
void Xc1Screen::clearMonth() {
    if (!confirm(s("確認清除本月既有「員工加班費」??"))) return;
    m_work->clearMonth(monthKey());
    showExisting();
}

// Hands over all three hour figures of the row even if one changed, and gets the rate back from
// m_work.
void Xc1Screen::cellLeft(int page, const ui::Grid::Cell& cell) {
    if (cell.field != u"時數" && cell.field != u"時1" && cell.field != u"時2") return;
    dbf::Table* t = m_pages->grid(page)->table();
    if (!t || cell.row < 0) return;
    const QString no = t->trimmed(cell.row, u"no");
    // A row without a staff number has no key to store the hours under.
    if (no.isEmpty()) return;
    const Decimal rate = m_work->editHours(monthKey(), no, t->number(cell.row, u"時數"), t->number(cell.row, u"時1"),
                                           t->number(cell.row, u"時2"));
    // The rate goes into the page table and just this row is refreshed, so an entry does not
    // rebuild the pages.
    t->setNumber(cell.row, u"單價", rate);
    m_pages->grid(page)->refreshRow(cell.row);
}

// Marks go through m_pages because the prints filter by persons(), not by the page tables.
void Xc1Screen::markToggled(int page, int row, bool marked) { m_pages->setMark(page, row, marked); }

void Xc1Screen::applyDefaultHours() {
    // Leaves the open cell on each page first, so a pending edit is dealt with before the list
    // under it is replaced.
    for (int p = 0; p < m_pages->pageCount(); ++p) m_pages->grid(p)->leaveCell();
    const Decimal hours = m_defaultHours->number().value_or(Decimal());
    // An empty box counts as 0 and stops here, before anything is stored.
    if (hours <= Decimal(0)) return;
    dbf::RowSet persons = m_pages->persons();
    m_work->defaultHours(monthKey(), persons, hours);
    // personList takes b1 rows, so the staff numbers are turned back into rows; a number whose
    // lookup is negative drops out of the new list.
    QList<int> rows;
    const Lookups look(*m_b1, nullptr, nullptr, nullptr);
    for (int i = 0; i < persons.size(); ++i)
        if (int b = look.staff(persons.trimmed(i, u"no")); b >= 0) rows << b;
    m_pages->setPersons(m_work->personList(rows, monthKey()));
}

// The value is a divisor, so an empty box, 0 or a negative number is refused and the box returns
// to m_work's value. A typed 240 is written to 加_時 of the unit's row.
void Xc1Screen::divisorLeft() {
    const std::optional<Decimal> typed = m_divisor->number();
    if (!typed || *typed <= Decimal(0)) {
        prompt::warning(s("「除以小時數」須大於 0，未存檔!!"));
        m_divisor->setNumber(m_work->divisor());
        return;
    }
    m_a1->setNumber(unitRow(*m_a1), u"加_時", *typed);
}

// Writes text such as "114 年 03 月" by way of a1. The month's prints and the mailing call it before
// they fetch their rows.
void Xc1Screen::writePeriod() {
    payroll::writeDisplayPeriod(*m_a1, picked(m_year) + s(" 年 ") + picked(m_month) + s(" 月"));
}

// The month's rows are cut down to the persons marked in the grid, and the same rows go to the
// scratch table and to the print.
void Xc1Screen::printRegister() {
    writePeriod();
    const dbf::RowSet rows = payroll::keepMarked(m_work->registerRows(monthKey()), m_pages->persons());
    rows.writeTo(root::table(s("sql/加班")));
    printRows(s("加班_存底"), rows, *m_a1, m_preview->isChecked(), this);
}

void Xc1Screen::printNotices() {
    writePeriod();
    // The marks are applied first; paperNotices then gets the remaining rows together with the
    // unit record and the staff table loaded into memory.
    dbf::RowSet rows = payroll::keepMarked(m_work->noticeRows(monthKey()), m_pages->persons());
    rows = payroll::mailer::paperNotices(rows, *m_a1, dbf::RowSet::load(*m_b1));
    rows.writeTo(root::table(s("sql/加班")));
    printRows(s("加班_通知"), rows, *m_a1, m_preview->isChecked(), this);
}

void Xc1Screen::printExtended() {
    writePeriod();
    // The listed persons are passed into extendedRows instead of filtering its result with
    // keepMarked, and the row order is read from a1.
    const dbf::RowSet rows = m_work->extendedRows(monthKey(), m_pages->persons(), payroll::registerOrderSetting(*m_a1));
    rows.writeTo(root::table(s("sql/加班_A")));
    rows.writeTo(root::table(s("sql/加班")));
    printRows(s("加班_延長"), rows, *m_a1, m_preview->isChecked(), this);
}

// Uses neither month nor marks, so no period is written. It asks for preview or print each time
// instead of reading the 預覽列印 box.
void Xc1Screen::printRateTable() {
    const dbf::RowSet rows = m_work->rateTable();
    rows.writeTo(root::table(s("sql/加班")));
    const bool preview = payroll::askPrintChoice() == payroll::PrintChoice::Preview;
    printRows(s("加班_對照"), rows, *m_a1, preview, this);
}

void Xc1Screen::mailNotices() {
    writePeriod();
    const dbf::RowSet rows = m_work->mailRows(monthKey());
    rows.writeTo(root::table(s("sql/加班_信")));
    payroll::mailer::Notice notice;
    notice.stem = s("加");
    QList<payroll::mailer::Key> keys;
    // The number beside a key is 1 for 時數 and 2 for 單價, in line with the one decimal of the hours
    // mask and the two stored for the rate; other keys get 0. QByteArray makes == compare the text
    // and not the addresses.
    for (const char* k : {"校名", "年月", "姓名", "單位", "職稱", "月支", "月", "時數", "專業", "專", "金額", "主管", "主",
                          "應稅", "地加", "地", "加_時", "單價", "通知", "mail"})
        keys << payroll::mailer::Key{s(k), QByteArray(k) == "時數" ? 1 : QByteArray(k) == "單價" ? 2 : 0};
    notice.keys = keys;
    notice.subject = {payroll::mailer::SubjectPart::field(s("校名")), payroll::mailer::SubjectPart::field(s("年月")),
                      payroll::mailer::SubjectPart::literal(s("「依小時計加班費」通知單"))};
    payroll::mailer::run(*m_a1, rows, notice);
}

void Xc1Screen::leaving() { m_pages->close(); }

} // namespace lorq::allowances
