/*
 * Prepares the yearly income tax statements from the ledgers and keeps the yearly totals per
 * person and format in d2. A chosen year, group and format fill the scratch list m_list, shown
 * page by page in two grids; a click or an identity number sets m_no, and the chosen view then
 * shows that person's ledger lines. An edited line is written back to its ledger and the person is
 * recounted, while an edited total goes straight to d2. Methods that work on one person do nothing
 * while m_no is empty. Prints, mail and the media file gather their rows anew from the chosen
 * year.
 */
#include "annual/screens/xa6_screen.h"
#include "annual/screens/screen_kit.h"
#include "annual/income_outputs.h"
#include "annual/statements.h"
#include "data/schema.h"
#include "payroll/mailer.h"
#include "payroll/print_conventions.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/core/rocdate.h"
#include "platform/core/root.h"
#include "platform/report/layout.h"
#include "platform/report/output.h"
#include "platform/services/launcher.h"
#include "platform/services/prompt.h"
#include "platform/ui/edit.h"
#include "platform/ui/pickers.h"
#include "platform/ui/widgets.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lorq::annual {

using dbf::RowSet;
using dbf::Table;

namespace {

const QString kCaption = QStringLiteral("年度所得稅「媒體申報」");
// The format selected when the screen opens, and the one given to a non-fixed line whose amount is
// typed before its format.
const QString kSalary = QStringLiteral("50");
QString trim(QStringView s) { return text::trim(s); }

bool confirm(const QString& text) {
    return prompt::ask({prompt::kTitle, text, prompt::Buttons::OkCancel, prompt::Icon::Question, prompt::Answer::Ok}) ==
           prompt::Answer::Ok;
}

// Files are numbered from 1, so page 0 is sql/名1. The grids open these files after the list has
// been spread over them.
QString pagePath(int page) { return root::table(QStringLiteral("sql/名%1").arg(page + 1)); }

// Catches the click in the read-only folder box.
class ClickFilter : public QObject {
public:
    // Being a child of parent, the filter is deleted along with the widget it watches.
    ClickFilter(QObject* parent, std::function<void()> onClick) : QObject(parent), m_onClick(std::move(onClick)) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress) {
            m_onClick();
            // Returning true consumes the press, so the box itself does not see it; all other
            // events go the usual way.
            return true;
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> m_onClick;
};

} // namespace

QStringList Xa6Screen::years() { return offeredYears(); }

Xa6Screen::Xa6Screen(QWidget* parent) : ui::Screen(kCaption, parent) {
    setObjectName(QStringLiteral("XA6"));
    // The tables must be open before build(), which fills the format box from a8 and hands table
    // pointers to the picker.
    openTables();
    build();
    // Opening: no year, an empty person list and detail grid, format 50.
    rebuildList(RowSet(personFields()), false);
    emptyDetail();
    setEnabling();
}

Xa6Screen::~Xa6Screen() = default;

void Xa6Screen::openTables() {
    // keep holds the opened table; the members merely point to it.
    const auto open = [this](QStringView name, dbf::OpenMode mode) { return &keep(Table::open(ensuredTable(name), mode)); };
    const auto shared = dbf::OpenMode::Shared, exclusive = dbf::OpenMode::Exclusive;
    m_a1 = open(u"a1", shared);
    m_a6 = open(u"a6", shared);
    m_a7 = open(u"a7", shared);
    m_a8 = open(u"a8", shared);
    m_a9 = open(u"a9", shared);
    m_b1 = open(u"b1", shared);
    m_a3 = open(u"a3", exclusive);
    m_b3 = open(u"b3", exclusive);
    m_b4 = open(u"b4", exclusive);
    m_c3 = open(u"c3", exclusive);
    m_c4 = open(u"c4", exclusive);
    m_c5 = open(u"c5", exclusive);
    m_c6 = open(u"c6", exclusive);
    m_c7 = open(u"c7", exclusive);
    m_c8 = open(u"c8", exclusive);
    m_c9 = open(u"c9", shared);
    m_d2 = open(u"d2", exclusive);
    // Staff without a unit stay on the lists that join the units.
    bool blankUnit = false;
    // Looks for an existing blank unit first, so that opening the screen repeatedly does not add
    // one more each time.
    for (int r : m_a7->visibleRows())
        if (trim(m_a7->text(r, u"單位")).isEmpty()) blankUnit = true;
    if (!blankUnit) {
        const int r = m_a7->append();
        // The key is the row position counted from 1 and padded to three digits: a row appended at
        // index 12 gets 013. 單位 is left as append made it.
        m_a7->setText(r, u"inx", QStringLiteral("%1").arg(r + 1, 3, 10, QChar(u'0')));
    }
    // The person list and the detail grid keep their scratch tables here, and the constructor
    // writes the first of them right after build().
    QDir().mkpath(root::file(QStringLiteral("tax")));
    track(&m_list);
}

