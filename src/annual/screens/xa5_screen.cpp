/*
 * Runs the yearly insurance premium work around d1, the table of yearly summary rows. The chosen
 * year decides which controls work, and a chosen group fills the scratch list m_list, which page()
 * splits over the files of three grids. Clicking a person loads m_buffer and m_row; an edited box
 * writes its change back when it is left. Certificates and mail take the year's rows, narrowed by
 * the marks kept in m_list. Code that rebuilds or removes d1 rows must also unload the person,
 * because m_row is a plain row position.
 */
#include "annual/screens/xa5_screen.h"
#include "annual/screens/screen_kit.h"
#include "annual/gathering.h"
#include "annual/premium_outputs.h"
#include "data/schema.h"
#include "payroll/mailer.h"
#include "payroll/print_conventions.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/core/rocdate.h"
#include "platform/core/root.h"
#include "platform/report/layout.h"
#include "platform/report/output.h"
#include "platform/services/prompt.h"
#include "platform/ui/edit.h"
#include "platform/ui/widgets.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lorq::annual {

using dbf::FieldDef;
using dbf::RowSet;
using dbf::Table;
using dbf::Value;

namespace {

const QString kCaption = QStringLiteral("查詢列印「個人年度保險證明」");
QString trim(QStringView s) { return text::trim(s); }
// Pads to two digits, so 3 is shown as 03.
QString mm(int m) { return QStringLiteral("%1").arg(m, 2, 10, QChar(u'0')); }

// An answer other than Ok counts as a refusal, so callers simply return on false.
bool confirm(const QString& text) {
    return prompt::ask({prompt::kTitle, text, prompt::Buttons::OkCancel, prompt::Icon::Question, prompt::Answer::Ok}) ==
           prompt::Answer::Ok;
}

// The order is fixed by setPersons, which fills its lines by position: name, amount, mark, staff
// number. Name and number borrow their definitions from d1, so values copied from there fit.
QList<FieldDef> listFields() {
    return {data::schema(u"dbf/d1").field(u"姓名"), FieldDef::number(QStringLiteral("金額"), 8),
            FieldDef::text(QStringLiteral("印"), 1), data::schema(u"dbf/d1").field(u"no")};
}
// Pages count from 0 but the files from 1: page 0 is sql/名1 and page 2 is sql/名3.
QString pagePath(int page) { return root::table(QStringLiteral("sql/名%1").arg(page + 1)); }
// Rows shown by each of the first two grids; the third takes all that remain. A list of 60 persons
// splits into 27, 27 and 6, one of 100 into 27, 27 and 46.
constexpr int kPageRows = 27;

// Boxes made read-only show figures the screen derives or looks up; the editable ones are
// committed by the handlers that build() connects to their left signal.
ui::Edit* numberBox(QWidget* parent, const QString& name, QStringView mask, bool readOnly = false) {
    auto* e = new ui::Edit(parent);
    e->setObjectName(name);
    e->setNumberMask(ui::NumberMask::of(mask), true);
    e->setReadOnly(readOnly);
    e->setInputMethod(false);
    e->setFixedWidth(64);
    return e;
}
ui::Edit* textBox(QWidget* parent, const QString& name, bool upper = false) {
    auto* e = new ui::Edit(parent);
    e->setObjectName(name);
    e->setMaxBytes(10);
    e->setUpperCase(upper);
    e->setFixedWidth(90);
    return e;
}

} // namespace

Xa5Screen::Xa5Screen(QWidget* parent) : ui::Screen(kCaption, parent) {
    setObjectName(QStringLiteral("XA5"));
    // The order matters: build() reads the table pointers for the picker, and setPersons() needs
    // both the sql folder made with the tables and the grids made by build().
    openTables();
    build();
    setPersons(RowSet(data::schema(u"dbf/d1").fields));
    unload();
    chooseYear(); // nothing chosen: only the year and 回主畫面 are usable
}

Xa5Screen::~Xa5Screen() = default;

