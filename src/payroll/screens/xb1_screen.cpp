/*
 * Runs the screen on which one month's fixed pay is computed, queried, edited and deleted. The
 * chosen year and month form a key, and MonthWork uses it to work on b4. A query result is written
 * to a scratch table that the grid opens, and edits go back to b4 by staff number and month. The
 * view and the staff group decide what a query returns, while m_shownKey keeps the month of the
 * rows on display. Steps started from the buttons, combo boxes and picker pass lorq::Error to
 * guarded(), which shows it as a warning.
 */
#include "payroll/screens/xb1_screen.h"
#include "platform/ui/widgets.h"
#include "payroll/fixed_pay_table.h"
#include "payroll/handover.h"
#include "payroll/month_work.h"
#include "payroll/records.h"
#include "platform/core/error.h"
#include "platform/core/rocdate.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "platform/services/prompt.h"
#include "platform/ui/edit.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lorq::payroll {

namespace {

const QString kCaption = QStringLiteral("計算、查詢「固定薪資」項目");
const QString kNo = QStringLiteral("no");
const QString kName = QStringLiteral("姓名");

// The employment-savings tables of the Bank of Taiwan's program, which the hand-over works
// on while this screen holds them.
const QStringList kSavingsTables = {QStringLiteral("台銀/rpmrdb"), QStringLiteral("台銀/rpsrdb"),
                                    QStringLiteral("台銀/rpurdb")};

using ui::button;

QLabel* label(const QString& text, QWidget* parent) { return new QLabel(text, parent); }

// The box starts at 0 and is given its object name here, by which it can be found among the
// screen's children.
ui::Edit* numberBox(const QString& name, const ui::NumberMask& mask, int width, QWidget* parent) {
    auto* e = new ui::Edit(parent);
    e->setObjectName(name);
    e->setNumberMask(mask);
    e->setNumber(Decimal());
    e->setFixedWidth(width);
    return e;
}

// An emptied box counts as 0, so the callers need no case for a missing number.
Decimal numberIn(const ui::Edit* e) { return e->number().value_or(Decimal()); }

void ask(const QString& text, prompt::Icon icon) {
    prompt::ask({prompt::kTitle, text, prompt::Buttons::Ok, icon, prompt::Answer::Ok});
}

// Any answer but OK counts as a refusal. `preselected` is the answer offered first; the steps that
// are hard to undo pass Cancel.
bool confirm(const QString& text, prompt::Icon icon, prompt::Answer preselected) {
    return prompt::ask({prompt::kTitle, text, prompt::Buttons::OkCancel, icon, preselected}) == prompt::Answer::Ok;
}

void uncheckAll(QButtonGroup* group) {
    if (QAbstractButton* b = group->checkedButton()) {
        // An exclusive button group does not let its checked button be unchecked, so exclusivity
        // is lifted for the moment of the change.
        group->setExclusive(false);
        b->setChecked(false);
        group->setExclusive(true);
    }
}

} // namespace

Xb1Screen::Xb1Screen(HandOver openHandOver, QWidget* parent)
    : ui::Screen(kCaption, parent), m_openHandOver(std::move(openHandOver)) {
    // From this screen on, rows marked deleted are hidden from every table access of the run.
    dbf::setHideDeleted(true);
    // Loaded before build(), which makes one check box or button for each correction in this list.
    const QList<DatedCorrection> corrections = loadCorrections(correctionsFile());
    for (const DatedCorrection& c : corrections) m_corrections.append({c});
    openTables();
    // MonthWork is given the tables themselves, so openTables() must have set these pointers
    // first.
    m_work = std::make_unique<MonthWork>(*m_a1, *m_a2, *m_b1, *m_b2, *m_b4);
    m_gridPath = root::table(QStringLiteral("sql/查詢"));
    build();
    // Comes after build(), because the grid it fills is created there.
    showEmptyGrid();
}

// Defined in this source, where MonthWork is a complete type, as a unique_ptr needs in order to
// delete it.
Xb1Screen::~Xb1Screen() = default;