// The pointers are matched to the fields of Ledgers by position alone. Swapping two of them still
// compiles but sends edits to the wrong ledger, so a change in the order there has to be repeated
// here.
Ledgers Xa6Screen::ledgers() const { return {m_b4, m_b3, m_c3, m_c4, m_c5, m_c6, m_c7, m_c8, m_a3, m_b1}; }

void Xa6Screen::build() {
    auto* top = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    top->addLayout(body, 1);

    // Year, staff group, format, person search.
    auto* left = new QVBoxLayout;
    auto* yearRow = new QHBoxLayout;
    yearRow->addWidget(new QLabel(QStringLiteral("年度："), this));
    m_year = ui::combo(QStringLiteral("年度"), years(), this);
    yearRow->addWidget(m_year);
    left->addLayout(yearRow);
    m_picker = new ui::StaffGroupPicker(
        ui::StaffGroupPicker::Rules{QStringLiteral("查詢方式："), QStringLiteral("姓氏"), ui::ClassList::Named, true, {}}, this);
    m_picker->setObjectName(QStringLiteral("查詢方式"));
    m_picker->setSources(m_b1, m_a9, m_a7, m_a6);
    m_picker->setFixedWidth(250);
    left->addWidget(m_picker, 1);
    auto* formatRow = new QHBoxLayout;
    formatRow->addWidget(new QLabel(QStringLiteral("憑單區分："), this));
    m_format = new QComboBox(this);
    m_format->setObjectName(QStringLiteral("憑單區分"));
    // Only the a8 rows with inx 1 are formats. The label joins code and description, while the
    // bare code is stored as item data, which shownFormat() returns.
    for (int r : m_a8->visibleRows())
        if (trim(m_a8->text(r, u"inx")) == u"1")
            m_format->addItem(trim(m_a8->text(r, u"代")) + u' ' + trim(m_a8->text(r, u"別")), trim(m_a8->text(r, u"代")));
    // findData gives -1 when the code is absent, and max turns that into the first entry.
    m_format->setCurrentIndex(std::max(0, m_format->findData(kSalary)));
    formatRow->addWidget(m_format, 1);
    left->addLayout(formatRow);
    m_existing = ui::button(QStringLiteral("顯示已有憑單"), this);
    left->addWidget(m_existing);
    auto* idRow = new QHBoxLayout;
    idRow->addWidget(new QLabel(QStringLiteral("個人查詢："), this));
    m_id = new ui::Edit(this);
    m_id->setObjectName(QStringLiteral("個人查詢"));
    m_id->setMaxBytes(10);
    m_id->setUpperCase(true);
    m_id->setInputMethod(false);
    idRow->addWidget(m_id);
    left->addLayout(idRow);
    auto* who = new QHBoxLayout;
    m_nameLabel = new QLabel(this);
    m_nameLabel->setObjectName(QStringLiteral("姓名"));
    m_noLabel = new QLabel(this);
    m_noLabel->setObjectName(QStringLiteral("NO"));
    who->addWidget(m_nameLabel);
    who->addWidget(m_noLabel);
    left->addLayout(who);
    body->addLayout(left);

    // The two person grids.
    for (int g = 0; g < 2; ++g) {
        auto* grid = new ui::Grid(this);
        grid->setObjectName(QStringLiteral("名%1").arg(g + 1));
        // The two amounts are not locked, unlike number and name: a total typed here reaches
        // totalLeft() through afterLeave.
        grid->setColumns({ui::GridColumn(QStringLiteral("no"), QStringLiteral("NO")).locked().sized(48),
                          ui::GridColumn(QStringLiteral("姓名"), QStringLiteral("姓名")).locked().sized(72),
                          ui::GridColumn(QStringLiteral("得"), QStringLiteral("給付總額")).masked(u"##,###,###").sized(86),
                          ui::GridColumn(QStringLiteral("稅"), QStringLiteral("扣繳額")).masked(u"###,###").sized(64)});
        grid->verticalHeader()->hide();
        grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        if (g == 0) grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The column widths and the frame, plus 18 pixels in the second grid for its scroll bar;
        // the first grid has its bar switched off.
        grid->setFixedWidth(48 + 72 + 86 + 64 + 2 * grid->frameWidth() + (g == 1 ? 18 : 0));
        grid->afterLeave = [this, g](const ui::Grid::Cell& cell, int) { guarded([&] { totalLeft(g, cell); }); };
        connect(grid, &QAbstractItemView::clicked, this,
                [this, g](const QModelIndex& i) { guarded([&] { personClicked(g, i); }); });
        body->addWidget(grid);
        m_persons << grid;
    }

    // The detail views.
    auto* right = new QVBoxLayout;
    m_viewBox = new QWidget(this);
    auto* viewRow = new QHBoxLayout(m_viewBox);
    viewRow->setContentsMargins(0, 0, 0, 0);
    m_views = new QButtonGroup(this);
    m_views->setExclusive(true);
    // The position in this list becomes the button id, and view() casts that id to DetailView. The
    // captions must therefore keep the order of that enumeration.
    const QStringList captions{QStringLiteral("固定所得"), QStringLiteral("非固定所得"), QStringLiteral("月加班費"),
                               QStringLiteral("教育補助"), QStringLiteral("其他所得")};
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QRadioButton(captions[i], m_viewBox);
        b->setObjectName(captions[i]);
        m_views->addButton(b, i);
        viewRow->addWidget(b);
    }
    right->addWidget(m_viewBox);
    m_detail = new ui::Grid(this);
    m_detail->setObjectName(QStringLiteral("稅B"));
    m_detail->setColumns({ui::GridColumn(QStringLiteral("月"), QStringLiteral("月")).sized(36),
                          ui::GridColumn(QStringLiteral("項"), QStringLiteral("項目名稱")).withInputMethod().sized(140),
                          ui::GridColumn(QStringLiteral("所得"), QStringLiteral("所得額")).masked(u"#,###,###").sized(86),
                          ui::GridColumn(QStringLiteral("稅"), QStringLiteral("稅")).masked(u"###,###").sized(64),
                          ui::GridColumn(QStringLiteral("格式"), QStringLiteral("格式")).sized(44),
                          ui::GridColumn(QStringLiteral("業別"), QStringLiteral("業別")).sized(44)});
    m_detail->verticalHeader()->hide();
    m_detail->afterLeave = [this](const ui::Grid::Cell& cell, int) { guarded([&] { detailLeft(cell); }); };
    // The format and business code cells take only the codes of the income-format table.
    m_detail->validate = [this](const ui::Grid::Cell& cell) {
        // The other columns are accepted unchecked here.
        if (cell.field != u"格式" && cell.field != u"業別") return true;
        const QString code = trim(dbf::asText(cell.value));
        // A blank code is allowed, so that an entry can be removed again.
        if (code.isEmpty()) return true;
        // a8 holds both kinds of code, told apart by inx: 1 for formats, 2 for business codes. A
        // code that exists under the other kind only is refused.
        const QString kind = cell.field == u"格式" ? QStringLiteral("1") : QStringLiteral("2");
        for (int r : m_a8->visibleRows())
            if (trim(m_a8->text(r, u"inx")) == kind && trim(m_a8->text(r, u"代")) == code) return true;
        return false;
    };
    m_detail->setMinimumHeight(420);
    right->addWidget(m_detail, 1);
    body->addLayout(right, 1);

    // Operations.
    auto* ops = new QGridLayout;
    m_totals = ui::button(QStringLiteral("統計所得"), this);
    m_clear = ui::button(QStringLiteral("清除所得"), this);
    m_media = ui::button(QStringLiteral("製作媒體檔"), this);
    m_overThousand = new QCheckBox(QStringLiteral("僅製作超過一千"), this);
    m_overThousand->setObjectName(QStringLiteral("僅製作超過一千"));
    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("媒體路徑"));
    // The path is not typed: a click opens the folder choice, whose result pickFolder() puts in.
    m_folder->setReadOnly(true);
    m_folder->installEventFilter(new ClickFilter(m_folder, [this] { guarded([&] { pickFolder(); }); }));
    m_preview = new QCheckBox(QStringLiteral("預覽"), this);
    m_preview->setObjectName(QStringLiteral("預覽"));
    m_screenOnly = new QCheckBox(QStringLiteral("螢幕資料"), this);
    m_screenOnly->setObjectName(QStringLiteral("螢幕資料"));
    m_statements = ui::button(QStringLiteral("憑單清冊"), this);
    m_notices = ui::button(QStringLiteral("個人明細表"), this);
    m_personNotice = ui::button(QStringLiteral("指定個人明細"), this);
    m_itemTotals = ui::button(QStringLiteral("分項統計"), this);
    m_archive = ui::button(QStringLiteral("扣繳明細"), this);
    m_mail = ui::button(QStringLiteral("E-mail 分送明細"), this);
    m_certificate = ui::button(QStringLiteral("個人年所得證明"), this);
    ops->addWidget(m_totals, 0, 0);
    ops->addWidget(m_clear, 0, 1);
    ops->addWidget(m_media, 0, 2);
    ops->addWidget(m_overThousand, 0, 3);
    ops->addWidget(new QLabel(QStringLiteral("媒體路徑"), this), 0, 4);
    ops->addWidget(m_folder, 0, 5, 1, 3);
    ops->addWidget(m_preview, 1, 0);
    ops->addWidget(m_screenOnly, 1, 1);
    ops->addWidget(m_statements, 1, 2);
    ops->addWidget(m_notices, 1, 3);
    ops->addWidget(m_personNotice, 1, 4);
    ops->addWidget(m_itemTotals, 1, 5);
    ops->addWidget(m_archive, 1, 6);
    ops->addWidget(m_mail, 1, 7);
    ops->addWidget(m_certificate, 1, 8);
    ops->addWidget(returnButton(), 0, 8);
    top->addLayout(ops);
    auto* note = new QLabel(
        QStringLiteral("製作完成後，請進入財政部「各類所得資料申報軟體」，執行「匯入、審查及列印報表」等動作。"), this);
    top->addWidget(note);
    // Decided once while the screen is built, by whether a mail or html folder exists.
    m_mail->setVisible(QDir(root::file(QStringLiteral("mail"))).exists() || QDir(root::file(QStringLiteral("html"))).exists());

    connect(m_year, &QComboBox::activated, this, [this] { guarded([&] { chooseYear(); }); });
    connect(m_format, &QComboBox::activated, this, [this] { guarded([&] { formatChanged(); }); });
    connect(m_picker, &ui::StaffGroupPicker::entryChosen, this,
            [this](const ui::StaffGroup& g) { guarded([&] { entryChosen(g); }); });
    connect(m_existing, &QPushButton::clicked, this, [this] { guarded([&] { showExisting(); }); });
    connect(m_id, &ui::Edit::left, this, [this] { guarded([&] { idLeft(); }); });
    // idClicked is sent for clicks by the user, so the unchecking done in chooseYear() does not
    // run fillDetail().
    connect(m_views, &QButtonGroup::idClicked, this, [this] { guarded([&] { fillDetail(); }); });
    connect(m_totals, &QPushButton::clicked, this, [this] { guarded([&] { annualTotals(); }); });
    connect(m_clear, &QPushButton::clicked, this, [this] { guarded([&] { clearYear(); }); });
    connect(m_media, &QPushButton::clicked, this, [this] { guarded([&] { makeMediaFile(); }); });
    connect(m_statements, &QPushButton::clicked, this, [this] { guarded([&] { printStatements(); }); });
    connect(m_notices, &QPushButton::clicked, this, [this] { guarded([&] { printNotices(); }); });
    connect(m_personNotice, &QPushButton::clicked, this, [this] { guarded([&] { printPersonNotice(); }); });
    connect(m_itemTotals, &QPushButton::clicked, this, [this] { guarded([&] { printItemTotals(); }); });
    connect(m_archive, &QPushButton::clicked, this, [this] { guarded([&] { printArchive(); }); });
    connect(m_mail, &QPushButton::clicked, this, [this] { guarded([&] { mailDetails(); }); });
    connect(m_certificate, &QPushButton::clicked, this, [this] { guarded([&] { printCertificate(); }); });
}

