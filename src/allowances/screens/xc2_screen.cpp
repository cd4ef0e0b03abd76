/*
 * Takes the days of untaken leave per person for a chosen month, has LeaveWork turn them into a
 * daily rate, and prints, exports or mails the result. Lists flow from m_work into three grid
 * pages, and edits in a cell flow back under the month key and staff number. m_listed remembers
 * the group entry on show, so the default days can list it again; other ways of filling or
 * emptying the list forget it. Page cuts have to be set before the list, because setting the list
 * builds the pages.
 */
#include "allowances/screens/xc2_screen.h"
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
#include "platform/xls/workbook.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lorq::allowances {

namespace {
QString s(const char* t) { return QString::fromUtf8(t); }
const QString kPersons = QStringLiteral("加");
// `no` is not among the grid columns, but it has to be in the page table because cellLeft finds
// the person by it.
const QStringList kPageColumns{QStringLiteral("姓名"), QStringLiteral("單價"), QStringLiteral("時數"),
                               QStringLiteral("補天"), QStringLiteral("印"), QStringLiteral("no")};
// Pages cut after a pick in the group list, and after an option choice or the existing rows.
const QList<int> kPickPages{0, 29, 58};
// With 70 persons these cuts give pages of 30, 30 and 10, while the ones above give 29, 29 and 12.
const QList<int> kListPages{0, 30, 60};
} // namespace

Xc2Screen::Xc2Screen(QWidget* parent) : ui::Screen(QStringLiteral("未休假加班費計算作業"), parent) {
    auto open = [this](const char* name, dbf::OpenMode mode) {
        return &keep(dbf::Table::open(root::table(QStringLiteral("dbf/") + s(name)), mode));
    };
    m_a1 = open("a1", dbf::OpenMode::Shared);
    m_a2 = open("a2", dbf::OpenMode::Shared);
    m_a6 = open("a6", dbf::OpenMode::Shared);
    m_a7 = open("a7", dbf::OpenMode::Shared);
    m_a9 = open("a9", dbf::OpenMode::Shared);
    m_b1 = open("b1", dbf::OpenMode::Shared);
    m_a3 = open("a3", dbf::OpenMode::Shared);
    // c5 may have two fields altered below, and b3 is handed to oneDayDeduction together with a3.
    m_c5 = open("c5", dbf::OpenMode::Exclusive);
    m_b3 = open("b3", dbf::OpenMode::Exclusive);
    // Alters a field only where its definition differs. In a dbf number the width counts the
    // point, so 6 with 3 decimals holds up to 99.999, which fits the ##.### mask of the grid.
    for (const auto& f : {dbf::FieldDef::number(s("單"), 7, 2), dbf::FieldDef::number(s("天"), 6, 3)})
        if (m_c5->field(m_c5->fieldIndex(f.name)) != f) m_c5->alterField(f.name, f);
    // Created after the field check, so it works on c5 in its final structure.
    m_work = std::make_unique<LeaveWork>(*m_a1, *m_a2, *m_b1, *m_c5, *m_a6, *m_a7, *m_a9);
    build();
    // build() creates m_pages, so this cannot come earlier.
    m_pages->clear(leavePersonFields());
}

Xc2Screen::~Xc2Screen() = default;