void Xa5Screen::openTables() {
    // keep holds the opened table and returns a reference to it, so the members are plain pointers
    // that must not be deleted here.
    const auto open = [this](QStringView name, dbf::OpenMode mode) { return &keep(Table::open(ensuredTable(name), mode)); };
    m_a1 = open(u"a1", dbf::OpenMode::Shared);
    m_a6 = open(u"a6", dbf::OpenMode::Shared);
    m_a7 = open(u"a7", dbf::OpenMode::Shared);
    m_a9 = open(u"a9", dbf::OpenMode::Shared);
    m_b1 = open(u"b1", dbf::OpenMode::Shared);
    m_b4 = open(u"b4", dbf::OpenMode::Shared);
    // Held exclusively, unlike the others: summing, clearing and deleting change whole rows of it
    // through this handle.
    m_d1 = open(u"dbf/d1", dbf::OpenMode::Exclusive);
    // The list, its pages and the print rows are scratch tables in this folder, so it must exist
    // before the first of them is written.
    QDir().mkpath(root::file(QStringLiteral("sql")));
    // m_list is a member that setPersons() closes and reopens for each new list, so its address is
    // registered here before it is first opened.
    track(&m_list);
}

void Xa5Screen::build() {
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* yearRow = new QHBoxLayout;
    yearRow->addWidget(new QLabel(QStringLiteral("年度："), this));
    m_year = ui::combo(QStringLiteral("年度"), offeredYears(), this);
    yearRow->addWidget(m_year);
    left->addLayout(yearRow);
    m_picker = new ui::StaffGroupPicker(
        ui::StaffGroupPicker::Rules{QStringLiteral("範　圍"), QStringLiteral("姓氏"), ui::ClassList::Named, false, {}}, this);
    m_picker->setObjectName(QStringLiteral("查詢方式"));
    m_picker->setSources(m_b1, m_a9, m_a7, m_a6);
    m_picker->setFixedWidth(230);
    left->addWidget(m_picker, 1);
    top->addLayout(left);

    for (int g = 0; g < 3; ++g) {
        auto* grid = new ui::Grid(this);
        grid->setObjectName(QStringLiteral("名%1").arg(g + 1));
        grid->setColumns({ui::GridColumn(QStringLiteral("姓名"), QStringLiteral("姓名")).locked().sized(62),
                          ui::GridColumn(QStringLiteral("金額"), QStringLiteral("金額")).masked(u"###,###").locked().sized(60),
                          ui::GridColumn(QStringLiteral("印"), QStringLiteral("印")).markColumn().sized(24),
                          ui::GridColumn(QStringLiteral("no"), QStringLiteral("NO")).locked().sized(48)});
        grid->verticalHeader()->hide();
        grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The first two grids hold a full page at most. The third may run longer, so it keeps its
        // scroll bar and gets 18 more pixels of width for it.
        if (g < 2) grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid->setFixedWidth(62 + 60 + 24 + 48 + 2 * grid->frameWidth() + (g == 2 ? 18 : 0));
        // The handler outlives the loop and must copy g. The inner lambda may capture by
        // reference, because guarded runs it before returning.
        grid->markToggled = [this, g](int row, bool) { guarded([&] { markToggled(g, row); }); };
        connect(grid, &QAbstractItemView::clicked, this, [this, g](const QModelIndex& i) { guarded([&] { cellClicked(g, i); }); });
        top->addWidget(grid);
        m_grids << grid;
    }

    // The person panel.
    auto* panel = new QGridLayout;
    m_who = new QLabel(this);
    m_who->setObjectName(QStringLiteral("姓名："));
    panel->addWidget(new QLabel(QStringLiteral("姓名："), this), 0, 0);
    panel->addWidget(m_who, 0, 1, 1, 3);
    panel->addWidget(new QLabel(QStringLiteral("當月"), this), 1, 0);
    panel->addWidget(new QLabel(QStringLiteral("已繳納明細　可直接修改"), this), 1, 1, 1, 2);
    panel->addWidget(new QLabel(QStringLiteral("月份"), this), 2, 0);
    panel->addWidget(new QLabel(QStringLiteral("公勞保費"), this), 2, 1);
    panel->addWidget(new QLabel(QStringLiteral("健保費"), this), 2, 2);
    // Month m sits in panel row 2 + m and array slot m - 1: January is row 3, slot 0, and December
    // is row 14, slot 11. The rows set further down start at 15 for that reason.
    for (int m = 1; m <= 12; ++m) {
        panel->addWidget(new QLabel(mm(m), this), 2 + m, 0);
        m_a[m - 1] = numberBox(this, QStringLiteral("a%1").arg(m), u"##,###");
        m_b[m - 1] = numberBox(this, QStringLiteral("b%1").arg(m), u"###,###");
        panel->addWidget(m_a[m - 1], 2 + m, 1);
        panel->addWidget(m_b[m - 1], 2 + m, 2);
        // The flag tells monthLeft which column was edited: false for the a boxes, true for the b
        // boxes.
        connect(m_a[m - 1], &ui::Edit::left, this, [this, m] { guarded([&] { monthLeft(m, false); }); });
        connect(m_b[m - 1], &ui::Edit::left, this, [this, m] { guarded([&] { monthLeft(m, true); }); });
    }
    panel->addWidget(new QLabel(QStringLiteral("晉級差額"), this), 15, 0);
    m_promotion = numberBox(this, QStringLiteral("晉級差額"), u"##,###", true);
    panel->addWidget(m_promotion, 15, 1);
    m_adjustmentLabel = new QLabel(QStringLiteral("調薪差額"), this);
    panel->addWidget(m_adjustmentLabel, 16, 0);
    m_adjustment = numberBox(this, QStringLiteral("調薪差額"), u"##,###", true);
    panel->addWidget(m_adjustment, 16, 1);
    panel->addWidget(new QLabel(QStringLiteral("合計"), this), 17, 0);
    m_totalA = numberBox(this, QStringLiteral("合計a"), u"###,###", true);
    m_totalB = numberBox(this, QStringLiteral("合計b"), u"###,###", true);
    panel->addWidget(m_totalA, 17, 1);
    panel->addWidget(m_totalB, 17, 2);

    const auto labelled = [&](int row, const QString& caption, QWidget* w) {
        panel->addWidget(new QLabel(caption, this), row, 4);
        panel->addWidget(w, row, 5);
    };
    m_insurance = numberBox(this, QStringLiteral("保險費"), u"##,###");
    // Takes no typing: an edited split box goes through recomputeHealth, and showPerson then
    // rereads this field from d1.
    m_health = numberBox(this, QStringLiteral("健保"), u"###,###", true);
    m_split[0] = numberBox(this, QStringLiteral("本人"), u"##,###");
    m_heads = new ui::Edit(this);
    m_heads->setObjectName(QStringLiteral("健保口"));
    m_heads->setNumberMask(ui::NumberMask::of(u"#.####"));
    m_heads->setReadOnly(true);
    m_heads->setFixedWidth(70);
    labelled(3, QStringLiteral("保險費"), m_insurance);
    labelled(4, QStringLiteral("健保"), m_health);
    labelled(5, QStringLiteral("本人"), m_split[0]);
    labelled(6, QStringLiteral("健保口"), m_heads);
    panel->addWidget(new QLabel(QStringLiteral("眷屬姓名"), this), 7, 4);
    panel->addWidget(new QLabel(QStringLiteral("眷屬健保費"), this), 7, 5);
    panel->addWidget(new QLabel(QStringLiteral("身分證"), this), 7, 6);
    m_ids[0] = textBox(this, QStringLiteral("身分證"), true);
    m_ids[0]->setReadOnly(true);
    panel->addWidget(m_ids[0], 6, 6);
    // Slot 0 of m_split and m_ids belongs to the person, so the dependants are shifted by one
    // there but not in m_names. The first dependant, k = 0, has name 眷1, amount 健2 and identity
    // number 身1.
    for (int k = 0; k < 4; ++k) {
        m_names[k] = textBox(this, QStringLiteral("眷%1").arg(k + 1));
        m_names[k]->setInputMethod(true);
        m_split[k + 1] = numberBox(this, QStringLiteral("健%1").arg(k + 2), u"##,###");
        m_ids[k + 1] = textBox(this, QStringLiteral("身%1").arg(k + 1), true);
        panel->addWidget(m_names[k], 8 + k, 4);
        panel->addWidget(m_split[k + 1], 8 + k, 5);
        panel->addWidget(m_ids[k + 1], 8 + k, 6);
        // The box names double as the b1 field names that staffLeft writes. They are copied into
        // the handlers, since these locals end with each pass of the loop.
        const QString name = QStringLiteral("眷%1").arg(k + 1), id = QStringLiteral("身%1").arg(k + 1);
        connect(m_names[k], &ui::Edit::left, this, [this, k, name] { guarded([&] { staffLeft(name, m_names[k]); }); });
        connect(m_ids[k + 1], &ui::Edit::left, this, [this, k, id] { guarded([&] { staffLeft(id, m_ids[k + 1]); }); });
    }
    connect(m_insurance, &ui::Edit::left, this, [this] { guarded([&] { summaryLeft(QStringLiteral("保"), m_insurance); }); });
    for (int k = 0; k < 5; ++k)
        connect(m_split[k], &ui::Edit::left, this,
                [this, k] { guarded([&] { summaryLeft(QStringLiteral("健%1").arg(k + 1), m_split[k]); }); });

    m_summarize = ui::button(QStringLiteral("統計本年保費"), this);
    m_clear = ui::button(QStringLiteral("清除本年保費"), this);
    m_register = ui::button(QStringLiteral("存底"), this);
    m_certificates = ui::button(QStringLiteral("保費證明"), this);
    m_one = ui::button(QStringLiteral("個人保費證明"), this);
    m_delete = ui::button(QStringLiteral("刪除本筆"), this);
    m_mail = ui::button(QStringLiteral("E-mail 分送通知"), this);
    m_preview = new QCheckBox(QStringLiteral("預覽"), this);
    m_preview->setObjectName(QStringLiteral("預覽"));
    m_dependantIds = new QCheckBox(QStringLiteral("列印眷屬身分證"), this);
    m_dependantIds->setObjectName(QStringLiteral("列印眷屬身分證"));
    int row = 12;
    for (QWidget* w : std::initializer_list<QWidget*>{m_summarize, m_clear, m_register, m_certificates, m_one, m_delete, m_mail,
                                                      m_preview, m_dependantIds, returnButton()})
        panel->addWidget(w, row++, 4, 1, 3);
    top->addLayout(panel);
    // Looked up once, while the screen is built: a mail or html folder added later shows the
    // button only when the screen is opened again.
    m_mail->setVisible(QDir(root::file(QStringLiteral("mail"))).exists() || QDir(root::file(QStringLiteral("html"))).exists());

    // The activated signal comes from a choice by the user, not from code that sets the index, so
    // chooseYear cannot be triggered by the program's own changes to the box.
    connect(m_year, &QComboBox::activated, this, [this] { guarded([&] { chooseYear(); }); });
    connect(m_picker, &ui::StaffGroupPicker::optionChosen, this, [this](ui::GroupOption o) { guarded([&] { optionChosen(o); }); });
    connect(m_picker, &ui::StaffGroupPicker::entryChosen, this,
            [this](const ui::StaffGroup& g) { guarded([&] { entryChosen(g); }); });
    connect(m_summarize, &QPushButton::clicked, this, [this] { guarded([&] { summarize(); }); });
    connect(m_clear, &QPushButton::clicked, this, [this] { guarded([&] { clearYear(); }); });
    connect(m_register, &QPushButton::clicked, this, [this] { guarded([&] { printRegister(); }); });
    connect(m_certificates, &QPushButton::clicked, this, [this] { guarded([&] { printCertificates(); }); });
    connect(m_one, &QPushButton::clicked, this, [this] { guarded([&] { printOne(); }); });
    connect(m_delete, &QPushButton::clicked, this, [this] { guarded([&] { deleteOne(); }); });
    connect(m_mail, &QPushButton::clicked, this, [this] { guarded([&] { mail(); }); });
}