QString Xa6Screen::year() const { return trim(ui::chosen(m_year)); }
// Empty when the box has no entry at all, since a missing item data turns into an empty string.
QString Xa6Screen::shownFormat() const { return m_format->currentData().toString(); }
bool Xa6Screen::yearHasRecords() const { return !year().isEmpty() && hasRecords(*m_d2, year()); }

// Two levels apply: a year alone is enough to pick a group, view details, compute the totals or
// print the item totals, while the rest needs records of that year in d2. Call it again after a
// change to d2, as totalLeft() and recountPerson() do.
void Xa6Screen::setEnabling() {
    const bool chosenYear = !year().isEmpty();
    const bool records = yearHasRecords();
    m_picker->setEnabled(chosenYear);
    m_viewBox->setEnabled(chosenYear);
    m_totals->setEnabled(chosenYear);
    m_itemTotals->setEnabled(chosenYear);
    for (QWidget* w : std::initializer_list<QWidget*>{m_existing, m_clear, m_notices, m_personNotice, m_archive,
                                                      m_statements, m_media, m_mail, m_format})
        w->setEnabled(records);
}

void Xa6Screen::chooseYear() {
    m_picker->reset();
    m_picker->clearGroup();
    // Forgets the group, or the next change of format would bring the old one back on the list.
    m_groupChosen = false;
    // An exclusive button group does not let its checked button be unchecked, so the rule is
    // lifted for the loop and restored afterwards.
    m_views->setExclusive(false);
    for (QAbstractButton* b : m_views->buttons()) b->setChecked(false);
    m_views->setExclusive(true);
    // Also clears the chosen person, so nothing of the former year can be edited under the new
    // one.
    rebuildList(RowSet(personFields()), false);
    emptyDetail();
    setEnabling();
}