void Xc2Screen::build() {
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    addPeriodPickers(top, s("時間："), m_year, m_month, this);
    top->addSpacing(20);
    top->addWidget(new QLabel(s("報表："), this));
    // Sets only the year printed or mailed as the period. The rows still come from monthKey(), so
    // choosing another report year does not change which records are used.
    m_reportYear = pickList(s("報表年"), yearEntries(), this);
    top->addWidget(m_reportYear);
    top->addWidget(new QLabel(s("年"), this));
    top->addStretch();
    top->addWidget(returnButton());
    layout->addLayout(top);

    auto* middle = new QHBoxLayout;
    m_picker = staffPicker(ui::ClassList::Used, m_b1, m_a9, m_a7, m_a6, this);
    m_picker->setEnabled(false);
    middle->addWidget(m_picker);

    // The rate is shown without decimals because editDays returns it as a whole number. 時數 carries
    // the day count here, under the caption 天數.
    const QList<ui::GridColumn> columns = {
        ui::GridColumn(s("姓名"), s("姓名")).locked().sized(64),
        ui::GridColumn(s("單價"), s("單價")).locked().masked(u"#,###").sized(48),
        ui::GridColumn(s("時數"), s("天數")).masked(u"##.###").sized(48),
        ui::GridColumn(s("補天"), s("補天")).masked(u"##.###").sized(48),
        ui::GridColumn(s("印"), s("印")).markColumn().sized(22),
    };
    const QList<ui::Grid*> grids = pageGrids(3, columns, {250, 420}, middle, this);
    // Each callback keeps its own copy of the page number, which cellLeft and markToggled need to
    // find the right page table.
    for (int page = 0; page < grids.size(); ++page) {
        grids[page]->afterLeave = [this, page](const ui::Grid::Cell& cell, int) { guarded([&] { cellLeft(page, cell); }); };
        grids[page]->markToggled = [this, page](int row, bool marked) { markToggled(page, row, marked); };
    }
    m_pages = std::make_unique<PersonPages>(grids, kPersons, kPageColumns);
    // These are the starting cuts; the list steps set their own before they fill the pages.
    m_pages->setStarts(kListPages);

    auto* side = new QVBoxLayout;
    side->addWidget(new QLabel(s("支給標準內容"), this));
    addStandardChecks(side, *m_a1,
                      {{s("月支薪額"), s("休_月")}, {s("專業加給"), s("休_專")}, {s("職務加給"), s("休_主")},
                       {s("地域加給"), s("休_地")}, {s("技術加給"), s("休_技")}, {s("警勤加給"), s("休_警")}},
                      s("休_地"), this);
    auto* taxable = new ui::BoundCheck(s("是否應稅"), *m_a1, s("休_稅"), this);
    taxable->setObjectName(s("是否應稅"));
    side->addWidget(taxable);
    side->addWidget(new QLabel(s("單價"), this));
    auto* daysRow = new QHBoxLayout;
    daysRow->addWidget(new QLabel(s("除以天數"), this));
    auto* divisor = new ui::BoundEdit(*m_a1, s("休_天"), this);
    divisor->setObjectName(s("除以天數"));
    divisor->setInputMethod(false);
    daysRow->addWidget(divisor);
    side->addLayout(daysRow);
    // Shown as the unit has always seen it; the daily rate rules round by themselves.
    auto* rounding = new QButtonGroup(this);
    for (const char* caption : {"四捨五入", "取整數", "小數二位"}) {
        auto* r = new QRadioButton(s(caption), this);
        r->setObjectName(s(caption));
        rounding->addButton(r);
        side->addWidget(r);
    }
    rounding->buttons().first()->setChecked(true);
    auto* subsidyRow = new QHBoxLayout;
    subsidyRow->addWidget(new QLabel(s("休假補助(應稅)"), this));
    auto* subsidy = new ui::BoundEdit(*m_a1, s("補單"), this);
    subsidy->setObjectName(s("休假補助(應稅)"));
    subsidy->setInputMethod(false);
    subsidyRow->addWidget(subsidy);
    side->addLayout(subsidyRow);
    // Starts unchecked, and a toggle does no more than pass the new state to m_work; the list on
    // show is not rebuilt by it.
    m_labour = new QCheckBox(s("依勞基法"), this);
    m_labour->setObjectName(s("依勞基法"));
    side->addWidget(m_labour);
    m_preview = new QCheckBox(s("預覽列印"), this);
    m_preview->setObjectName(s("預覽列印"));
    side->addWidget(m_preview);

    auto* buttons = new QGridLayout;
    // Captions and connections are tied by index: 0 clears, 1 shows the existing rows, 2 and 3
    // print, and the last mails.
    m_monthButtons =
        monthButtons({s("清除本項金額"), s("顯示本項既有"), s("列印存底"), s("列印通知單"), s("E-mail 分送通知")}, buttons, this);
    m_mail = m_monthButtons.last();
    m_mail->setVisible(mailFoldersExist());
    QPushButton* rateTable = ui::button(s("對照表"), this);
    QPushButton* oneDay = ui::button(s("一日所得"), this);
    // Five month buttons at two a row reach into row 2, so these two go into row 3.
    buttons->addWidget(rateTable, 3, 0);
    buttons->addWidget(oneDay, 3, 1);
    side->addLayout(buttons);
    QPushButton* defaults = nullptr;
    m_defaultDays = addDefaultRow(side, s("預設天數"), u"##.###", s("預設天"), defaults, this);
    addNoticeRemark(side, *m_a1, this);
    side->addStretch();
    middle->addLayout(side);
    layout->addLayout(middle);

    // activated answers the user's choice and not setCurrentIndex, so the resets inside the
    // handlers do not call one another.
    connect(m_year, &QComboBox::activated, this, [this] { guarded([this] { chooseYear(); }); });
    connect(m_month, &QComboBox::activated, this, [this] { guarded([this] { chooseMonth(); }); });
    connect(m_picker, &ui::StaffGroupPicker::optionChosen, this,
            [this](ui::GroupOption o) { guarded([&] { optionChosen(o); }); });
    connect(m_picker, &ui::StaffGroupPicker::entryChosen, this,
            [this](const ui::StaffGroup& g) { guarded([&] { entryChosen(g); }); });
    connect(m_monthButtons[0], &QPushButton::clicked, this, [this] { guarded([this] { clearMonth(); }); });
    connect(m_monthButtons[1], &QPushButton::clicked, this, [this] { guarded([this] { showExisting(); }); });
    connect(m_monthButtons[2], &QPushButton::clicked, this, [this] { guarded([this] { printRegister(); }); });
    connect(m_monthButtons[3], &QPushButton::clicked, this, [this] { guarded([this] { printNotices(); }); });
    connect(m_mail, &QPushButton::clicked, this, [this] { guarded([this] { mailNotices(); }); });
    connect(rateTable, &QPushButton::clicked, this, [this] { guarded([this] { printRateTable(); }); });
    connect(oneDay, &QPushButton::clicked, this, [this] { guarded([this] { oneDayDeduction(); }); });
    connect(defaults, &QPushButton::clicked, this, [this] { guarded([this] { applyDefaultDays(); }); });
    connect(m_labour, &QCheckBox::toggled, this, [this](bool on) { m_work->setLabourStandards(on); });
}