void Xb1Screen::openTables() {
    auto open = [this](const QString& name, dbf::OpenMode mode) {
        // keep() returns a reference to the table, and the members store its address.
        return &keep(dbf::Table::open(root::table(QStringLiteral("dbf/") + name), mode));
    };
    m_a1 = open(QStringLiteral("a1"), dbf::OpenMode::Shared);
    m_a2 = open(QStringLiteral("a2"), dbf::OpenMode::Shared);
    m_a6 = open(QStringLiteral("a6"), dbf::OpenMode::Shared);
    m_a7 = open(QStringLiteral("a7"), dbf::OpenMode::Shared);
    m_a9 = open(QStringLiteral("a9"), dbf::OpenMode::Shared);
    m_b1 = open(QStringLiteral("b1"), dbf::OpenMode::Shared);
    // b2 and b4 are opened exclusively, so other users cannot open them while this screen is up;
    // the tables above are shared.
    m_b2 = open(QStringLiteral("b2"), dbf::OpenMode::Exclusive);
    m_b4 = open(QStringLiteral("b4"), dbf::OpenMode::Exclusive);
    // An installation that does not use the savings program has none of its tables.
    for (const QString& name : kSavingsTables) {
        const QString path = root::table(name);
        // No member points to these tables: the screen just keeps them open.
        if (dbf::Table::exists(path)) keep(dbf::Table::open(path, dbf::OpenMode::Exclusive));
    }
}