// Repeats the last group choice for the new format. The detail is emptied first, because the
// rebuilt list has no person chosen.
void Xa6Screen::formatChanged() {
    emptyDetail();
    if (m_groupChosen) entryChosen(m_group);
}

void Xa6Screen::entryChosen(const ui::StaffGroup& group) {
    // Kept so that formatChanged() can run the same choice again.
    m_group = group;
    m_groupChosen = true;
    rebuildList(groupPersons(*m_b1, group.tableMatch(), *m_d2, year(), shownFormat()), false);
}

// Lists the persons that have records in d2 for the year and format, instead of the members of a
// group. The group is forgotten, as the list no longer comes from it.
void Xa6Screen::showExisting() {
    m_picker->reset();
    m_groupChosen = false;
    rebuildList(recordPersons(*m_b1, *m_d2, year(), shownFormat()), true);
}

// Replaces the list file and shows it. The columns of rows must agree with
// personFields(withFormat), because the values are written without any mapping.
void Xa6Screen::rebuildList(const RowSet& rows, bool withFormat) {
    // Grids and list are closed before the file is rewritten and reopened, as m_list holds it
    // exclusively.
    for (ui::Grid* g : m_persons) g->closeTable();
    m_list.close();
    const QString path = root::table(QStringLiteral("tax/稅"));
    dbf::writeTable(path, personFields(withFormat), rows.rows());
    m_list = Table::open(path, dbf::OpenMode::Exclusive);
    m_listHasFormat = withFormat;
    // The person chosen so far need not be on the new list. With m_no empty, detailLeft() and the
    // prints for one person do nothing until the next choice.
    choosePerson({}, {});
    page();
}