// Year 114 and month 07 give 11407, the key under which days are read and stored.
QString Xc2Screen::monthKey() const { return picked(m_year) + picked(m_month); }

void Xc2Screen::setMonthButtons(bool on) {
    for (QPushButton* b : m_monthButtons) b->setEnabled(on);
}

// Drops everything that belonged to the old month, since a later edit would otherwise be stored
// under a different key than the one the list was made for.
void Xc2Screen::chooseYear() {
    m_month->setCurrentIndex(-1);
    m_picker->reset();
    m_picker->clearGroup();
    m_picker->setEnabled(false);
    setMonthButtons(false);
    m_listed.reset();
    // Copies the position, not the text, so both year lists need the same entries in the same
    // order. The report year can still be changed on its own afterwards.
    m_reportYear->setCurrentIndex(m_year->currentIndex());
    m_pages->clear(leavePersonFields());
}

// Leaves the list empty; it is filled by an option, a group entry or the button for existing rows.
void Xc2Screen::chooseMonth() {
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
    m_listed.reset();
    m_pages->clear(leavePersonFields());
}

void Xc2Screen::optionChosen(ui::GroupOption option) {
    m_listed.reset();
    // Set before clear(), which rebuilds the pages with the cuts then in force.
    m_pages->setStarts(kListPages);
    m_pages->clear(leavePersonFields());
    // Options other than 姓氏 end with an empty list and wait for an entry of the group list.
    if (option != ui::GroupOption::Surname) return;
    // Every staff member whose class reads as a number up to 4 (a letter or no class reads 0).
    const QList<int> rows = staffInNameOrder(*m_b1, [](const dbf::Table& b1, int r) {
        return leadingNumber(b1.text(r, u"支薪")) <= 4;
    });
    m_pages->setPersons(m_work->personList(rows, monthKey()));
}