// Empty while no year is chosen; the comparisons with 年 in d1 trim that side as well.
QString Xa5Screen::year() const { return trim(ui::chosen(m_year)); }

// Besides a year pick, summarize() and clearYear() end here, so that the controls, the list and
// the panel follow the changed d1.
void Xa5Screen::chooseYear() {
    // A year pick unloads the person, so that no amount crosses between persons or years.
    unload();
    m_picker->reset();
    m_picker->clearGroup();
    // Without a year, rows stays false too, which leaves every control handled below disabled.
    const bool chosen = !year().isEmpty();
    bool rows = false;
    if (chosen)
        for (int r : m_d1->visibleRows())
            if (trim(m_d1->text(r, u"年")) == year()) rows = true;
    // Summing needs just a year, because it is what produces the summary rows. The other
    // operations work on existing rows and wait until d1 has one for the year.
    m_summarize->setEnabled(chosen);
    for (QWidget* w : std::initializer_list<QWidget*>{m_clear, m_register, m_certificates, m_one, m_delete, m_mail, m_picker})
        w->setEnabled(rows);
    // The salary adjustment line is shown only for a year whose gathered months include one marked
    // 補; in other years both label and box are hidden. The months are gathered even when d1 has no
    // rows yet.
    bool adjustment = false;
    if (chosen) {
        const RowSet months = writePremiumMonths(year());
        for (int i = 0; i < months.size(); ++i)
            if (months.trimmed(i, u"月") == u"補") adjustment = true;
    }
    m_adjustmentLabel->setVisible(adjustment);
    m_adjustment->setVisible(adjustment);
    // The list starts empty, so persons of the former year cannot be clicked or marked under the
    // new one.
    setPersons(RowSet(data::schema(u"dbf/d1").fields));
    // Focus goes to the next useful step: picking persons when there are rows, else summing the
    // year, as the picker is then disabled.
    if (rows) m_picker->optionButton(ui::GroupOption::Surname)->setFocus();
    else m_summarize->setFocus();
}

