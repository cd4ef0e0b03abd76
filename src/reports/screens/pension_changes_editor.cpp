/*
 * Edits pension-fund change records one at a time: the boxes hold one record while the grid lists
 * the records of d3. Saving and removing collect the boxes through entry(), pass the result or its
 * staff number to the changes functions and reread the table. A click on a name runs the other
 * way, from the grid's row through the table back into the boxes. The staff number ties it
 * together: it is the hidden data of the name box, and without one neither saving nor removing
 * does anything. The two free functions at the end tie the editor to the checkbox of the monthly
 * report screen.
 */
#include "reports/screens/pension_changes_editor.h"
#include "platform/core/error.h"
#include "platform/core/rocdate.h"
#include "platform/dbf/table.h"
#include "platform/services/prompt.h"
#include "platform/ui/edit.h"
#include "platform/ui/widgets.h"
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>

namespace lorq::reports {

using changes::Group;

namespace {


// An invalid date gives an empty text, so a record without a date shows a blank cell or box.
QString dateText(const QDate& d) { return d.isValid() ? roc::longText(d) : QString(); }

// The limit is in bytes, not characters. The object name matters beyond lookup: save() quotes it
// to the clerk when a date box is refused.
ui::Edit* textBox(const QString& name, int bytes, QWidget* parent) {
    auto* e = new ui::Edit(parent);
    e->setObjectName(name);
    e->setMaxBytes(bytes);
    return e;
}

} // namespace

// Both tables are held by reference and must outlive the editor.
PensionChangesEditor::PensionChangesEditor(dbf::Table& d3, const dbf::Table& b1, QWidget* parent)
    : QWidget(parent), m_d3(d3), m_b1(b1) {
    auto* layout = new QGridLayout(this);

    auto* groupBox = new QGroupBox(QStringLiteral("身分區分"), this);
    groupBox->setObjectName(QStringLiteral("Optiongroup3"));
    auto* groupRow = new QHBoxLayout(groupBox);
    m_groups = new QButtonGroup(this);
    // The button ids are the Group values themselves, so an id can be cast straight back to a
    // Group here and in entry().
    for (Group g : {Group::Civil, Group::Teacher, Group::Military}) {
        auto* r = new QRadioButton(changes::groupCaption(g), groupBox);
        r->setObjectName(changes::groupCaption(g));
        m_groups->addButton(r, int(g));
        groupRow->addWidget(r);
    }
    // idClicked comes from a user's click, not from setChecked(), so chooseGroup() can check the
    // button itself without being called again.
    connect(m_groups, &QButtonGroup::idClicked, this, [this](int id) { chooseGroup(Group(id)); });
    layout->addWidget(groupBox, 0, 0, 1, 4);

    auto caption = [this](const QString& text) { return new QLabel(text, this); };
    m_name = new QComboBox(this);
    m_name->setObjectName(QStringLiteral("Combo3"));
    connect(m_name, &QComboBox::activated, this, [this](int i) { chooseName(m_name->itemData(i).toString()); });
    m_id = textBox(QStringLiteral("身分證"), 10, this);
    m_id->setUpperCase(true);
    m_birth = textBox(QStringLiteral("出生年月日"), 9, this);
    m_payPoint = textBox(QStringLiteral("薪俸點"), 11, this);
    m_effective = textBox(QStringLiteral("生效日期"), 9, this);
    m_amount = new ui::Edit(this);
    m_amount->setObjectName(QStringLiteral("補(退)金額"));
    m_amount->setNumberMask(ui::NumberMask::of(u"#,###,###"));
    m_amount->setNumber(Decimal());
    m_category = ui::combo(QStringLiteral("Combo5"), changes::categories(), this);
    connect(m_category, &QComboBox::activated, this, [this](int) { chooseCategory(ui::chosen(m_category)); });
    m_reason = ui::combo(QStringLiteral("Combo6"), {}, this);

    // Row 0 holds the group options, so the eight boxes take rows 1 to 8 and r ends at 9, the row
    // of the buttons.
    int r = 1;
    for (auto [text, w] : {std::pair<const char*, QWidget*>{"姓名", m_name}, {"身分證", m_id}, {"出生年月日", m_birth},
                           {"薪俸點", m_payPoint}, {"生效日期", m_effective}, {"補(退)金額", m_amount},
                           {"異動類別", m_category}, {"異動原因", m_reason}}) {
        layout->addWidget(caption(QString::fromUtf8(text)), r, 0);
        layout->addWidget(w, r, 1);
        ++r;
    }

    auto* buttons = new QHBoxLayout;
    auto* saveButton = ui::button(QStringLiteral("正確存檔"), this);
    auto* removeButton = ui::button(QStringLiteral("刪除本筆"), this);
    auto* removeAllButton = ui::button(QStringLiteral("清除全部資料"), this);
    auto* clearButton = ui::button(QStringLiteral("清空畫面"), this);
    connect(saveButton, &QPushButton::clicked, this, &PensionChangesEditor::save);
    connect(removeButton, &QPushButton::clicked, this, &PensionChangesEditor::removeOne);
    connect(removeAllButton, &QPushButton::clicked, this, &PensionChangesEditor::removeAll);
    connect(clearButton, &QPushButton::clicked, this, &PensionChangesEditor::clearBoxes);
    for (auto* b : {saveButton, removeButton, removeAllButton, clearButton}) buttons->addWidget(b);
    layout->addLayout(buttons, r, 0, 1, 2);

    m_grid = new QTableWidget(0, 5, this);
    m_grid->setObjectName(QStringLiteral("異動資料"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("身分"), QStringLiteral("姓名"), QStringLiteral("異動類別"),
                                       QStringLiteral("生效日期"), QStringLiteral("補(退)金額")});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->verticalHeader()->hide();
    connect(m_grid, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column == 1) loadFromGrid(row);
    });
    // With r at 9 the grid spans eight rows from row 1, level with the boxes, and the hint below
    // it shares row 9 with the buttons.
    layout->addWidget(m_grid, 1, 2, r - 1, 2);
    layout->addWidget(caption(QStringLiteral("於「姓名」按滑鼠左鍵呼叫資料以為修改")), r, 2, 1, 2);
    layout->setColumnStretch(1, 2);
    layout->setColumnStretch(2, 3);
    groupBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    for (int c = 0; c < 5; ++c) m_grid->setColumnWidth(c, c == 1 ? 110 : 90);
    refreshGrid();
}