// Shared by a pick in the group list and by applyDefaultDays. In the second case `group` refers to
// the value inside m_listed, so m_listed must not be reset in here while `group` is still needed.
void Xc2Screen::listGroup(const ui::StaffGroup& group) {
    m_listed = group;
    m_pages->setStarts(kPickPages);
    m_pages->setPersons(m_work->personList(staffInNameOrder(*m_b1, group.tableMatch()), monthKey()));
}

void Xc2Screen::entryChosen(const ui::StaffGroup& group) { listGroup(group); }

// The rows shown no longer stem from a group, so both the picker and m_listed are reset; default
// days given afterwards go to the persons listed and not to an earlier group.
void Xc2Screen::showExisting() {
    m_picker->reset();
    m_listed.reset();
    m_pages->setStarts(kListPages);
    m_pages->setPersons(m_work->existing(monthKey()));
}

// Once confirmed, the month is cleared first and then read again, so the pages show the state
// after the clearing.
void Xc2Screen::clearMonth() {
    if (!confirm(s("確認清除本月份既有「未休假加班費」??"))) return;
    m_work->clearMonth(monthKey());
    showExisting();
}

// Stores one edited figure at once. Columns other than 時數 and 補天 fall through without effect, as
// does a row that has no staff number.
void Xc2Screen::cellLeft(int page, const ui::Grid::Cell& cell) {
    dbf::Table* t = m_pages->grid(page)->table();
    if (!t || cell.row < 0) return;
    const QString no = t->trimmed(cell.row, u"no");
    if (no.isEmpty()) return;
    if (cell.field == u"時數") {
        // The days are stored and the resulting rate comes back in one call; the row is then
        // refreshed so the new rate appears beside the days.
        const int64_t rate = m_work->editDays(monthKey(), no, t->number(cell.row, u"時數"));
        t->setNumber(cell.row, u"單價", Decimal(rate));
        m_pages->grid(page)->refreshRow(cell.row);
    } else if (cell.field == u"補天") {
        // Subsidy days return no rate, so nothing else in the row needs updating.
        m_work->editSubsidyDays(monthKey(), no, t->number(cell.row, u"補天"));
    }
}

// The mark has to reach persons(), which keepMarked reads for the register and the notices.
void Xc2Screen::markToggled(int page, int row, bool marked) { m_pages->setMark(page, row, marked); }

// Stores the default for the persons on show, then lists them again so that days and rates come
// from m_work.
void Xc2Screen::applyDefaultDays() {
    // Runs first so that an edit still open in a cell is dealt with before the default is applied
    // and the pages are replaced.
    for (int p = 0; p < m_pages->pageCount(); ++p) m_pages->grid(p)->leaveCell();
    const Decimal days = m_defaultDays->number().value_or(Decimal());
    // An empty, zero or negative default leaves the records as they are.
    if (days <= Decimal(0)) return;
    m_work->defaultDays(monthKey(), m_pages->persons(), days);
    // With a group remembered, its match is run again over b1; without one, the staff numbers on
    // show are looked up instead.
    if (m_listed) {
        listGroup(*m_listed);
        return;
    }
    // No list entry: the present persons, refreshed from the ledger.
    QList<int> rows;
    // Only staff() is used, so the other tables are passed as null. A number that gives a negative
    // row is skipped.
    const Lookups look(*m_b1, nullptr, nullptr, nullptr);
    for (int i = 0; i < m_pages->persons().size(); ++i)
        if (int b = look.staff(m_pages->persons().trimmed(i, u"no")); b >= 0) rows << b;
    // This path also uses the cuts of 29, so a list that stood at 30 on its first page moves one
    // person to the second.
    m_pages->setStarts(kPickPages);
    m_pages->setPersons(m_work->personList(rows, monthKey()));
}

