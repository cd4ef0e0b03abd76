/*
 * Takes back part of a salary already paid to one person for one month, proposing amounts from a
 * number of days or a ratio and letting the clerk adjust them. Choosing a month fills the grid and
 * choosing a class fills the name list; a click on a name in either loads that person into
 * m_recovery. Edits are read from the boxes by shown(), recalculated by propose() and displayed
 * again, while m_ratio carries the ratio at a finer precision than its box. Confirming and
 * cancelling act on the month and person remembered at loading, not on the month boxes. Storage
 * and calculation belong to RecoveryWork and the functions around it.
 */
#include "payroll/screens/xb8_screen.h"
#include "platform/ui/widgets.h"
#include "master/payclass.h"
#include "payroll/month_work.h"
#include "payroll/print_conventions.h"
#include "platform/core/error.h"
#include "platform/core/rocdate.h"
#include "platform/core/root.h"
#include "platform/dbf/query.h"
#include "platform/report/layout.h"
#include "platform/report/output.h"
#include "platform/services/prompt.h"
#include "platform/ui/edit.h"
#include "platform/ui/grid.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace lorq::payroll {

namespace {

const QString kCaption = QStringLiteral("「固定薪資」收回作業");
const QString kNo = QStringLiteral("no");
const QString kName = QStringLiteral("姓名");

// The item captions of the screen, by the item's field, in the groups it shows them.
struct ItemGroup {
    QString caption;
    QList<std::pair<QString, QString>> items; // field, caption
};
// The order matters: build() treats the last group as the employer's and gives it its own columns.
// The fields must cover recoveryItems(), because showRecovery() looks up a box for each of those
// items and uses it without a null check.
const QList<ItemGroup>& itemGroups() {
    static const QList<ItemGroup> groups = {
        {QStringLiteral("應發金額"),
         {{"月支", "月支薪額"}, {"專業", "專業加給"}, {"主管", "主管加給"}, {"地加", "地域加給"}, {"技術", "技術加給"},
          {"警勤", "危險加給"}}},
        {QStringLiteral("稅額"), {{"得", "應稅所得"}, {"稅", "所得稅"}}},
        {QStringLiteral("應扣金額"),
         {{"公", "公保費"}, {"勞", "勞保費"}, {"健", "健保費"}, {"退", "退撫基金"}, {"自勞退", "自提勞退"},
          {"自提", "自提儲金"}}},
        {QStringLiteral("政府補助"),
         {{"補公", "公保費"}, {"補勞", "勞保費"}, {"補健", "健保費"}, {"補退", "退撫基金"}, {"勞退", "公提勞退"},
          {"公提", "公提儲金"}}},
    };
    return groups;
}

// The listings: button caption and layout.
const QList<std::pair<QString, QString>> kListings = {
    {QStringLiteral("薪資收回清冊 (A4橫)"), QStringLiteral("收回")},
    {QStringLiteral("薪資收回清冊 (福利)"), QStringLiteral("收回a")},
    {QStringLiteral("薪資收回清冊 (A3橫)"), QStringLiteral("收回_a3")},
};

// One string makes one label, so a long step is split by hand: the fifth and eighth entries
// continue the line above them.
const QStringList kNotes = {
    QStringLiteral("操作說明："),
    QStringLiteral("1. 設定年月，由類別 > 姓名選擇欲收回之個人"),
    QStringLiteral("2. 秀出該個人當月之「原月支薪資」"),
    QStringLiteral("3. 輸入欲收回之「天數」，自動計算收回比例"),
    QStringLiteral("及各項收回金額"),
    QStringLiteral("4.可修改比例或任一收回項目金額"),
    QStringLiteral("5. 【確認收回】以存檔，自動修改當月所得稅"),
    QStringLiteral("、保險費等數字"),
    QStringLiteral("6. 【取銷收回】即還原回原金額"),
};

using ui::button;

// The amount boxes pass true for blankZero, the days and ratio boxes false. The parent owns the
// box, as usual in Qt.
ui::Edit* numberBox(const QString& name, QStringView mask, bool blankZero, QWidget* parent) {
    auto* e = new ui::Edit(parent);
    e->setObjectName(name);
    e->setNumberMask(ui::NumberMask::of(mask), blankZero);
    e->setNumber(Decimal());
    e->setFixedWidth(80);
    return e;
}

// A box without a number counts as zero here, whereas amountIn() falls back on the amount already
// held.
Decimal numberIn(const ui::Edit* e) { return e->number().value_or(Decimal()); }

// An amount box: the clerk types at most the digits of its shape, but the screen may show a
// larger amount (an income of six digits); that amount is the one the box stands for.
int64_t amountIn(const ui::Edit* e, int64_t written) {
    // With 123456 held and no number readable from a box shaped ##,###, the result stays 123456; a
    // number that can be read wins and is rounded to a whole amount.
    const std::optional<Decimal> typed = e->number();
    return typed ? typed->roundedInt() : written;
}


} // namespace