// The surname option lists the whole year at once. Any other option empties the list, which
// entryChosen() fills when an entry of that option is picked.
void Xa5Screen::optionChosen(ui::GroupOption option) {
    if (option == ui::GroupOption::Surname) {
        const QString y = year();
        const RowSet d1 = loadIfThere(u"dbf/d1").filtered(
            [&](const RowSet::Ref& r) { return r.trimmed(u"年") == y && !r.trimmed(u"no").isEmpty(); });
        setPersons(d1.ordered({{QStringLiteral("姓名")}}));
    } else {
        setPersons(RowSet(data::schema(u"dbf/d1").fields));
    }
}

// The group predicate is tested on the d1 row, not on the staff row, so a person is grouped by
// what the summary row holds.
void Xa5Screen::entryChosen(const ui::StaffGroup& group) {
    const QString y = year();
    const auto inGroup = group.predicate();
    const RowSet d1 = loadIfThere(u"dbf/d1").filtered([&](const RowSet::Ref& r) {
        return r.trimmed(u"年") == y && !r.trimmed(u"no").isEmpty() && inGroup(r);
    });
    setPersons(d1.ordered({{QStringLiteral("姓名")}}));
}

// Builds a new list file from the given d1 rows and shows it. An empty RowSet is valid and gives
// three empty grids.
void Xa5Screen::setPersons(const RowSet& rows) {
    // The grids and m_list are closed before their files are rewritten, as they hold them open
    // exclusively.
    for (ui::Grid* g : m_grids) g->closeTable();
    m_list.close();
    QList<QList<Value>> lines;
    // The values follow listFields(). The amount is the sum of both premiums: 保 9,600 and 健 12,000
    // give 21,600. The mark starts blank, so marks do not carry over from one list to the next.
    for (int i = 0; i < rows.size(); ++i)
        lines.append({rows.value(i, u"姓名"), rows.number(i, u"保") + rows.number(i, u"健"), QString(), rows.value(i, u"no")});
    const QString path = root::table(QStringLiteral("sql/保A"));
    dbf::writeTable(path, listFields(), lines);
    m_list = Table::open(path, dbf::OpenMode::Exclusive);
    page();
}