void Xa6Screen::page() {
    // The grids hold the page files exclusively, so they let go of them before pageList works and
    // reopen them afterwards.
    for (ui::Grid* g : m_persons) g->closeTable();
    pageList(m_list);
    for (int g = 0; g < m_persons.size(); ++g) m_persons[g]->open(pagePath(g), dbf::OpenMode::Exclusive);
}

// An empty number is the sign for nobody chosen, and the other methods test m_no for it. Both
// values are trimmed here, so callers may pass raw table text.
void Xa6Screen::choosePerson(const QString& no, const QString& name) {
    m_no = trim(no);
    m_name = trim(name);
    m_noLabel->setText(m_no);
    m_nameLabel->setText(m_name);
}

void Xa6Screen::personClicked(int grid, const QModelIndex& index) {
    Table* t = m_persons[grid]->table();
    const int row = m_persons[grid]->gridModel()->tableRow(index.row());
    // Columns 0 and 1 are number and name. A click on one of the two totals starts an edit and
    // leaves the chosen person as it is.
    if (!t || row < 0 || index.column() > 1) return;
    if (trim(t->text(row, u"no")).isEmpty()) return;
    choosePerson(t->text(row, u"no"), t->text(row, u"姓名"));
    fillDetail();
}

// Finds a person by identity number, whether or not the person is on the list shown.
void Xa6Screen::idLeft() {
    const QString id = trim(m_id->text());
    if (id.isEmpty()) return;
    // Cleared at once, so that leaving the empty box again does not repeat the search.
    m_id->clear();
    QString no, name;
    for (int r : m_b1->visibleRows())
        if (trim(m_b1->text(r, u"身分證")) == id) {
            no = m_b1->text(r, u"no");
            name = m_b1->text(r, u"姓名");
            break;
        }
    // An unknown identity number arrives here with both texts empty: the former person is dropped
    // and fillDetail() shows an empty grid, instead of leaving someone else's lines in view.
    choosePerson(no, name);
    fillDetail();
}

// Stores a total typed over the computed one. Nothing is spread back to the ledger lines, and the
// next annualTotals() replaces it with the sum of the details.
void Xa6Screen::totalLeft(int grid, const ui::Grid::Cell& cell) {
    if (!cell.changed() || (cell.field != u"得" && cell.field != u"稅") || year().isEmpty()) return;
    Table* t = m_persons[grid]->table();
    const QString no = trim(t->text(cell.row, u"no"));
    if (no.isEmpty()) return;
    const Decimal value = dbf::asNumber(cell.value);
    // The flag is true for the tax column and false for the income column.
    setTypedTotal(*m_d2, year(), no, shownFormat(), cell.field == u"稅", value);
    // The grid has changed its page file only; m_list has to follow, or the next page() would
    // bring the old figure back.
    for (int r : m_list.visibleRows())
        if (trim(m_list.text(r, u"no")) == no) m_list.setNumber(r, cell.field, value);
    setEnabling();
}

// With no view checked the id is -1 and the first view is returned. Where that difference matters,
// as in fillDetail(), checkedId() is tested directly.
DetailView Xa6Screen::view() const { return DetailView(std::max(0, m_views->checkedId())); }

void Xa6Screen::emptyDetail() {
    m_detail->showRows(RowSet(detailFields()), root::table(QStringLiteral("tax/稅B")));
}