void Xb1Screen::build() {
    auto* layout = new QVBoxLayout(this);

    // The month and the buttons.
    auto* top = new QHBoxLayout;
    top->addWidget(label(QStringLiteral("薪資月份："), this));
    m_year = new QComboBox(this);
    m_year->setObjectName(QStringLiteral("年"));
    m_year->addItems(ui::yearEntries());
    // Starts without a choice; year() then returns an empty text, which computeMonth() tests for.
    // The month box works the same way.
    m_year->setCurrentIndex(-1);
    top->addWidget(m_year);
    top->addWidget(label(QStringLiteral("年"), this));
    m_month = new QComboBox(this);
    m_month->setObjectName(QStringLiteral("月"));
    m_month->addItems(ui::monthEntries());
    m_month->setCurrentIndex(-1);
    top->addWidget(m_month);
    top->addWidget(label(QStringLiteral("月"), this));
    top->addStretch();
    m_compute = button(QStringLiteral("計算當月固定薪資"), this);
    m_delete = button(QStringLiteral("刪除當月固定薪資"), this);
    m_person = button(QStringLiteral("計算個人"), this);
    m_add = button(QStringLiteral("新增個人"), this);
    m_handOver = button(QStringLiteral("聘僱儲金讀至台銀"), this);
    for (QPushButton* b : {m_compute, m_delete, m_person, m_add, m_handOver}) top->addWidget(b);
    top->addWidget(returnButton());
    layout->addLayout(top);

    // The view, the day inputs and the dated corrections.
    auto* middle = new QHBoxLayout;
    m_viewBox = new QGroupBox(QStringLiteral("內容"), this);
    m_viewBox->setObjectName(QStringLiteral("內容"));
    auto* viewRow = new QHBoxLayout(m_viewBox);
    m_views = new QButtonGroup(this);
    for (MonthView v : {MonthView::Payable, MonthView::Deductions, MonthView::Other}) {
        auto* r = new QRadioButton(viewCaption(v), m_viewBox);
        r->setObjectName(viewCaption(v));
        // The button's id is the view's enum value, so the click handler can cast the id straight
        // back to a MonthView.
        m_views->addButton(r, int(v));
        viewRow->addWidget(r);
    }
    middle->addWidget(m_viewBox);

    auto* days = new QGroupBox(this);
    auto* dayRow = new QHBoxLayout(days);
    m_paid = numberBox(QStringLiteral("破月"), ui::NumberMask::of(u"##.####"), 70, days);
    m_monthDays = numberBox(QStringLiteral("月天數"), ui::NumberMask(), 40, days);
    m_health = numberBox(QStringLiteral("健保"), ui::NumberMask::of(u"##.#"), 50, days);
    m_savings = numberBox(QStringLiteral("離儲"), ui::NumberMask::of(u"##.#"), 50, days);
    m_pension = numberBox(QStringLiteral("勞工退休"), ui::NumberMask::of(u"##"), 36, days);
    m_labour = numberBox(QStringLiteral("勞工保險"), ui::NumberMask::of(u"##"), 36, days);
    // The two labour counts are out of 30 whatever the month's length. chooseMonth() leaves them
    // alone, so a changed value stays for the next month chosen.
    m_pension->setNumber(Decimal(30));
    m_labour->setNumber(Decimal(30));
    dayRow->addWidget(label(QStringLiteral("破月"), days));
    dayRow->addWidget(m_paid);
    dayRow->addWidget(label(QStringLiteral("天"), days));
    dayRow->addWidget(label(QStringLiteral("/"), days));
    dayRow->addWidget(m_monthDays);
    dayRow->addWidget(label(QStringLiteral("健保"), days));
    dayRow->addWidget(m_health);
    dayRow->addWidget(label(QStringLiteral("離儲"), days));
    dayRow->addWidget(m_savings);
    dayRow->addWidget(label(QStringLiteral("勞工退休"), days));
    dayRow->addWidget(m_pension);
    dayRow->addWidget(label(QStringLiteral("勞工保險"), days));
    dayRow->addWidget(m_labour);
    dayRow->addWidget(label(QStringLiteral("/30"), days));
    middle->addWidget(days);

    auto* corrections = new QVBoxLayout;
    for (CorrectionControl& c : m_corrections) {
        const QString caption = c.correction.caption();
        // A catch-up is an option that computeMonth() reads when it runs, hence a check box; the
        // other kinds act at once, hence buttons. All start hidden until showCorrections() finds
        // them applicable.
        if (c.correction.kind == CorrectionKind::HealthCatchUp) {
            c.check = new QCheckBox(caption, this);
            c.check->setObjectName(caption);
            c.check->hide();
            corrections->addWidget(c.check);
        } else {
            c.button = button(caption, this);
            c.button->hide();
            corrections->addWidget(c.button);
            // The handlers capture copies of the correction and the button pointer, because `c` is
            // a reference that ends with this loop pass.
            const DatedCorrection correction = c.correction;
            QPushButton* b = c.button;
            if (correction.kind == CorrectionKind::HealthDifference)
                connect(b, &QPushButton::clicked, this, [this, correction] { runDifference(correction); });
            else
                connect(b, &QPushButton::clicked, this, [this, correction, b] { runTaxableCorrection(correction, b); });
        }
    }
    middle->addLayout(corrections);
    middle->addStretch();
    layout->addLayout(middle);

    // The staff group picker with the override of the supplementary premium, and the grid.
    auto* body = new QHBoxLayout;
    auto* side = new QVBoxLayout;
    m_picker = new ui::StaffGroupPicker(this);
    m_picker->setObjectName(QStringLiteral("範圍"));
    m_picker->setSources(m_b1, m_a9, m_a7, m_a6);
    m_picker->setFixedWidth(230);
    side->addWidget(m_picker, 1);

    m_override = new QWidget(this);
    m_override->setObjectName(QStringLiteral("補充保費調整"));
    auto* box = new QGridLayout(m_override);
    box->setContentsMargins(0, 0, 0, 0);
    m_overrideNoLabel = new QLabel(m_override);
    m_overrideNoLabel->setObjectName(QStringLiteral("補保編號"));
    m_overrideName = new QLabel(m_override);
    m_overrideName->setObjectName(QStringLiteral("補保姓名"));
    const ui::NumberMask amount = ui::NumberMask::forField(10, 0);
    m_premium = numberBox(QStringLiteral("補充保費"), amount, 100, m_override);
    m_premiumBase = numberBox(QStringLiteral("補保保額"), amount, 100, m_override);
    box->addWidget(m_overrideNoLabel, 0, 0);
    box->addWidget(m_overrideName, 0, 1);
    box->addWidget(label(QStringLiteral("補充保費"), m_override), 1, 0);
    box->addWidget(m_premium, 1, 1);
    box->addWidget(label(QStringLiteral("補保保額"), m_override), 2, 0);
    box->addWidget(m_premiumBase, 2, 1);
    m_override->setFixedWidth(230);
    m_override->hide();
    side->addWidget(m_override);
    body->addLayout(side);

    m_grid = new ui::Grid(this);
    m_grid->setObjectName(QStringLiteral("grid"));
    body->addWidget(m_grid, 1);
    layout->addLayout(body, 1);
    resize(1280, 690);

    // activated() comes from a choice by the user and not from setCurrentIndex(), so deleteMonth()
    // can reset both boxes without starting these steps.
    connect(m_year, &QComboBox::activated, this, [this] { guarded([this] { chooseYear(); }); });
    connect(m_month, &QComboBox::activated, this, [this] { guarded([this] { chooseMonth(); }); });
    connect(m_compute, &QPushButton::clicked, this, [this] { guarded([this] { computeMonth(); }); });
    connect(m_delete, &QPushButton::clicked, this, [this] { guarded([this] { deleteMonth(); }); });
    connect(m_person, &QPushButton::clicked, this, [this] { guarded([this] { recomputePerson(); }); });
    connect(m_add, &QPushButton::clicked, this, [this] { guarded([this] { addPersons(); }); });
    connect(m_handOver, &QPushButton::clicked, this, [this] { guarded([this] { handOver(); }); });
    // idClicked() likewise needs a real click; code that checks a view button has to call
    // chooseView() itself.
    connect(m_views, &QButtonGroup::idClicked, this, [this](int id) { guarded([this, id] { chooseView(MonthView(id)); }); });
    connect(m_picker, &ui::StaffGroupPicker::optionChosen, this,
            [this](ui::GroupOption o) { guarded([this, o] { optionChosen(o); }); });
    connect(m_picker, &ui::StaffGroupPicker::entryChosen, this,
            [this](const ui::StaffGroup& g) { guarded([this, g] { entryChosen(g); }); });
    connect(m_grid, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& i) { guarded([this, i] { gridClicked(i); }); });
    m_grid->afterLeave = [this](const ui::Grid::Cell& cell, int target) { cellLeft(cell, target); };
    connect(m_paid, &ui::Edit::left, this, [this] { paidDaysLeft(); });
    // The flag tells storeOverride() which box was left: true for the premium, false for its
    // insured base.
    connect(m_premium, &ui::Edit::left, this, [this] { guarded([this] { storeOverride(true); }); });
    connect(m_premiumBase, &ui::Edit::left, this, [this] { guarded([this] { storeOverride(false); }); });

    // Brings the screen to the state it has without a month: no view, and the month's controls
    // disabled.
    chooseView(MonthView::None);
    setMonthControlsEnabled(false);
}