// Splits m_list over the three page files and reopens the grids on them. It is called again after
// amounts change in m_list, and the marks survive because markToggled() has copied them there.
void Xa5Screen::page() {
    for (ui::Grid* g : m_grids) g->closeTable();
    const RowSet all = RowSet::load(m_list);
    for (int p = 0; p < 3; ++p) {
        RowSet part(all.fields());
        // Page 0 takes rows 0 to 26, page 1 rows 27 to 53, and page 2 starts at 54 with no upper
        // bound. A page beyond the end of the list is still written, empty, so that its grid has a
        // file to open.
        for (int i = p * kPageRows; i < all.size() && (p == 2 || i < (p + 1) * kPageRows); ++i) part.append(all.row(i));
        part.writeTo(pagePath(p));
        m_grids[p]->open(pagePath(p), dbf::OpenMode::Exclusive);
    }
}

void Xa5Screen::cellClicked(int grid, const QModelIndex& index) {
    Table* t = m_grids[grid]->table();
    const int row = m_grids[grid]->gridModel()->tableRow(index.row());
    const QString field = m_grids[grid]->columns().value(index.column()).field;
    // A click in the mark column only marks, which markToggled() handles; a click in another
    // column loads the person of that row.
    if (!t || row < 0 || field == u"印") return;
    const QString no = trim(t->text(row, u"no"));
    if (!no.isEmpty()) load(no);
}