// Shows the ledger lines of the chosen person in the checked view. View, person and year are all
// needed; if one is missing the grid is emptied, so that no stale lines remain.
void Xa6Screen::fillDetail() {
    if (m_views->checkedId() < 0 || m_no.isEmpty() || year().isEmpty()) {
        emptyDetail();
        return;
    }
    const DetailView v = view();
    RowSet rows = detailLines(v, ledgers(), switchesOf(*m_a1), year(), m_no);
    // The buffer keeps the self contribution column beside what the grid shows.
    RowSet buffer = rows;
    // The field is added to the copy only, so the rows handed to the grid do not have it.
    buffer.addField(dbf::FieldDef::number(QStringLiteral("退自"), 5));
    buffer.writeTo(root::table(QStringLiteral("tax/稅a")));
    // Only the non-fixed view takes months, item names, formats and business codes.
    const bool open = v == DetailView::NonFixed;
    // Builds one column and locks it unless it may be edited. Both amounts stay open in all views;
    // the other four are open only in the non-fixed one.
    const auto cell = [&](const char* field, const char* caption, bool editable) {
        ui::GridColumn c(QString::fromUtf8(field), QString::fromUtf8(caption));
        return editable ? c : c.locked();
    };
    m_detail->setColumns({cell("月", "月", open).sized(36), cell("項", "項目名稱", open).withInputMethod().sized(140),
                          cell("所得", "所得額", true).masked(u"#,###,###").sized(86),
                          cell("稅", "稅", true).masked(u"###,###").sized(64), cell("格式", "格式", open).sized(44),
                          cell("業別", "業別", open).sized(44)});
    // New lines can be entered in the non-fixed view only; the other views just correct amounts
    // that are already there.
    m_detail->setAppendRow(v == DetailView::NonFixed);
    const bool months = v != DetailView::Other;
    // The numbers are positions in the column list set above: 0 month, 1 item, 3 tax, 4 format, 5
    // business code. The other-income view has no month, the overtime view no tax, and the item
    // name appears in the non-fixed and other-income views. Inserting a column means renumbering
    // these calls.
    m_detail->setColumnHidden(0, !months);
    m_detail->setColumnHidden(1, v != DetailView::NonFixed && v != DetailView::Other);
    m_detail->setColumnHidden(3, v == DetailView::Overtime);
    m_detail->setColumnHidden(4, v != DetailView::NonFixed);
    m_detail->setColumnHidden(5, v != DetailView::NonFixed);
    // Comes after the columns are set, so the rows appear in the layout of the new view.
    m_detail->showRows(rows, root::table(QStringLiteral("tax/稅B")));
}

// Brings the totals of the chosen person in line after a ledger edit. The grids are closed while
// recount works on d2 and m_list, and then reopen the same page files; the chosen person is kept,
// which rebuildList() would clear.
void Xa6Screen::recountPerson() {
    for (ui::Grid* g : m_persons) g->closeTable();
    recount(*m_d2, year(), m_no, shownFormat(), &m_list);
    for (int g = 0; g < m_persons.size(); ++g) m_persons[g]->open(pagePath(g), dbf::OpenMode::Exclusive);
    setEnabling();
}