// m_rows and the grid are replaced together, so a grid row's index is also its index in m_rows;
// loadFromGrid() relies on that. Sorting the grid by itself would break the match.
void PensionChangesEditor::refreshGrid() {
    m_rows = changes::gridRows(m_d3);
    m_grid->setRowCount(int(m_rows.size()));
    for (int i = 0; i < m_rows.size(); ++i) {
        const auto& row = m_rows[i];
        const QStringList cells{row.group, row.name, row.category, dateText(row.effective),
                                ui::NumberMask::of(u"#,###,###").format(Decimal(static_cast<long long>(row.amount)))};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c == 4) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (c == 1) item->setData(Qt::UserRole, row.no);
            m_grid->setItem(i, c, item);
        }
    }
}

changes::Entry PensionChangesEditor::entry() const {
    changes::Entry e;
    // checkedId() is -1 while no option is checked; the floor turns that into group value 0.
    e.group = Group(std::max(0, m_groups->checkedId()));
    // No chosen person gives an empty number, which save() and removeOne() take as nothing to do.
    e.no = m_name->currentIndex() < 0 ? QString() : m_name->currentData().toString();
    e.id = m_id->text().trimmed();
    e.birth = roc::parseTyped(m_birth->text());
    e.payPoint = m_payPoint->text().trimmed();
    e.effective = roc::parseTyped(m_effective->text());
    // A blank amount counts as zero, and a fraction is rounded because the record holds whole
    // amounts.
    e.amount = m_amount->number().value_or(Decimal()).roundedInt();
    e.category = ui::chosen(m_category);
    e.reason = ui::chosen(m_reason);
    return e;
}

// Leaves the group and the name alone, since chooseGroup() calls this after filling the names. The
// reasons lose their entries and not just the choice, because they belong to the category being
// cleared.
void PensionChangesEditor::emptyBoxes() {
    for (ui::Edit* e : {m_id, m_birth, m_payPoint, m_effective}) e->clear();
    m_amount->setNumber(Decimal());
    m_category->setCurrentIndex(-1);
    m_reason->clear();
}

void PensionChangesEditor::fillNames(Group g) {
    m_name->clear();
    for (const auto& s : changes::staffOfGroup(m_b1, g)) m_name->addItem(s.name, s.no);
    // Qt selects the first entry added to an empty combo box; without this line the first person
    // would count as chosen.
    m_name->setCurrentIndex(-1);
}

void PensionChangesEditor::chooseGroup(Group g) {
    if (auto* b = m_groups->button(int(g))) b->setChecked(true);
    fillNames(g);
    emptyBoxes();
}

// Fills in just the identity number and pay point from the staff table; the dates, amount,
// category and reason stay as they are. A number not in the current group's list changes nothing.
void PensionChangesEditor::chooseName(const QString& no) {
    const int i = m_name->findData(no);
    if (i < 0) return;
    m_name->setCurrentIndex(i);
    const changes::Entry e = changes::entryForStaff(m_b1, Group(std::max(0, m_groups->checkedId())), no);
    m_id->setText(e.id);
    m_payPoint->setText(e.payPoint);
}