void Xb1Screen::leaving() {
    // A hand-over screen still open over this one is left with it.
    for (ui::Screen* opened : findChildren<ui::Screen*>(Qt::FindDirectChildrenOnly))
        if (!opened->isReleased()) opened->release();
    m_grid->closeTable();
}

// Catches lorq::Error alone; other exceptions pass through. What the step did before the error is
// not undone here.
void Xb1Screen::guarded(const std::function<void()>& step) {
    try {
        step();
    } catch (const Error& e) {
        prompt::warning(e.message());
    }
}

QString Xb1Screen::year() const { return m_year->currentIndex() < 0 ? QString() : m_year->currentText(); }
QString Xb1Screen::month() const { return m_month->currentIndex() < 0 ? QString() : m_month->currentText(); }
QString Xb1Screen::key() const { return chosenMonthKey(year(), month()); }

// ---- Choosing the month ------------------------------------------------------------------

void Xb1Screen::chooseYear() { clear(); }

// Puts everything that depends on the month back to its start. The year and month boxes are
// untouched, so chooseMonth() can call this first and then read the new choice.
void Xb1Screen::clear() {
    showEmptyGrid();
    m_picker->reset();
    uncheckAll(m_views);
    chooseView(MonthView::None);
    setMonthControlsEnabled(false);
}

// The compute button is not among these, because a month without rows is the one that can be
// computed.
void Xb1Screen::setMonthControlsEnabled(bool on) {
    m_delete->setEnabled(on);
    m_handOver->setEnabled(on);
    m_viewBox->setEnabled(on);
    m_picker->setEnabled(on);
}

void Xb1Screen::chooseMonth() {
    clear();
    // No rows yet: the focus goes to the compute button and the other month controls stay
    // disabled, as clear() left them.
    if (!m_work->hasRows(key())) {
        m_compute->setFocus();
    } else {
        setMonthControlsEnabled(true);
        // Moves the focus without choosing the view, so the grid stays empty until a view is
        // clicked.
        m_views->button(int(MonthView::Payable))->setFocus();
    }
    const Decimal days(chosenMonthDays(year(), month()));
    // All four boxes start at the month's length, which stands for a full month: 31 of 31 days,
    // for example, until the clerk enters fewer.
    for (ui::Edit* e : {m_monthDays, m_paid, m_health, m_savings}) e->setNumber(days);
    showCorrections();
}