Xb8Screen::Xb8Screen(QWidget* parent) : ui::Screen(kCaption, parent) {
    // From this screen on, rows marked deleted are hidden from every table access of the run.
    dbf::setHideDeleted(true);
    // The tables come first: RecoveryWork is built on references to four of them, and build()
    // reads the class list from a9.
    openTables();
    m_work = std::make_unique<RecoveryWork>(*m_a1, *m_b1, *m_b4, *m_b5);
    m_gridPath = root::table(QStringLiteral("sql/收回查詢"));
    // Every item starts at zero, so leaving a days or ratio box before anyone is loaded still
    // works on a complete set of items.
    for (const RecoveryItem& i : recoveryItems()) {
        m_recovery.paid.insert(i.field, 0);
        m_recovery.reclaimed.insert(i.field, 0);
    }
    build();
}

Xb8Screen::~Xb8Screen() = default;

void Xb8Screen::openTables() {
    // keep() holds the opened table for the screen and the member stores only its address. An
    // error here leaves the constructor, since guarded() wraps just the slots.
    auto open = [this](const char* name, dbf::OpenMode mode) {
        return &keep(dbf::Table::open(root::table(QStringLiteral("dbf/") + QString::fromUtf8(name)), mode));
    };
    m_a1 = open("a1", dbf::OpenMode::Shared);
    m_b1 = open("b1", dbf::OpenMode::Shared);
    m_b4 = open("b4", dbf::OpenMode::Shared);
    m_a9 = open("a9", dbf::OpenMode::Shared);
    // Exclusive, unlike the four above: no one else can have b5 open while this screen holds it.
    m_b5 = open("b5", dbf::OpenMode::Exclusive);
}

