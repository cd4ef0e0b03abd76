/*
 * Lets the clerk edit the pay standards in a2 by way of a scratch table. Year, category and, for
 * some categories, a view number select a standards_edit view; fill copies its rows to the scratch
 * table and opens that in the grid, and each cell left is written back to a2. m_listedFrom links a
 * scratch row to the a2 row it came from. An unset m_view means nothing is listed, and the grid
 * callbacks then do nothing. Each change of choice clears the grid before it fills it again.
 */
#include "master/screens/xa2_screen.h"
#include "platform/core/error.h"
#include "platform/core/root.h"
#include "platform/services/prompt.h"
#include "platform/ui/grid.h"
#include <QButtonGroup>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lorq::master {

using standards_edit::Year;

namespace {

constexpr int kGridColumns = 8; // the key and up to seven amounts
const QString kScratch = QStringLiteral("sql/標準");

// Creates the folder first, as the scratch table is written into it.
QString scratchPath() {
    QDir().mkpath(root::file(QStringLiteral("sql")));
    return root::table(kScratch);
}

} // namespace

Xa2Screen::Xa2Screen(QWidget* parent) : ui::Screen(QStringLiteral("全國待遇支給標準"), parent) {
    setObjectName(QStringLiteral("XA2"));
    m_a2 = &keep(dbf::Table::open(root::table(QStringLiteral("dbf/a2")), dbf::OpenMode::Exclusive));
    build();
    // Needs the grid that build creates.
    clearGrid();
}

Xa2Screen::~Xa2Screen() = default;

void Xa2Screen::build() {
    auto* outer = new QHBoxLayout(this);
    auto* side = new QVBoxLayout;
    outer->addLayout(side);

    // Year: the current standard or the previous one.
    auto* yearBox = new QGroupBox(QStringLiteral("年度"), this);
    yearBox->setObjectName(QStringLiteral("年度"));
    auto* yearLayout = new QHBoxLayout(yearBox);
    m_years = new QButtonGroup(this);
    for (auto [caption, year] : {std::pair{QStringLiteral("本"), Year::Current}, std::pair{QStringLiteral("上"), Year::Previous}}) {
        auto* b = new QRadioButton(caption, yearBox);
        b->setObjectName(QStringLiteral("年度_") + caption);
        // The button id is the Year value itself, which the click handler casts back.
        m_years->addButton(b, int(year));
        yearLayout->addWidget(b);
    }
    // setChecked does not emit idClicked, so chooseYear does not run here and the screen opens
    // with no category chosen.
    m_years->button(int(Year::Current))->setChecked(true);
    side->addWidget(yearBox);

    // Category.
    auto* categoryBox = new QGroupBox(QStringLiteral("身分"), this);
    categoryBox->setObjectName(QStringLiteral("身分"));
    auto* categoryLayout = new QGridLayout(categoryBox);
    m_categories = new QButtonGroup(this);
    const auto& categories = standards_edit::categories();
    for (int i = 0; i < categories.size(); ++i) {
        auto* b = new QRadioButton(categories[i].caption, categoryBox);
        b->setObjectName(QStringLiteral("身分_") + categories[i].caption);
        // The id is the index into categories(), and the click handler looks the code up by it.
        // Both have to use the same list in the same order.
        m_categories->addButton(b, i);
        categoryLayout->addWidget(b, i / 3, i % 3);
    }
    side->addWidget(categoryBox);

    // View: grades or posts, for the categories that have both.
    m_viewBox = new QGroupBox(QStringLiteral("顯示"), this);
    m_viewBox->setObjectName(QStringLiteral("顯示"));
    auto* viewLayout = new QVBoxLayout(m_viewBox);
    m_views = new QButtonGroup(this);
    // Views are numbered from 1, because 0 stands for the single view of a category that offers no
    // choice. Button n is at index n - 1 of m_viewButtons.
    for (int n = 1; n <= 2; ++n) {
        auto* b = new QRadioButton(m_viewBox);
        b->setObjectName(QStringLiteral("顯示_%1").arg(n));
        m_views->addButton(b, n);
        viewLayout->addWidget(b);
        m_viewButtons.append(b);
    }
    m_viewBox->hide();
    side->addWidget(m_viewBox);
    side->addStretch(1);
    side->addWidget(returnButton());

    m_grid = new ui::Grid(this);
    m_grid->setObjectName(QStringLiteral("標準"));
    m_grid->horizontalHeader()->setMinimumSectionSize(40);
    m_grid->horizontalHeader()->setDefaultSectionSize(96);
    m_grid->validate = [this](const ui::Grid::Cell& cell) { return keyAccepted(cell.row, cell.field, cell.changed()); };
    m_grid->afterLeave = [this](const ui::Grid::Cell& cell, int) { cellLeft(cell.row, cell.field); };
    outer->addWidget(m_grid, 1);
    resize(1040, 620);

    connect(m_years, &QButtonGroup::idClicked, this, [this](int id) { chooseYear(Year(id)); });
    connect(m_categories, &QButtonGroup::idClicked, this,
            [this](int i) { chooseCategory(standards_edit::categories()[i].code); });
    connect(m_views, &QButtonGroup::idClicked, this, [this](int n) { chooseView(n); });
}

// An exclusive group does not let its checked button be unchecked, so exclusivity is lifted for
// that one call and then restored.
void Xa2Screen::clearChoice(QButtonGroup* group) {
    if (QAbstractButton* b = group->checkedButton()) {
        group->setExclusive(false);
        b->setChecked(false);
        group->setExclusive(true);
    }
}