// The grid has changed its page file only. The mark is copied to m_list by staff number, since
// marked() reads it there and the next page() rebuilds the page files from there.
void Xa5Screen::markToggled(int grid, int tableRow) {
    Table* t = m_grids[grid]->table();
    const QString no = trim(t->text(tableRow, u"no"));
    for (int r : m_list.visibleRows())
        if (trim(m_list.text(r, u"no")) == no) m_list.setText(r, u"印", t->text(tableRow, u"印"));
}

// An empty result means that nothing is marked. The callers then pass a null pointer, so it is not
// mistaken for a selection of no persons.
QSet<QString> Xa5Screen::marked() const {
    QSet<QString> out;
    for (int r : m_list.visibleRows())
        if (payroll::isMarked(m_list.text(r, u"印"))) out.insert(trim(m_list.text(r, u"no")));
    return out;
}

void Xa5Screen::load(const QString& no) {
    m_buffer = loadBuffer(RowSet::load(root::table(QStringLiteral("sql/保"))), no);
    // This may be negative when the year has no row for the person. The month boxes still work
    // then, while the summary boxes show zero and summaryLeft() ignores them.
    m_row = findPremiumRow(*m_d1, year(), no);
    m_loaded = true;
    showPerson();
}

// Leaves through showPerson() like load() does, so the boxes are emptied as well. With m_loaded
// false, the handlers of the edit boxes return before writing anything.
void Xa5Screen::unload() {
    m_loaded = false;
    m_row = -1;
    m_buffer = PremiumBuffer();
    showPerson();
}

void Xa5Screen::showPerson() {
    // Written on each refresh, the empty buffer after an unload included.
    writeBuffer(m_buffer);
    for (int m = 0; m < 12; ++m) {
        m_a[m]->setNumber(m_buffer.a[m]);
        m_b[m]->setNumber(m_buffer.b[m]);
    }
    m_promotion->setNumber(m_buffer.promotion);
    m_adjustment->setNumber(m_buffer.adjustment);
    m_totalA->setNumber(m_buffer.insuranceTotal());
    m_totalB->setNumber(m_buffer.healthTotal());
    // The summary boxes read d1 directly, so they need both a loaded person and a row; the month
    // boxes and totals come from m_buffer and need neither.
    const bool row = m_loaded && m_row >= 0;
    m_insurance->setNumber(row ? m_d1->number(m_row, u"保") : Decimal());
    m_health->setNumber(row ? m_d1->number(m_row, u"健") : Decimal());
    m_heads->setNumber(row ? m_d1->number(m_row, u"口") : Decimal());
    for (int k = 0; k < 5; ++k) m_split[k]->setNumber(row ? m_d1->number(m_row, QStringLiteral("健%1").arg(k + 1)) : Decimal());
    // Looks for the first staff row with the person's number. It stays -1 when nobody is loaded or
    // the number is not in b1, and the name and dependant boxes are then blank.
    int s = -1;
    if (m_loaded)
        for (int r : m_b1->visibleRows())
            if (trim(m_b1->text(r, u"no")) == m_buffer.no) {
                s = r;
                break;
            }
    // Joined by an ideographic space, U+3000, which is as wide as a Chinese character.
    m_who->setText(s < 0 ? QString() : trim(m_b1->text(s, u"姓名")) + QChar(0x3000) + trim(m_b1->text(s, u"保險")));
    for (int k = 0; k < 4; ++k) {
        m_names[k]->setText(s < 0 ? QString() : trim(m_b1->text(s, QStringLiteral("眷%1").arg(k + 1))));
        m_ids[k + 1]->setText(s < 0 ? QString() : trim(m_b1->text(s, QStringLiteral("身%1").arg(k + 1))));
    }
    m_ids[0]->setText(s < 0 ? QString() : trim(m_b1->text(s, u"身分證")));
}