// The list of reasons depends on the category, so it is rebuilt here and left without a choice.
// Callers that want a reason set must set it afterwards.
void PensionChangesEditor::chooseCategory(const QString& category) {
    m_category->setCurrentIndex(m_category->findText(category));
    m_reason->clear();
    m_reason->addItems(changes::reasons(category));
    m_reason->setCurrentIndex(-1);
}

void PensionChangesEditor::save() {
    const changes::Entry e = entry();
    if (e.no.isEmpty()) return;
    // A date box holds a date or nothing: a typed text that is no date would be saved as an
    // empty date and the clerk's entry lost.
    for (const ui::Edit* box : {m_birth, m_effective})
        if (!box->text().trimmed().isEmpty() && !roc::parseTyped(box->text()).isValid()) {
            // The three texts go into one arg() call, so a percent sign typed by the clerk is not
            // taken for a placeholder.
            prompt::warning(QStringLiteral("「%1」「%2」不是正確的日期（民國年/月/日，例如 %3），未存檔")
                                .arg(box->objectName(), box->text().trimmed(), roc::longText(roc::Clock::today())));
            return;
        }
    try {
        changes::save(m_d3, m_b1, e);
    } catch (const Error& err) {
        // After a refusal the boxes keep what was typed, so the clerk can correct it and save
        // again.
        prompt::warning(err.message());
        return;
    }
    refreshGrid();
}

// Removes the record of the person in the name box, not of the row selected in the grid; the other
// boxes play no part.
void PensionChangesEditor::removeOne() {
    const changes::Entry e = entry();
    if (e.no.isEmpty()) return;
    if (!prompt::okCancel(QStringLiteral("確認刪除本筆??"))) return;
    changes::remove(m_d3, e.no);
    refreshGrid();
    clearBoxes();
}

void PensionChangesEditor::removeAll() {
    if (!prompt::okCancel(QStringLiteral("確認刪除「退撫基金異動資料」??"))) return;
    changes::removeAll(m_d3);
    refreshGrid();
}

void PensionChangesEditor::clearBoxes() {
    // An exclusive button group does not let its checked button be unchecked, so exclusivity is
    // lifted while the options are cleared.
    m_groups->setExclusive(false);
    for (auto* b : m_groups->buttons()) b->setChecked(false);
    m_groups->setExclusive(true);
    m_name->clear();
    emptyBoxes();
}

// The order matters: choosing the group fills the names and empties the other boxes, so it must
// precede the values. If the record can no longer be loaded, the boxes stay untouched.
void PensionChangesEditor::loadFromGrid(int row) {
    if (row < 0 || row >= m_rows.size()) return;
    const auto e = changes::load(m_d3, m_rows[row].no);
    if (!e) return;
    if (e->group == Group::None) clearBoxes();
    else chooseGroup(e->group);
    // findData() gives -1 for a person outside the listed group, which leaves the name box without
    // a choice.
    const int i = m_name->findData(e->no);
    m_name->setCurrentIndex(i);
    m_id->setText(e->id);
    m_birth->setText(dateText(e->birth));
    m_payPoint->setText(e->payPoint);
    m_effective->setText(dateText(e->effective));
    m_amount->setNumber(Decimal(static_cast<long long>(e->amount)));
    // Must run before the reason is set, because it rebuilds the list in which that reason is
    // looked up.
    chooseCategory(e->category);
    m_reason->setCurrentIndex(m_reason->findText(e->reason));
}

} // namespace lorq::reports

#include "platform/core/root.h"
#include "reports/screens/xb4_screen.h"
#include <QCheckBox>

namespace lorq::reports {

// The editor is a child of the screen and is found again by its type, so one screen makes one at
// most. While the box is unticked and no editor exists, the tables are not opened.
void showChangeRecordEditor(Xb4Screen& screen) {
    auto* box = screen.findChild<QCheckBox*>(QStringLiteral("輸入「退撫基金」異動資料"));
    auto* editor = screen.findChild<PensionChangesEditor*>();
    if (!editor) {
        if (box && !box->isChecked()) return;
        // The screen keeps both tables because the editor holds mere references to them.
        dbf::Table& d3 = screen.keep(dbf::Table::open(root::table(QStringLiteral("dbf/d3")), dbf::OpenMode::Exclusive));
        dbf::Table& b1 = screen.keep(dbf::Table::open(root::table(QStringLiteral("dbf/b1"))));
        editor = new PensionChangesEditor(d3, b1, &screen);
        // A tool window floats over its parent, and these hints give it a title but no close
        // button, so the tick and the window stay in step.
        editor->setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        editor->setWindowTitle(QStringLiteral("退撫基金異動資料"));
        editor->resize(1000, 420);
    }
    // On a screen without that checkbox each call switches between shown and hidden.
    editor->setVisible(box ? box->isChecked() : !editor->isVisible());
}

void installChangeRecordEditor() { Xb4Screen::setChangeRecordAction(showChangeRecordEditor); }

} // namespace lorq::reports