void Xb8Screen::build() {
    auto* layout = new QHBoxLayout(this);

    // Left: the month, the class and name lists, the grid and the notes.
    auto* left = new QVBoxLayout;
    auto* monthRow = new QHBoxLayout;
    monthRow->addWidget(new QLabel(QStringLiteral("薪資月份："), this));
    m_year = new QComboBox(this);
    m_year->setObjectName(QStringLiteral("年"));
    m_year->addItems(ui::yearEntries());
    // No entry is selected at first, which year() and month() report as empty text; the slots use
    // that to tell that no month has been chosen.
    m_year->setCurrentIndex(-1);
    monthRow->addWidget(m_year);
    monthRow->addWidget(new QLabel(QStringLiteral("年"), this));
    m_month = new QComboBox(this);
    m_month->setObjectName(QStringLiteral("月"));
    m_month->addItems(ui::monthEntries());
    m_month->setCurrentIndex(-1);
    monthRow->addWidget(m_month);
    monthRow->addWidget(new QLabel(QStringLiteral("月"), this));
    monthRow->addStretch();
    left->addLayout(monthRow);

    auto* lists = new QHBoxLayout;
    auto* classColumn = new QVBoxLayout;
    classColumn->addWidget(new QLabel(QStringLiteral("同仁支薪類別"), this));
    m_classes = new QListWidget(this);
    m_classes->setObjectName(QStringLiteral("同仁支薪類別"));
    for (const master::payclass::PayClass& c : master::payclass::namedClasses(dbf::RowSet::load(*m_a9))) {
        auto* item = new QListWidgetItem(c.name, m_classes);
        // The code travels with the entry, because chooseClass() looks staff up by code and not by
        // the displayed name.
        item->setData(Qt::UserRole, c.code);
    }
    classColumn->addWidget(m_classes);
    lists->addLayout(classColumn);
    auto* nameColumn = new QVBoxLayout;
    nameColumn->addWidget(new QLabel(QStringLiteral("姓名選項"), this));
    m_names = new QListWidget(this);
    m_names->setObjectName(QStringLiteral("姓名選項"));
    nameColumn->addWidget(m_names);
    lists->addLayout(nameColumn);
    left->addLayout(lists, 1);

    m_grid = new ui::Grid(this);
    m_grid->setObjectName(QStringLiteral("grid"));
    // The mark column is the one left unlocked; name and days are for display, and a click on the
    // name loads the person.
    m_grid->setColumns({ui::GridColumn(kName, QStringLiteral("姓名 (查詢)")).locked().noWriteBack().sized(100),
                        ui::GridColumn(QStringLiteral("天"), QStringLiteral("收回天數")).locked().noWriteBack().sized(70),
                        ui::GridColumn(kMarkField, QStringLiteral("印")).markColumn().sized(30)});
    left->addWidget(m_grid, 1);
    for (const QString& note : kNotes) left->addWidget(new QLabel(note, this));
    layout->addLayout(left);

    // Right: the person, the day inputs, the amounts and the buttons.
    auto* right = new QVBoxLayout;
    auto* person = new QHBoxLayout;
    m_noLabel = new QLabel(this);
    m_noLabel->setObjectName(QStringLiteral("編號"));
    m_nameLabel = new QLabel(QStringLiteral("姓名："), this);
    m_nameLabel->setObjectName(QStringLiteral("姓名"));
    person->addWidget(m_noLabel);
    person->addWidget(m_nameLabel);
    person->addStretch();
    right->addLayout(person);

    auto* inputs = new QGridLayout;
    m_days = numberBox(QStringLiteral("收回天數"), u"##.###", false, this);
    m_ratioBox = numberBox(QStringLiteral("收回比例"), u"#.#####", false, this);
    m_labourDays = numberBox(QStringLiteral("勞保收回天數"), u"##.###", false, this);
    inputs->addWidget(new QLabel(QStringLiteral("收回天數"), this), 0, 0);
    inputs->addWidget(m_days, 0, 1);
    inputs->addWidget(new QLabel(QStringLiteral("收回比例"), this), 0, 2);
    inputs->addWidget(m_ratioBox, 0, 3);
    inputs->addWidget(new QLabel(QStringLiteral("勞保收回天數"), this), 1, 0);
    inputs->addWidget(m_labourDays, 1, 1);
    right->addLayout(inputs);
    // The starting text is remembered so that leaving the untouched ratio box is not mistaken for
    // an entry by the clerk.
    m_ratioShown = m_ratioBox->text();

    auto* amounts = new QGridLayout;
    amounts->addWidget(new QLabel(QStringLiteral("項目區分"), this), 0, 0, 1, 2);
    amounts->addWidget(new QLabel(QStringLiteral("原支數"), this), 0, 2);
    amounts->addWidget(new QLabel(QStringLiteral("收回數"), this), 0, 3);
    // The employer shares stand in a second set of columns beside the employee's, so that
    // the screen fits a laptop's 768 lines.
    amounts->addWidget(new QLabel(QStringLiteral("原支數"), this), 0, 6);
    amounts->addWidget(new QLabel(QStringLiteral("收回數"), this), 0, 7);
    amounts->setColumnMinimumWidth(4, 16);
    // Rows run on through the first three groups: 6, 2 and 6 items take rows 1-6, 7-8 and 9-14.
    // The employer group starts again at row 1 and stands beside them.
    int row = 1;
    const QList<ItemGroup>& groups = itemGroups();
    for (int gi = 0; gi < groups.size(); ++gi) {
        const ItemGroup& g = groups[gi];
        const bool employer = gi == groups.size() - 1;
        if (employer) row = 1;
        // The employer group's caption heads its own columns.
        amounts->addWidget(new QLabel(g.caption, this), employer ? 0 : row, employer ? 5 : 0);
        for (const auto& [field, caption] : g.items) {
            amounts->addWidget(new QLabel(caption, this), row, employer ? 5 : 1);
            ui::Edit* paid = numberBox(QStringLiteral("原") + field, u"##,###", true, this);
            // The paid amount is a reference value: it cannot be typed over, and the Tab key
            // passes it by.
            paid->setReadOnly(true);
            paid->setFocusPolicy(Qt::NoFocus);
            ui::Edit* reclaimed = numberBox(field, u"##,###", true, this);
            amounts->addWidget(paid, row, employer ? 6 : 2);
            amounts->addWidget(reclaimed, row, employer ? 7 : 3);
            m_paidBoxes.insert(field, paid);
            m_reclaimedBoxes.insert(field, reclaimed);
            // A plain copy, because the lambda outlives the loop and a structured binding cannot
            // be captured before C++20.
            const QString f = field;
            connect(reclaimed, &ui::Edit::left, this, [this, f] { guarded([this, f] { reclaimedLeft(f); }); });
            ++row;
        }
    }
    right->addLayout(amounts);

    auto* buttons = new QGridLayout;
    QPushButton* confirm = button(QStringLiteral("確認收回"), this);
    QPushButton* cancel = button(QStringLiteral("取銷收回"), this);
    buttons->addWidget(confirm, 0, 0);
    buttons->addWidget(cancel, 0, 1);
    int column = 0;
    for (const auto& [caption, layoutName] : kListings) {
        QPushButton* b = button(caption, this);
        buttons->addWidget(b, 1, column++);
        const QString name = layoutName;
        connect(b, &QPushButton::clicked, this, [this, name] { guarded([this, name] { printListing(name); }); });
    }
    m_preview = new QCheckBox(kPreviewBox, this);
    m_preview->setObjectName(kPreviewBox);
    buttons->addWidget(m_preview, 2, 0);
    buttons->addWidget(returnButton(), 2, 2);
    right->addLayout(buttons);
    right->addStretch();
    layout->addLayout(right);

    // activated also fires when the month already shown is picked again, so picking it once more
    // after changing the year refills the grid.
    connect(m_month, &QComboBox::activated, this, [this] { guarded([this] { chooseMonth(); }); });
    connect(m_classes, &QListWidget::itemClicked, this, [this] { guarded([this] { chooseClass(); }); });
    connect(m_names, &QListWidget::itemClicked, this, [this] { guarded([this] { chooseName(); }); });
    connect(m_grid, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& i) { guarded([this, i] { gridClicked(i); }); });
    connect(m_days, &ui::Edit::left, this, [this] { guarded([this] { daysLeft(); }); });
    connect(m_ratioBox, &ui::Edit::left, this, [this] { guarded([this] { ratioLeft(); }); });
    connect(confirm, &QPushButton::clicked, this, [this] { guarded([this] { confirmRecovery(); }); });
    connect(cancel, &QPushButton::clicked, this, [this] { guarded([this] { cancelRecovery(); }); });
}