void Xa5Screen::monthLeft(int month, bool health) {
    if (!m_loaded) return;
    ui::Edit* box = health ? m_b[month - 1] : m_a[month - 1];
    // An emptied box counts as zero.
    const Decimal value = box->number().value_or(Decimal());
    // A reference into m_buffer, so that assigning to it changes what storeMonth() saves and what
    // the totals in showPerson() add up.
    Decimal& held = health ? m_buffer.b[month - 1] : m_buffer.a[month - 1];
    // Merely passing through a box must not write to the tables.
    if (value == held) return;
    held = value;
    storeMonth(*m_d1, *m_b4, year(), m_buffer, month);
    showPerson();
}

void Xa5Screen::summaryLeft(const QString& field, ui::Edit* box) {
    if (!m_loaded || m_row < 0) return;
    const Decimal value = box->number().value_or(Decimal());
    // Compared with d1 and not with m_buffer, because the yearly figures are not part of the
    // buffer.
    if (value == m_d1->number(m_row, field)) return;
    m_d1->setNumber(m_row, field, value);
    // The returned amount replaces the person's 金額 in m_list, so that the grid agrees with the
    // corrected row without a new search.
    const Decimal amount = recomputeHealth(*m_d1, m_row);
    for (int r : m_list.visibleRows())
        if (trim(m_list.text(r, u"no")) == m_buffer.no) m_list.setNumber(r, u"金額", amount);
    page();
    showPerson();
}

// Corrects the staff row in b1, which is found by number alone and not by year, so the new name or
// identity number shows under whichever year is chosen.
void Xa5Screen::staffLeft(const QString& field, ui::Edit* box) {
    if (!m_loaded) return;
    for (int r : m_b1->visibleRows())
        if (trim(m_b1->text(r, u"no")) == m_buffer.no) {
            // Both sides are trimmed, so padding blanks do not count as a change. The search stops
            // at the first match, the same row that showPerson() displays.
            if (trim(m_b1->text(r, field)) != trim(box->text())) m_b1->setText(r, field, trim(box->text()));
            break;
        }
}

void Xa5Screen::summarize() {
    if (!confirm(QStringLiteral("確認「計算全年度保險費」??"))) return;
    summarizeYear(*m_d1, year());
    prompt::message(QStringLiteral("「全年度保險費」計算完畢!!"), prompt::kTitle, prompt::Icon::Warning);
    // The rows of d1 may now stand elsewhere; this drops the loaded person with its m_row and
    // enables the buttons that need rows.
    chooseYear();
}

void Xa5Screen::clearYear() {
    if (!confirm(QStringLiteral("確認「清除指定年度保險費」資料??"))) return;
    clearPremiumYear(*m_d1, year());
    chooseYear();
}