void Xb1Screen::paidDaysLeft() {
    // An empty, zero or negative entry, or one made before a month is chosen, becomes 0.
    if (numberIn(m_paid) <= Decimal() || year().isEmpty() || month().isEmpty()) m_paid->setNumber(Decimal());
}

DayCounts Xb1Screen::dayCounts() const {
    // Filled by position with six values of one type: month days, paid, health, savings, pension,
    // labour. Two swapped entries would still compile and give wrong pay.
    return {numberIn(m_monthDays), numberIn(m_paid), numberIn(m_health),
            numberIn(m_savings),   numberIn(m_pension), numberIn(m_labour)};
}

// ---- The month and the person ------------------------------------------------------------

void Xb1Screen::computeMonth() {
    // A missing year or month brings no message; the focus moves to the box still to be filled.
    if (year().isEmpty()) {
        m_year->setFocus();
        return;
    }
    if (month().isEmpty()) {
        m_month->setFocus();
        return;
    }
    const std::optional<PayMonth> payMonth = chosenPayMonth(year(), month());
    if (!payMonth) return;
    // A month that has rows is refused, so that its people do not get a second set beside the
    // first.
    if (m_work->hasRows(key())) {
        ask(QStringLiteral("本月份已有資料，應先「刪除當月固定薪資」後方可再計算!!"), prompt::Icon::Critical);
        return;
    }
    if (!confirm(QStringLiteral("確認重新計算 ") + year() + QStringLiteral(" 年 ") + month() +
                     QStringLiteral(" 月「固定薪資」??"),
                 prompt::Icon::Question, prompt::Answer::Ok))
        return;
    m_work->computeMonth(*payMonth);
    // The catch-up changes rows of b4, so it can run just after the month is computed. The box
    // must be showing, ticked and meant for the chosen month; isHidden() tests the box's own
    // state, not that of its window.
    for (const CorrectionControl& c : std::as_const(m_corrections))
        if (c.check && !c.check->isHidden() && c.check->isChecked() && c.correction.target == key())
            applyHealthCatchUp(*m_b4, c.correction);
    ask(QStringLiteral("當月薪資計算完畢!!"), prompt::Icon::Information);

    showEmptyGrid();
    m_picker->clearList();
    setMonthControlsEnabled(true);
    // Checking the button from code raises no click signal, so chooseView() follows explicitly.
    m_views->button(int(MonthView::Payable))->setChecked(true);
    chooseView(MonthView::Payable);
    // Surname is the option for which optionChosen() runs a query over all staff, so the computed
    // month ends up shown in full.
    m_picker->chooseOption(ui::GroupOption::Surname);
}

void Xb1Screen::deleteMonth() {
    if (!confirm(QStringLiteral("確認刪除 ") + year() + QStringLiteral(" 年 ") + month() +
                     QStringLiteral(" 月「固定薪資」??"),
                 prompt::Icon::Critical, prompt::Answer::Cancel))
        return;
    // Must come before the boxes are reset below, since key() is read from them.
    m_work->deleteMonth(key());
    clear();
    m_year->setCurrentIndex(-1);
    m_month->setCurrentIndex(-1);
    for (const CorrectionControl& c : std::as_const(m_corrections)) {
        if (c.check) c.check->hide();
        // Check boxes and difference buttons belong to one target month, and now no month is
        // chosen. The taxable-income buttons do not depend on the choice and stay as they are.
        if (c.button && c.correction.kind == CorrectionKind::HealthDifference) c.button->hide();
    }
    m_year->setFocus();
}

void Xb1Screen::recomputePerson() {
    dbf::Table* grid = m_grid->table();
    const int row = m_grid->currentTableRow();
    // Needs a current row with a name; an empty grid or a row without one ends the step silently.
    if (!grid || row < 0 || !grid->hasField(kName) || grid->trimmed(row, kName).isEmpty()) return;
    const std::optional<PayMonth> payMonth = chosenPayMonth(year(), month());
    if (!payMonth) return;
    // The day boxes apply to this one person, so a partial month is entered there before the
    // button is pressed.
    m_work->recomputePerson(*payMonth, grid->trimmed(row, kNo), dayCounts());
    // The recomputed row is in b4 while the grid shows a copy, so the query is run again.
    queryThroughPicker();
}