// Takes an edited detail cell. An amount is written to the ledger in any view. Item, format and
// business code are handled in the non-fixed view only, each with its own follow-up on the same
// line.
void Xa6Screen::detailLeft(const ui::Grid::Cell& cell) {
    if (!cell.changed() || m_no.isEmpty() || year().isEmpty()) return;
    Table* t = m_detail->table();
    const DetailView v = view();
    // Reads the line from the table at the moment of the call, so it includes cells changed
    // earlier in this method. The flag picks the amount passed on, tax or income.
    const auto line = [&](bool tax) {
        return DetailEdit{t->trimmed(cell.row, u"月"), t->trimmed(cell.row, u"項"), t->trimmed(cell.row, u"格式"), tax,
                          t->number(cell.row, tax ? u"稅" : u"所得")};
    };
    if (cell.field == u"所得" || cell.field == u"稅") {
        const bool tax = cell.field == u"稅";
        // A false result means that the amount was not taken. The cell then falls back to zero and
        // the totals are left alone, as nothing has changed in the ledger.
        if (!writeBack(v, ledgers(), switchesOf(*m_a1), year(), m_no, line(tax))) {
            t->setNumber(cell.row, cell.field, Decimal());
            m_detail->refreshRow(cell.row);
            return;
        }
        // A non-fixed line typed without a format is shown as 50 from then on.
        if (v == DetailView::NonFixed && t->trimmed(cell.row, u"格式").isEmpty()) {
            t->setText(cell.row, u"格式", kSalary);
            m_detail->refreshRow(cell.row);
        }
        recountPerson();
        return;
    }
    // In the remaining views nothing but the amounts can be edited.
    if (v != DetailView::NonFixed) return;
    if (cell.field == u"項") {
        // An item entered without a month is put in December.
        if (t->trimmed(cell.row, u"月").isEmpty()) t->setText(cell.row, u"月", QStringLiteral("12"));
        // A name typed here is passed to the item catalogue in a3, so a new item is known there
        // before its amount is entered.
        ensureCatalogueItem(*m_a3, t->trimmed(cell.row, u"項"));
        m_detail->refreshRow(cell.row);
    } else if (cell.field == u"格式") {
        const QString format = t->trimmed(cell.row, u"格式");
        // The format is stored by month and item. Without an item there is no line to attach it
        // to, so the cell is blanked again.
        if (t->trimmed(cell.row, u"項").isEmpty()) {
            t->setText(cell.row, u"格式", QString());
        } else {
            // The format is set first, then the income is written with it, and only a successful
            // write leads to a recount.
            setLineFormat(ledgers(), year(), m_no, t->trimmed(cell.row, u"月"), t->trimmed(cell.row, u"項"), format);
            if (writeBack(v, ledgers(), switchesOf(*m_a1), year(), m_no, line(false))) recountPerson();
            // For a format other than 50 the business code is proposed from the staff row, but a
            // code already on the line is kept.
            if (t->trimmed(cell.row, u"業別").isEmpty() && format != kSalary)
                for (int r : m_b1->visibleRows())
                    if (trim(m_b1->text(r, u"no")) == m_no) {
                        t->setText(cell.row, u"業別", m_b1->text(r, u"業別"));
                        break;
                    }
        }
        m_detail->refreshRow(cell.row);
    } else if (cell.field == u"業別") {
        // Goes the other way: the typed code is saved in the staff row, where the format branch
        // above finds it for later lines. A blanked cell does not erase the stored code.
        const QString code = t->trimmed(cell.row, u"業別");
        if (!code.isEmpty())
            for (int r : m_b1->visibleRows())
                if (trim(m_b1->text(r, u"no")) == m_no) m_b1->setText(r, u"業別", code);
    }
}

void Xa6Screen::annualTotals() {
    // Rebuilds the totals of the year from the details. The question warns that totals typed by
    // hand are lost, since they exist in d2 only.
    if (year().isEmpty()) return;
    if (!confirm(QStringLiteral("確認計算全年「給付、扣繳總額」??\n") + QString(67, u'-') +
                 QStringLiteral("\n( 如已修改「總額」，則計算後將還原為明細總和 )")))
        return;
    // The row a long gathering is at, as a passing notice.
    rebuildYear(*m_d2, year(), [](const QString& where) { prompt::notice(where); });
    prompt::message(QStringLiteral("「全年所得」計算完畢!!"), prompt::kTitle, prompt::Icon::Warning);
    // d2 has new rows, so the list, the chosen person and the enabled buttons all start afresh.
    chooseYear();
}

void Xa6Screen::clearYear() {
    if (!confirm(QStringLiteral("確認「清除指定年度所得稅」資料??"))) return;
    const QString y = year();
    // Only the yearly records in d2 are removed; the ledger lines behind the detail views remain.
    removeRows(*m_d2, [&](int r) { return trim(m_d2->text(r, u"年")) == y; });
    chooseYear();
}

void Xa6Screen::pickFolder() {
    const QString dir = ui::pick::folder(this, QStringLiteral("媒體路徑"));
    // The path ends with a separator, ready for a file name: the folder D:\tax is shown as
    // D:\tax\. An empty choice clears the box, and makeMediaFile() then asks for drive A.
    m_folder->setText(dir.isEmpty() ? QString() : QDir::toNativeSeparators(dir) + QDir::separator());
}

void Xa6Screen::makeMediaFile() {
    const QString folder = trim(m_folder->text());
    // With a folder chosen the question is skipped. Without one the clerk must confirm that the
    // disk is in drive A, and any answer but Ok ends the step.
    if (folder.isEmpty() &&
        prompt::ask({prompt::kTitle, QStringLiteral("將「所得稅媒體磁片」放入 A 槽"), prompt::Buttons::OkCancel,
                     prompt::Icon::Information, prompt::Answer::Ok}) != prompt::Answer::Ok)
        return;
    // The box shows native separators, which are turned back into forward slashes here.
    const MediaFile m = writeMediaFile(year(), QDir::fromNativeSeparators(folder), m_overThousand->isChecked(),
                                       roc::Clock::today());
    // The text comes from the writer, so the clerk reads its own report before the file is opened
    // for viewing.
    prompt::message(m.message, prompt::kTitle, prompt::Icon::Warning);
    launcher::openText(m.utf8Path);
}