// Lets go of the table behind the grid when the screen is left.
void Xb8Screen::leaving() { m_grid->closeTable(); }

// Runs a slot's work and turns an Error into a warning, so it does not escape into Qt's event
// loop. The rest of the step is skipped, but what it had already changed stays changed; other
// exception types pass through.
void Xb8Screen::guarded(const std::function<void()>& step) {
    try {
        step();
    } catch (const Error& e) {
        prompt::warning(e.message());
    }
}

QString Xb8Screen::year() const { return m_year->currentIndex() < 0 ? QString() : m_year->currentText(); }
QString Xb8Screen::month() const { return m_month->currentIndex() < 0 ? QString() : m_month->currentText(); }
// The key of the month in the boxes, which can differ from m_loadedKey once another month is
// picked. Callers first check that both year and month are chosen.
QString Xb8Screen::key() const { return chosenMonthKey(year(), month()); }

// ---- Month, class, person ----------------------------------------------------------------

void Xb8Screen::chooseMonth() {
    if (year().isEmpty() || month().isEmpty()) return;
    fillGrid();
}

// Needs a chosen month. The old table is closed first because the new rows are shown under the
// same path.
void Xb8Screen::fillGrid() {
    m_grid->closeTable();
    m_grid->showRows(m_work->monthRows(key()), m_gridPath);
}