void Xb1Screen::addPersons() {
    dbf::Table* grid = m_grid->table();
    // People are added to the result of a query for one chosen group. Without a group, or with the
    // placeholder grid, there is nothing to add to.
    if (!m_groupChosen || !m_queried || !grid) return;
    // The namespace is spelled out because the member function of the same name hides the free
    // one.
    payroll::addPersons(*grid, *m_b1, m_group.predicate());
    m_grid->refresh();
    if (m_grid->model()->rowCount() > 0) m_grid->setCurrentIndex(m_grid->model()->index(0, 0));
}

void Xb1Screen::handOver() {
    // The month is set before the other screen opens, so it is already there when that screen is
    // created.
    handover::setMonth(year(), month());
    if (m_openHandOver) m_openHandOver(this);
}

// ---- Views, picker and query -------------------------------------------------------------

void Xb1Screen::chooseView(MonthView view) {
    // Forgets the person of the override first, so that no amount typed for the old view is stored
    // from here on.
    clearOverride();
    m_override->hide();
    // Set before the query at the end, because runQuery() picks its fields by m_view.
    m_view = view;
    QList<ui::GridColumn> columns;
    // The number and name are locked and not written back: the number is the key by which edits
    // find their row in b4.
    columns << ui::GridColumn(kNo, QStringLiteral("編號")).locked().noWriteBack().sized(56)
            << ui::GridColumn(kName, QStringLiteral("姓名")).locked().noWriteBack().sized(96);
    for (const ViewColumn& v : viewColumns(view)) {
        ui::GridColumn c(v.field, v.caption);
        c.blankZero = true;
        c.width = 72;
        columns << c;
    }
    if (view == MonthView::Other) m_override->show();
    // Without a view there are no pay columns and nothing to query, so the columns are set and the
    // grid's table is left alone.
    if (view == MonthView::None) {
        m_grid->setColumns(columns);
        return;
    }
    // The rows of another view do not carry this view's fields.
    showEmptyGrid();
    m_grid->setColumns(columns);
    queryThroughPicker();
}

void Xb1Screen::optionChosen(ui::GroupOption option) {
    // The other options first need an entry from the list, which arrives through entryChosen();
    // nothing is queried until then.
    if (option != ui::GroupOption::Surname) return;
    m_group = ui::StaffGroup();
    // Everybody is not a group, and addPersons() refuses to work without one.
    m_groupChosen = false;
    runQuery();
}

void Xb1Screen::entryChosen(const ui::StaffGroup& group) {
    m_group = group;
    m_groupChosen = true;
    runQuery();
}

// The query as the picker's current choice gives it: the list's current entry chosen again,
// or, with an empty list, the current option chosen again.
void Xb1Screen::queryThroughPicker() {
    QListWidget* list = m_picker->list();
    if (list->count() > 0) {
        QListWidgetItem* current = list->currentItem();
        // A list can have a current item that is not selected; that does not count as a choice.
        if (current && current->isSelected()) {
            m_picker->chooseEntry(list->row(current));
            return;
        }
        // No entry chosen: the first option's empty entry is everybody; the others' is the
        // staff whose class, unit or title is empty.
        const ui::GroupOption option = m_picker->option();
        m_group = ui::StaffGroup{option, QString()};
        m_groupChosen = option != ui::GroupOption::Surname;
        runQuery();
        return;
    }
    if (m_picker->option() != ui::GroupOption::None) m_picker->chooseOption(m_picker->option());
}

void Xb1Screen::runQuery() {
    if (m_view == MonthView::None) {
        showEmptyGrid();
        return;
    }
    // Takes the month from the boxes as they stand now, which may differ from the month of the
    // rows still shown.
    showRows(m_work->query(key(), m_view, m_group.predicate()));
}

void Xb1Screen::showEmptyGrid() {
    // The grid's table is closed before its file is rewritten; both this and showRows() write to
    // the same path. The write-back goes too, so the placeholder has no link to b4.
    m_grid->closeTable();
    m_grid->clearWriteBack();
    writeEmptyGrid(m_gridPath);
    m_grid->open(m_gridPath, dbf::OpenMode::Exclusive);
    // Marks the content as a placeholder rather than a result, which addPersons() checks.
    m_queried = false;
    m_shownKey.clear();
}