// An empty grid under blank headers, its key column read-only and no row to add.
void Xa2Screen::clearGrid() {
    // Every listing uses the same scratch path, so the grid has to let go of the table before fill
    // writes it anew.
    m_grid->closeTable();
    m_grid->setAppendRow(false);
    m_grid->setColumns(QList<ui::GridColumn>(kGridColumns));
    // Goes together with m_listedFrom: row numbers of an old listing must not be applied to a new
    // one.
    m_view.reset();
    m_listedFrom.clear();
}

// Drops the category too, so nothing of the other year stays listed; the clerk picks a category
// again, which is then read with the new m_year.
void Xa2Screen::chooseYear(Year year) {
    m_year = year;
    m_category.clear();
    clearChoice(m_categories);
    clearChoice(m_views);
    m_viewBox->hide();
    clearGrid();
}

void Xa2Screen::chooseCategory(const QString& code) {
    const standards_edit::Category* c = standards_edit::findCategory(code);
    if (!c) return;
    m_category = code;
    clearGrid();
    clearChoice(m_views);
    // A category with view captions lists nothing until a view is clicked. value(i) gives an empty
    // text if there are fewer captions than buttons.
    if (!c->viewCaptions.isEmpty()) {
        for (int i = 0; i < m_viewButtons.size(); ++i) m_viewButtons[i]->setText(c->viewCaptions.value(i));
        m_viewBox->show();
        return;
    }
    m_viewBox->hide();
    if (auto v = standards_edit::view(code, 0, m_year)) fill(*v);
}

void Xa2Screen::chooseView(int number) {
    if (m_category.isEmpty()) return;
    clearGrid();
    if (auto v = standards_edit::view(m_category, number, m_year)) fill(*v);
}

// Expects clearGrid to have run. If filling the scratch table fails, m_view is still unset and the
// grid stays empty.
void Xa2Screen::fill(const standards_edit::View& view) {
    const QString path = scratchPath();
    try {
        m_listedFrom = standards_edit::fillScratch(*m_a2, view, path);
    } catch (const Error& e) {
        prompt::warning(e.message());
        return;
    }
    QList<ui::GridColumn> columns;
    ui::GridColumn key;
    key.field = view.key.field;
    key.caption = view.key.caption;
    // Only an adding view lets the clerk type keys; elsewhere the key just names the row.
    key.readOnly = !view.addsRows;
    key.inputMethod = view.addsRows;
    columns.append(key);
    for (const standards_edit::Column& a : view.amounts) {
        ui::GridColumn c;
        c.field = a.field;
        c.caption = a.caption;
        c.mask = ui::NumberMask::of(u"###,###");
        c.blankZero = true;
        columns.append(c);
    }
    while (columns.size() < kGridColumns) columns.append(ui::GridColumn());
    m_grid->setColumns(columns);
    m_grid->open(path, dbf::OpenMode::Exclusive);
    m_grid->setAppendRow(view.addsRows);
    // Set last, so the callbacks act on a2 only once the grid shows this view's table.
    m_view = view;
}

// A key typed in an adding view is refused, and the cell gets back what it held, when
// another row of the category already has it, or when it is new and has no room (a 工 post
// when every 工 row holds one).
bool Xa2Screen::keyAccepted(int scratchRow, const QString& field, bool changed) {
    dbf::Table* scratch = m_grid->table();
    if (!m_view || !m_view->addsRows || !scratch || scratchRow < 0 || !changed ||
        field.compare(m_view->key.field, Qt::CaseInsensitive) != 0)
        return true;
    const QString key = scratch->trimmed(scratchRow, m_view->key.field);
    // -1 marks a row the clerk added: with 12 rows listed, indexes 0 to 11 have an a2 row and
    // index 12 has none. The list is not extended afterwards, so such a row stays at -1 while this
    // view is listed.
    const int listedFrom = scratchRow < m_listedFrom.size() ? m_listedFrom[scratchRow] : -1;
    if (standards_edit::keyTaken(*m_a2, *m_view, key, listedFrom)) {
        prompt::warning(QStringLiteral("%1「%2」已有資料，請在該列修改。").arg(m_view->key.caption, key));
        return false;
    }
    // Refused only when all three hold: the key is not empty, no a2 row can take it, and none can
    // be added. An empty key passes.
    if (!key.isEmpty() && standards_edit::targetRow(*m_a2, *m_view, key, listedFrom) < 0 &&
        !standards_edit::canAddRow(*m_a2, *m_view)) {
        prompt::warning(QStringLiteral("「工」的每一列都已有職務，新職務「%1」沒有存入。").arg(key));
        return false;
    }
    return true;
}

void Xa2Screen::cellLeft(int scratchRow, const QString& field) {
    dbf::Table* scratch = m_grid->table();
    if (!m_view || !scratch || scratchRow < 0) return;
    const int listedFrom = scratchRow < m_listedFrom.size() ? m_listedFrom[scratchRow] : -1;
    // Tells writeBack whether the cell just left was the key or an amount. Field names are
    // compared without regard to case, as in keyAccepted.
    const bool keyLeft = field.compare(m_view->key.field, Qt::CaseInsensitive) == 0;
    try {
        standards_edit::writeBack(*m_a2, *m_view, *scratch, scratchRow, listedFrom, keyLeft);
    } catch (const Error& e) {
        prompt::warning(e.message());
    }
}

// Leaving removes every row that carries no pay: the rows the clerk added and left
// without amounts, and any other row whose 月支, 專業 and 主管 are all 0.
void Xa2Screen::leaving() {
    // Works on the whole of a2, not just the year and category last shown.
    standards_edit::removeRowsWithoutPay(*m_a2);
}

} // namespace lorq::master