void Xb8Screen::chooseClass() {
    if (year().isEmpty() || month().isEmpty()) return;
    QListWidgetItem* item = m_classes->currentItem();
    if (!item) return;
    // Reached only with a month and a class in hand; otherwise the names already listed stay.
    m_names->clear();
    for (const RecoveryWork::Person& p : m_work->classStaff(key(), item->data(Qt::UserRole).toString())) {
        auto* entry = new QListWidgetItem(p.name, m_names);
        entry->setData(Qt::UserRole, p.no);
    }
}

void Xb8Screen::chooseName() {
    QListWidgetItem* item = m_names->currentItem();
    if (!item || year().isEmpty() || month().isEmpty()) return;
    loadPerson(key(), item->data(Qt::UserRole).toString(), item->text());
}

// Takes the month from the clicked row rather than from the boxes, so the person is loaded for the
// month that row belongs to.
void Xb8Screen::gridClicked(const QModelIndex& index) {
    dbf::Table* grid = m_grid->table();
    const int row = m_grid->gridModel()->tableRow(index.row());
    // Clicks in other columns load nothing, so a row can be marked for printing without replacing
    // the person being worked on.
    if (!grid || row < 0 || m_grid->columns().value(index.column()).field != kName) return;
    loadPerson(grid->trimmed(row, u"年月"), grid->trimmed(row, kNo), grid->trimmed(row, kName));
}

void Xb8Screen::loadPerson(const QString& monthKey, const QString& no, const QString& name) {
    if (no.isEmpty()) return;
    // Month and number are remembered together: confirming and cancelling use this pair even if
    // the clerk picks another month meanwhile.
    m_loadedKey = monthKey;
    m_loadedNo = no;
    m_noLabel->setText(no);
    m_nameLabel->setText(QStringLiteral("姓名：") + name);
    m_recovery = m_work->load(monthKey, no);
    m_ratio = m_recovery.ratio;
    showRecovery();
}

// ---- Proposal and edits ------------------------------------------------------------------

void Xb8Screen::showRecovery() {
    // Fills the boxes from m_recovery, except for the ratio, which comes from m_ratio. Callers
    // must therefore set m_ratio before coming here.
    m_days->setNumber(m_recovery.days);
    m_labourDays->setNumber(m_recovery.labourDays);
    m_ratioBox->setNumber(m_ratio);
    // Read back after the box has formatted the number, so a later difference means that the clerk
    // typed something.
    m_ratioShown = m_ratioBox->text();
    for (const RecoveryItem& i : recoveryItems()) {
        m_paidBoxes.value(i.field)->setNumber(Decimal(m_recovery.paidOf(i.field)));
        m_reclaimedBoxes.value(i.field)->setNumber(Decimal(m_recovery.reclaimedOf(i.field)));
    }
}

// What the boxes hold now, with the paid amounts as read and the ratio to nine decimals.
Recovery Xb8Screen::shown() const {
    // Starting from a copy keeps the paid amounts as loaded; days, ratio and reclaimed amounts are
    // then replaced.
    Recovery r = m_recovery;
    r.days = numberIn(m_days);
    r.labourDays = numberIn(m_labourDays);
    r.ratio = m_ratio;
    for (const RecoveryItem& i : recoveryItems())
        r.reclaimed.insert(i.field, amountIn(m_reclaimedBoxes.value(i.field), m_recovery.reclaimedOf(i.field)));
    return r;
}

void Xb8Screen::proposeAndShow() {
    // The boxes are taken in first, or freshly typed days would be lost when everything is shown
    // again. The ratio is set once more after propose(), so m_ratio prevails whatever propose()
    // leaves there.
    m_recovery = shown();
    propose(m_recovery);
    m_recovery.ratio = m_ratio;
    showRecovery();
}

void Xb8Screen::daysLeft() {
    // The days are counted in the month the shown amounts were read from: a month picked
    // after the person was loaded does not scale that month's pay by its own day count.
    std::optional<PayMonth> dayMonth = chosenPayMonth(year(), month());
    int loadedYear = 0, loadedMonth = 0;
    // If nobody is loaded or the key cannot be parsed, the month in the boxes stands. For someone
    // loaded from 113/02 while 113/03 is chosen, February is used.
    if (dayMonth && !m_loadedNo.isEmpty() && roc::parseMonthKey(m_loadedKey, &loadedYear, &loadedMonth))
        dayMonth = PayMonth{loadedYear, loadedMonth};
    const DaysEntry e = reclaimDays(numberIn(m_days), dayMonth);
    // Written back before the proposal, because shown() reads the days from the box. Without a
    // ratio the work ends here and the amounts stay as they are.
    m_days->setNumber(e.days);
    if (!e.ratio) return;
    m_ratio = *e.ratio;
    proposeAndShow();
}