void Xb1Screen::showRows(const dbf::RowSet& rows) {
    m_grid->closeTable();
    // The grid works on this written copy, not on b4 itself; changes reach b4 through the
    // write-back set below.
    rows.writeTo(m_gridPath);
    m_grid->open(m_gridPath, dbf::OpenMode::Exclusive);
    m_queried = true;
    // Kept apart from key(), so that deleting a person and storing an override act on the month on
    // display.
    m_shownKey = key();
    ui::Grid::WriteBack w;
    w.target = m_b4;
    w.keys = {{kNo, kNo}};
    const QString shown = m_shownKey;
    // A staff number can occur in b4 once for each month, so the key alone is not enough: the
    // month must match too. The captured copy keeps edits on the month they were shown for, even
    // if the boxes change later.
    w.where = [shown](const dbf::Table& b4, int row) { return b4.trimmed(row, u"年月") == shown; };
    // Each stored field of the view is written to the b4 field of the same name.
    w.fields = ui::Grid::WriteBack::same(storedFields(m_view));
    m_grid->setWriteBack(w);
}

// ---- The grid ----------------------------------------------------------------------------

void Xb1Screen::gridClicked(const QModelIndex& index) {
    // A grid row is translated to its row in the table, as the two numberings need not agree; a
    // negative result means no row.
    const int row = m_grid->gridModel()->tableRow(index.row());
    if (row < 0) return;
    // A click on the number deletes the person, after a question; a click on the name picks the
    // person for the override, in the Other view.
    if (index.column() == 0) deletePerson(row);
    else if (index.column() == 1 && m_view == MonthView::Other) fillOverride(row);
}

void Xb1Screen::cellLeft(const ui::Grid::Cell& cell, int target) {
    // Columns 3 to 13 only write back; a row without a fixed-pay row (a person just added)
    // matches none, and nothing of it is stored.
    if (target < 0) return;
    // `target` is the row of b4 that received the edit, so the tax is recomputed from the amount
    // just stored. This happens in every view; the grid's copy is updated below for Payable alone.
    const std::optional<FixedPayRow> row = m_work->recomputeTax(target);
    if (!row || m_view != MonthView::Payable) return;
    dbf::Table* grid = m_grid->table();
    if (!grid) return;
    // Copies the two results into the scratch table, which would otherwise show the old income and
    // tax beside the new amount.
    grid->setValues(cell.row, {{QStringLiteral("所得"), Decimal(row->所得)}, {QStringLiteral("稅"), Decimal(row->稅)}});
    m_grid->refreshRow(cell.row);
}

void Xb1Screen::deletePerson(int gridRow) {
    dbf::Table* grid = m_grid->table();
    if (!grid) return;
    // Number and name are read before the pack, after which this row index may belong to somebody
    // else.
    const QString no = grid->trimmed(gridRow, kNo);
    if (no.isEmpty()) return;
    const QString name = grid->hasField(kName) ? grid->trimmed(gridRow, kName) : QString();
    if (!confirm(QStringLiteral("確認刪除「") + name + QStringLiteral("」本月資料??"), prompt::Icon::Question,
                 prompt::Answer::Ok))
        return;
    grid->markDeleted(gridRow);
    grid->pack();
    // The grid's copy and b4 are separate tables, so the person has to be deleted from both.
    m_work->deletePerson(m_shownKey, no);
    m_grid->refresh();
}

// ---- The supplementary-premium override --------------------------------------------------

void Xb1Screen::fillOverride(int gridRow) {
    dbf::Table* grid = m_grid->table();
    if (!grid || !grid->hasField(kName)) return;
    const QString name = grid->trimmed(gridRow, kName);
    if (name.isEmpty()) return;
    // Remembered for storeOverride(), which runs later, when one of the two boxes is left.
    m_overrideNo = grid->trimmed(gridRow, kNo);
    m_overrideNoLabel->setText(m_overrideNo);
    m_overrideName->setText(name);
    // The amounts come from b4 rather than the grid; a person without a fixed-pay row there shows
    // 0 in both boxes.
    const int row = FixedPayTable(*m_b4).find(m_shownKey, m_overrideNo);
    m_premium->setNumber(row < 0 ? Decimal() : m_b4->number(row, u"補充保費"));
    m_premiumBase->setNumber(row < 0 ? Decimal() : m_b4->number(row, u"健額"));
}