// Prints the marked rows and then exports those same rows to a spreadsheet file.
void Xc2Screen::printRegister() {
    payroll::buildSignature(*m_a1, payroll::SignatureForm::SevenCaptions);
    // Runs before registerRows, so the rows it removes cannot appear in the print or the export.
    m_work->removeEmptyRows();
    // The period holds the report year alone, for example "114 年", and no month.
    payroll::writeDisplayPeriod(*m_a1, picked(m_reportYear) + s(" 年"));
    const dbf::RowSet rows = payroll::keepMarked(m_work->registerRows(monthKey()), m_pages->persons());
    rows.writeTo(root::table(s("sql/加a")));
    printRows(s("未休_存底"), rows, *m_a1, m_preview->isChecked(), this);
    const QString file = root::file(s("未休假加班費.xls"));
    xls::exportRows(rows, file);
    // The file has to be written by now, because the program is started only on an existing file.
    // Where none is started, the user sees the message with the path.
    openSpreadsheet(*m_a1, file, s("「未休假加班費」檔案產出於 %1!!").arg(QDir::toNativeSeparators(file)));
}

void Xc2Screen::printNotices() {
    payroll::writeDisplayPeriod(*m_a1, picked(m_reportYear) + s(" 年"));
    // The marks decide first who gets a notice; paperNotices then works on what is left, with the
    // unit record and the staff table at hand.
    dbf::RowSet rows = payroll::keepMarked(m_work->noticeRows(monthKey()), m_pages->persons());
    rows = payroll::mailer::paperNotices(rows, *m_a1, dbf::RowSet::load(*m_b1));
    rows.writeTo(root::table(s("sql/加a")));
    printRows(s("未休_通知"), rows, *m_a1, m_preview->isChecked(), this);
}

// Takes no month key and no marks, so it can be printed before a month is chosen.
void Xc2Screen::printRateTable() {
    const dbf::RowSet rows = m_work->rateTable();
    rows.writeTo(root::table(s("sql/加班")));
    const bool preview = payroll::askPrintChoice() == payroll::PrintChoice::Preview;
    printRows(s("未休_對照"), rows, *m_a1, preview, this);
}

void Xc2Screen::mailNotices() {
    payroll::writeDisplayPeriod(*m_a1, picked(m_reportYear) + s(" 年 "));
    // The listed persons go into mailRows directly; no keepMarked follows.
    const dbf::RowSet rows = m_work->mailRows(monthKey(), m_pages->persons());
    rows.writeTo(root::table(s("sql/加a")));
    payroll::mailer::Notice notice;
    notice.stem = s("休");
    // 天 and 補天 get 3, matching the three decimals of their grid masks, and the other keys get 0.
    // The comparison goes through QByteArray because == on two char pointers would compare
    // addresses.
    for (const char* k : {"校名", "年月", "姓名", "單位", "職稱", "月支", "月", "天", "專業", "專", "補單", "主管", "主",
                          "補天", "應發", "地加", "地", "應稅", "單", "通知", "mail"})
        notice.keys << payroll::mailer::Key{s(k), (QByteArray(k) == "天" || QByteArray(k) == "補天") ? 3 : 0};
    notice.subject = {payroll::mailer::SubjectPart::field(s("校名")), payroll::mailer::SubjectPart::field(s("年月")),
                      payroll::mailer::SubjectPart::literal(s("「未休假加班費」通知單"))};
    payroll::mailer::run(*m_a1, rows, notice);
}

// Works from b3 and a3 without a month key, so neither the chosen month nor the list on show is
// passed on.
void Xc2Screen::oneDayDeduction() {
    if (!confirm(s("確認製作「非固定扣項一日所得」??"))) return;
    m_work->oneDayDeduction(*m_b3, *m_a3);
    // Reached only if the step before returns normally; a failure it throws ends in the warning of
    // guarded instead.
    prompt::message(s("「非固定扣項一日所得」製作完成"), prompt::kTitle, prompt::Icon::Information);
}

void Xc2Screen::leaving() { m_pages->close(); }

} // namespace lorq::allowances