void Xa5Screen::print(const QString& layout, const RowSet& rows, bool preview) {
    QDir().mkpath(root::file(QStringLiteral("sql")));
    // The same file serves the register, the certificates and the mail, so it holds the rows of
    // the latest of these jobs.
    rows.writeTo(root::table(QStringLiteral("sql/保_存底")));
    report::Job job(report::loadLayout(layout), rows);
    // The layout is told by 1 or 0 whether the identity numbers of dependants are to be printed.
    job.setValues({{QStringLiteral("證"), m_dependantIds->isChecked() ? QStringLiteral("1") : QStringLiteral("0")}})
        .setRecord(QStringLiteral("a1"), *m_a1);
    report::previewOrPrint({job}, preview, this);
}

void Xa5Screen::printRegister() {
    // Comes before print(), which hands the record of a1 to the layout.
    payroll::writeDisplayPeriod(*m_a1, year() + QStringLiteral(" 年"));
    print(QStringLiteral("保_存底"), premiumRegister(year()), m_preview->isChecked());
}

void Xa5Screen::printCertificates() {
    payroll::writeDisplayPeriod(*m_a1, year() + QStringLiteral(" 年"));
    const QSet<QString> marks = marked();
    // Without marks the pointer is null and the selection is left open.
    RowSet rows = premiumCertificates(year(), marks.isEmpty() ? nullptr : &marks, true);
    // Only this batch goes through paperNotices; the certificate made by printOne() does not.
    rows = payroll::mailer::paperNotices(rows, *m_a1, RowSet::load(*m_b1));
    print(QStringLiteral("保_證明a"), rows, m_preview->isChecked());
}

// Prints the loaded person whatever is marked, and asks for preview or print instead of reading
// the preview box.
void Xa5Screen::printOne() {
    if (!m_loaded) return;
    payroll::writeDisplayPeriod(*m_a1, year() + QStringLiteral(" 年"));
    const QSet<QString> one{m_buffer.no};
    const RowSet rows = premiumCertificates(year(), &one, false);
    print(QStringLiteral("保_證明a"), rows, payroll::askPrintChoice() == payroll::PrintChoice::Preview);
}

void Xa5Screen::deleteOne() {
    if (!m_loaded) return;
    if (!confirm(QStringLiteral("確認刪除本筆??"))) return;
    // The person stays on the list with amount zero; only the d1 row is removed.
    for (int r : m_list.visibleRows())
        if (trim(m_list.text(r, u"no")) == m_buffer.no) m_list.setNumber(r, u"金額", Decimal());
    const QString no = m_buffer.no, y = year();
    // Year and number must both match, so the person's summaries of other years remain.
    removeRows(*m_d1, [&](int r) { return trim(m_d1->text(r, u"年")) == y && trim(m_d1->text(r, u"no")) == no; });
    // m_row points at a removed row from here on and must be dropped before anything reads it.
    unload();
    page();
}

void Xa5Screen::mail() {
    payroll::writeDisplayPeriod(*m_a1, year() + QStringLiteral(" 年"));
    const QSet<QString> marks = marked();
    const RowSet rows = premiumMail(year(), marks.isEmpty() ? nullptr : &marks, m_dependantIds->isChecked());
    rows.writeTo(root::table(QStringLiteral("sql/保_存底")));
    // With no rows the mailer is not started, though the scratch file has been replaced.
    if (rows.isEmpty()) return;
    payroll::mailer::Notice notice;
    notice.stem = QStringLiteral("保");
    notice.keys = payroll::mailer::keys(premiumMailKeys());
    // Four decimals agree with the mask of the 健保口 box, so 1.5825 is not shortened in the mail.
    for (auto& k : notice.keys)
        if (k.field == u"口") k.decimals = 4;
    notice.subject = {payroll::mailer::SubjectPart::field(QStringLiteral("校名")),
                      payroll::mailer::SubjectPart::field(QStringLiteral("年月")),
                      payroll::mailer::SubjectPart::literal(QStringLiteral("「繳納保險費」證明書"))};
    payroll::mailer::run(*m_a1, rows, notice);
}

void Xa5Screen::leaving() {
    // Lets go of the page files before the screen is left.
    for (ui::Grid* g : m_grids) g->closeTable();
    // Rows without a staff number are never a person's summary.
    removeRows(*m_d1, [&](int r) { return trim(m_d1->text(r, u"no")).isEmpty(); });
}

} // namespace lorq::annual