void Xb1Screen::clearOverride() {
    // With no number remembered, storeOverride() returns at once, so leaving a box then stores
    // nothing.
    m_overrideNo.clear();
    m_overrideNoLabel->clear();
    m_overrideName->clear();
    m_premium->setNumber(Decimal());
    m_premiumBase->setNumber(Decimal());
}

void Xb1Screen::storeOverride(bool premium) {
    if (m_overrideNo.isEmpty()) return;
    // Rounded to a whole amount before storing; b4 and the grid get the same value.
    const int64_t value = (premium ? numberIn(m_premium) : numberIn(m_premiumBase)).roundedInt();
    const bool stored = premium ? m_work->setSupplementaryPremium(m_shownKey, m_overrideNo, value)
                                : m_work->setPremiumBase(m_shownKey, m_overrideNo, value);
    dbf::Table* grid = m_grid->table();
    const QString field = premium ? QStringLiteral("補充保費") : QStringLiteral("健額");
    // If nothing was stored the grid keeps its old value, so it does not show an amount that b4
    // lacks.
    if (!stored || !grid || !grid->hasField(field)) return;
    // Goes through all visible rows without stopping at the first match, so each row of this
    // person shows the new value.
    for (int r : grid->visibleRows()) {
        if (grid->trimmed(r, kNo) != m_overrideNo) continue;
        grid->setNumber(r, field, Decimal(value));
        m_grid->refreshRow(r);
    }
}

// ---- Dated corrections -------------------------------------------------------------------

bool Xb1Screen::pensionDeducted() const { return UnitRates::fromTable(*m_a1).撫 == Decimal(1); }

void Xb1Screen::showCorrections() {
    const QString chosen = key();
    for (const CorrectionControl& c : std::as_const(m_corrections)) {
        switch (c.correction.kind) {
        case CorrectionKind::HealthCatchUp:
            // The health corrections follow the chosen month and disappear again when another one
            // is chosen.
            c.check->setVisible(chosen == c.correction.target);
            break;
        case CorrectionKind::HealthDifference:
            c.button->setVisible(chosen == c.correction.target);
            break;
        case CorrectionKind::TaxableIncome:
            // Depends on the state of the tables, not on the chosen month. The cheap hidden test
            // comes first, so b4 is not examined again once the button is up; it stays until the
            // correction has run.
            if (c.button->isHidden() && taxableCorrectionDue(*m_b4, *m_b1, pensionDeducted(), c.correction))
                c.button->show();
            break;
        }
    }
}

void Xb1Screen::runDifference(const DatedCorrection& c) {
    if (!confirm(QStringLiteral("確認計算本項差額?? 如已計算健保差額，請勿重複計算!!"), prompt::Icon::Question,
                 prompt::Answer::Cancel))
        return;
    guarded([&] {
        // Tests the correction's own target month rather than the one in the boxes.
        if (!m_work->hasRows(c.target)) {
            ask(QStringLiteral("應先計算 ") + c.target + QStringLiteral(" 薪資後，再執行本功能!!"),
                prompt::Icon::Information);
            return;
        }
        applyHealthDifference(*m_b4, c);
        ask(QStringLiteral("「健保差額」計算完畢!!"), prompt::Icon::Information);
        // b4 was changed directly, so the grid's copy is fetched again.
        runQuery();
    });
}

void Xb1Screen::runTaxableCorrection(const DatedCorrection& c, QPushButton* button) {
    if (!confirm(QStringLiteral("確認重新計算應稅所得?? 如已修正應稅所得，請勿重複計算!!"), prompt::Icon::Question,
                 prompt::Answer::Cancel))
        return;
    guarded([&] {
        // The return value tells whether anything was corrected: 0 leads to the message that the
        // month must be computed first, and the button stays for a later try.
        if (applyTaxableCorrection(*m_b4, pensionDeducted(), c) == 0) {
            ask(QStringLiteral("應先計算") + c.target + QStringLiteral("薪資!!"), prompt::Icon::Information);
            return;
        }
        ask(QStringLiteral("「應稅所得」計算完畢!!"), prompt::Icon::Information);
        runQuery();
        // Once the correction has been made the button is taken away, so that it is not run twice.
        button->hide();
    });
}

} // namespace lorq::payroll