// Taken from m_list and not from the grids, so it covers both pages. It serves the 螢幕資料 box, which
// limits a print to the persons on the list.
QSet<QString> Xa6Screen::listedPersons() const {
    QSet<QString> out;
    for (int r : m_list.visibleRows()) out.insert(trim(m_list.text(r, u"no")));
    return out;
}

// The layout also gets the record of a1, so callers that show a period must write it there first.
void Xa6Screen::printJob(const QString& layout, const RowSet& rows, const QHash<QString, QString>& values) {
    report::Job job(report::loadLayout(layout), rows);
    job.setValues(values).setRecord(QStringLiteral("a1"), *m_a1);
    report::previewOrPrint({job}, m_preview->isChecked(), this);
}

void Xa6Screen::printPersonNotice() {
    if (m_no.isEmpty()) return;
    // Gathers the lines of this person only; the batch in printNotices() gathers the whole year
    // and uses the same layout and scratch file.
    const RowSet lines = gatherPerson(year(), m_no);
    payroll::writeDisplayPeriod(*m_a1, year());
    const RowSet rows = personNotice(lines, m_no);
    writeScratch(rows, QStringLiteral("tax/稅_明細"));
    printJob(QStringLiteral("稅_明細通知"), rows);
}

void Xa6Screen::printNotices() {
    const RowSet lines = gather(year());
    payroll::writeDisplayPeriod(*m_a1, year());
    RowSet rows = lineList(lines, LineList::Notices);
    // Ticked with 螢幕資料 on, the notices are cut down to the persons on the list.
    if (m_screenOnly->isChecked()) rows = onlyPersons(rows, listedPersons());
    // Applies to the paper notices only; printArchive() keeps these persons.
    rows = withoutMailed(rows);
    writeScratch(rows, QStringLiteral("tax/稅_明細"));
    printJob(QStringLiteral("稅_明細通知"), rows);
}

void Xa6Screen::printItemTotals() {
    // Covers the whole year, whatever the list, the format or the 螢幕資料 box say.
    const RowSet rows = itemTotals(gather(year()));
    writeScratch(rows, QStringLiteral("tax/統計"));
    payroll::writeDisplayPeriod(*m_a1, year());
    printJob(QStringLiteral("稅_統計"), rows);
}

void Xa6Screen::printArchive() {
    const RowSet lines = gather(year());
    payroll::writeDisplayPeriod(*m_a1, year());
    RowSet rows = lineList(lines, LineList::Archive);
    if (m_screenOnly->isChecked()) rows = onlyPersons(rows, listedPersons());
    // The same scratch file as for the notices and the mail, with another layout, so it holds the
    // rows of the latest of these jobs.
    writeScratch(rows, QStringLiteral("tax/稅_明細"));
    printJob(QStringLiteral("稅_明細存底"), rows);
}

void Xa6Screen::printStatements() {
    const QSet<QString> persons = listedPersons();
    // A null pointer lifts the limit to the listed persons. The set is a local variable, so that
    // it stays alive for the whole call.
    const RowSet rows = statementPrint(year(), m_screenOnly->isChecked() ? &persons : nullptr, shownFormat());
    printJob(QStringLiteral("稅_憑單存底"), rows);
}

void Xa6Screen::printCertificate() {
    if (m_no.isEmpty()) return;
    const Certificate c = certificate(year(), m_no);
    writeScratch(c.row, QStringLiteral("sql/所得"));
    // The year and the title reach the layout as named values, as they are not taken from the
    // record of a1.
    printJob(QStringLiteral("全年所得"), c.row, {{QStringLiteral("A"), year()}, {QStringLiteral("nn"), c.title}});
}

void Xa6Screen::mailDetails() {
    const RowSet lines = gather(year());
    payroll::writeDisplayPeriod(*m_a1, year());
    const RowSet rows = mailRows(lines);
    writeScratch(rows, QStringLiteral("tax/稅_明細"));
    // Nothing to send: the mailer is not started, though the scratch file has been replaced.
    if (rows.isEmpty()) return;
    payroll::mailer::Notice notice;
    notice.stem = QStringLiteral("稅");
    notice.keys = payroll::mailer::keys(mailKeys());
    notice.subject = {payroll::mailer::SubjectPart::field(QStringLiteral("校名")),
                      payroll::mailer::SubjectPart::field(QStringLiteral("年月")),
                      payroll::mailer::SubjectPart::literal(QStringLiteral("年「個人所得扣繳明細」"))};
    payroll::mailer::run(*m_a1, rows, notice);
}

void Xa6Screen::leaving() {
    // The grids let go of their scratch files before d2 is swept.
    for (ui::Grid* g : m_persons) g->closeTable();
    m_detail->closeTable();
    sweepZeroRecords(*m_d2);
}

} // namespace lorq::annual