// For example, 2 days of 31 give 0.064516129; leaving the box untouched keeps that value instead
// of the five decimals displayed. A new proposal is made in either case.
void Xb8Screen::ratioLeft() {
    // The box shows five decimals: a ratio the clerk did not change keeps its nine.
    if (m_ratioBox->text() != m_ratioShown) m_ratio = numberIn(m_ratioBox);
    proposeAndShow();
}

void Xb8Screen::reclaimedLeft(const QString& field) {
    // The edited amount must be in m_recovery before the taxable total is worked out from it.
    m_recovery = shown();
    const RecoveryItem* item = findRecoveryItem(field);
    if (!item || !item->taxable()) return;
    // Replaces an amount typed into 得 by hand, so a manual correction there has to follow the
    // taxable items. The tax in 稅 is not recalculated here.
    m_recovery.reclaimed.insert(QStringLiteral("得"), reclaimedTaxable(m_recovery.reclaimed));
    m_reclaimedBoxes.value(QStringLiteral("得"))->setNumber(Decimal(m_recovery.reclaimedOf(QStringLiteral("得"))));
}

// ---- Confirmation and cancellation -------------------------------------------------------

void Xb8Screen::confirmRecovery() {
    if (m_loadedNo.isEmpty()) return;
    if (!prompt::okCancel(QStringLiteral("確認「收回」本筆薪資??"))) return;
    // The amounts are stored as displayed, including manual changes, with no new proposal in
    // between.
    const Recovery r = shown();
    m_work->confirm(m_loadedKey, m_loadedNo, r);
    // Taken over only after confirm() has returned; if it throws, m_recovery keeps its earlier
    // state.
    m_recovery = r;
    if (!year().isEmpty() && !month().isEmpty()) fillGrid();
}

void Xb8Screen::cancelRecovery() {
    if (m_loadedNo.isEmpty()) return;
    if (!prompt::okCancel(QStringLiteral("確認「取銷」本筆回收薪資??"))) return;
    m_work->cancel(m_loadedKey, m_loadedNo, m_recovery);
    // Days and ratio are zeroed before the proposal, since shown() takes them from the box and
    // from m_ratio; otherwise the old values would come straight back.
    m_days->setNumber(Decimal());
    m_ratio = Decimal();
    proposeAndShow();
    if (!year().isEmpty() && !month().isEmpty()) fillGrid();
}

// ---- Listings ----------------------------------------------------------------------------

void Xb8Screen::printListing(const QString& layoutName) {
    if (year().isEmpty() || month().isEmpty()) return;
    // The cell is left before the grid's table is loaded below, so that a mark still being edited
    // is not passed over.
    m_grid->leaveCell();
    // Writes the period, such as "113 年 05 月", into a1. This and buildSignature() come before the
    // job is given a1 as a record to print from.
    writeDisplayPeriod(*m_a1, year() + QStringLiteral(" 年 ") + month() + QStringLiteral(" 月"));
    dbf::Table* grid = m_grid->table();
    // With no table in the grid, the listing is asked for with an empty set of persons.
    const dbf::RowSet persons = grid ? dbf::RowSet::load(*grid) : dbf::RowSet();
    const dbf::RowSet rows = m_work->listing(key(), persons);
    // The rows are also put in a table on disk; the print job itself works from the set in memory.
    rows.writeTo(root::table(QStringLiteral("sql/清冊")));
    buildSignature(*m_a1, SignatureForm::NineCaptions, 80);
    report::Job job(report::loadLayout(layoutName), rows);
    job.setValues(printValues());
    job.setRecord(QStringLiteral("a1"), *m_a1);
    report::previewOrPrint({job}, m_preview->isChecked(), this);
}

} // namespace lorq::payroll
