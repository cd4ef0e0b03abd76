/*
 * Runs the children's education subsidy for one month: a staff group or the month's existing
 * entries fill the person pages, a click picks a person, and the form edits that person's row in
 * the ledger table c7. Leaving a count box stores it and has EducationWork compute the amount and
 * tax, which are then copied back to the pages and boxes. While nobody is chosen the boxes stand
 * on a placeholder row. Row numbers change when the ledger is packed, so the row is looked up
 * again by month and staff number. Prints and mails are built from the ledger, not from the pages.
 */
#include "allowances/screens/xc6_screen.h"
#include "bonus/withholding.h"
#include "payroll/mailer.h"
#include "payroll/print_conventions.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/core/root.h"
#include "platform/services/prompt.h"
#include "platform/ui/bound.h"
#include "platform/ui/edit.h"
#include "platform/ui/widgets.h"
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lorq::allowances {

namespace {
QString s(const char* t) { return QString::fromUtf8(t); }
// The group and kind captions of the school levels, in their order.
struct Level {
    // The field name serves three ends: it names the column in aa that holds the rate, the column
    // in c7 that holds the count, and the suffix of both boxes' object names. It must therefore
    // exist in both tables.
    const char* field;
    const char* group; // shown on the level's first row
    const char* kind;
};
// The order here is the order of the form rows. An empty group caption means the row continues the
// group above it.
const Level kLevels[] = {
    {"a1", "大　學", "公立"},       {"a2", "", "私立"},       {"a3", "", "夜間部"},
    {"b1", "五專後二", "公立"},     {"b2", "二 、 三專", "私立"}, {"b3", "", "夜間部"},
    {"c1", "五專", "公立"},         {"c2", "前三", "私立"},   {"d1", "高中", "公立"},
    {"d2", "", "私立"},             {"e1", "高　職", "公立"}, {"e2", "", "私立"},
    {"e3", "", "自給班"},           {"e4", "", "實技班"},     {"f1", "", "公私立國中"},
    {"g1", "", "公私立國小"},
};
// The layout of every person list on this screen. The append calls pass their values by position,
// so number, name, amount and tax must stay in this order there too.
QList<dbf::FieldDef> personFields() {
    return {fieldOf(u"b1", u"no"), fieldOf(u"b1", u"姓名"), dbf::FieldDef::number(s("金額"), 6),
            dbf::FieldDef::number(s("稅"), 5)};
}
} // namespace

// The steps depend on each other: the work needs the open tables, build() needs the tables for its
// bound boxes, and clear() needs the pages and boxes that build() makes. The ledger c7 is the one
// table opened exclusively, as this screen deletes from it and packs it.
Xc6Screen::Xc6Screen(QWidget* parent) : ui::Screen(QStringLiteral("「子女教育補助費」作業"), parent) {
    auto open = [this](const char* name, dbf::OpenMode mode) {
        return &keep(dbf::Table::open(root::table(QStringLiteral("dbf/") + s(name)), mode));
    };
    m_a1 = open("a1", dbf::OpenMode::Shared);
    m_a6 = open("a6", dbf::OpenMode::Shared);
    m_a7 = open("a7", dbf::OpenMode::Shared);
    m_a9 = open("a9", dbf::OpenMode::Shared);
    m_aa = open("aa", dbf::OpenMode::Shared);
    m_b1 = open("b1", dbf::OpenMode::Shared);
    m_c7 = open("c7", dbf::OpenMode::Exclusive);
    m_work = std::make_unique<EducationWork>(*m_a1, *m_aa, *m_c7);
    build();
    m_current = m_work->placeholder();
    m_pages->clear(personFields());
    clear();
}

Xc6Screen::~Xc6Screen() = default;

void Xc6Screen::build() {
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    addPeriodPickers(top, s("時間："), m_year, m_month, this);
    m_month->setEnabled(false); // a month belongs to a year
    top->addSpacing(20);
    top->addWidget(new QLabel(s("姓名："), this));
    m_name = new QLabel(this);
    m_name->setObjectName(s("姓名"));
    m_name->setMinimumWidth(100);
    top->addWidget(m_name);
    top->addStretch();
    top->addWidget(returnButton());
    layout->addLayout(top);

    auto* middle = new QHBoxLayout;
    m_picker = staffPicker(ui::ClassList::Named, m_b1, m_a9, m_a7, m_a6, this);
    middle->addWidget(m_picker);
    // The picker is switched together with the month buttons, so no group can be listed before a
    // month is chosen.
    m_monthControls << m_picker;

    const QList<ui::Grid*> grids = pageGrids(3,
                                             {ui::GridColumn(s("no"), s("NO")).locked().sized(44),
                                              ui::GridColumn(s("姓名"), s("姓名")).locked().sized(64),
                                              ui::GridColumn(s("金額"), s("金額")).locked().masked(u"###,###").sized(56)},
                                             {190, 420}, middle, this);
    for (int page = 0; page < grids.size(); ++page)
        connect(grids[page], &QAbstractItemView::clicked, this,
                [this, page](const QModelIndex& i) { guarded([&] { choosePerson(page, i); }); });
    m_pages = std::make_unique<PersonPages>(grids, s("名"), QStringList{s("no"), s("姓名"), s("金額")});
    // The page starts are indexes into the one shared person list: the first two pages take 26
    // persons each, so the person at index 30 comes on the second page.
    m_pages->setStarts({0, 26, 52});

    auto* form = new QGridLayout;
    form->addWidget(new QLabel(s("學校區分"), this), 0, 0);
    form->addWidget(new QLabel(s("補助標準"), this), 0, 2);
    form->addWidget(new QLabel(s("人數"), this), 0, 3);
    // Row 0 holds the headings. The 16 levels take rows 1 to 16, the tax check box row 17 and the
    // four amounts rows 18 to 21.
    int r = 1;
    for (const Level& l : kLevels) {
        form->addWidget(new QLabel(s(l.group), this), r, 0);
        form->addWidget(new QLabel(s(l.kind), this), r, 1);
        auto* scale = new ui::BoundEdit(this);
        scale->setObjectName(s("標準_") + s(l.field));
        // The rate boxes are bound once to row 0 of aa and are kept out of m_ledgerBoxes, so
        // choosing another person does not move them.
        scale->bind(*m_aa, s(l.field), 0, ui::NumberMask::of(u"##,###"));
        scale->setInputMethod(false);
        form->addWidget(scale, r, 2);
        auto* count = new ui::BoundEdit(this);
        count->setObjectName(s("人數_") + s(l.field));
        count->setNumberMask(ui::NumberMask::of(u"#.##"), true);
        count->setInputMethod(false);
        form->addWidget(count, r, 3);
        m_ledgerBoxes.insert(s(l.field), count);
        // The count has to be stored first: compute() works on the ledger row, not on the text in
        // the box, and reloads every ledger box afterwards, which would bring back the old count.
        connect(count, &ui::Edit::left, this, [this, count] { guarded([&] {
            count->store();
            compute();
        }); });
        ++r;
    }
    m_taxable = new ui::BoundCheck(s("是否應稅"), *m_aa, s("稅"), this);
    m_taxable->setObjectName(s("是否應稅"));
    // A change of the tax flag recomputes just the chosen person at once. For the rest of the
    // month there is the separate recompute button.
    connect(m_taxable, &QCheckBox::clicked, this, [this] { guarded([this] {
        if (!m_chosenNo.isEmpty()) compute();
    }); });
    form->addWidget(m_taxable, r++, 0, 1, 2);
    for (const auto& [caption, field, mask] :
         QList<std::tuple<QString, QString, QString>>{{s("補助金額"), s("金額"), s("###,###")},
                                                      {QString(), s("應稅"), s("###,###")},
                                                      {s("所得稅"), s("稅"), s("##,###")},
                                                      {s("預借金額"), s("借支"), s("##,###")}}) {
        form->addWidget(new QLabel(caption, this), r, 0, 1, 2);
        auto* box = new ui::BoundEdit(this);
        box->setObjectName(caption.isEmpty() ? field : caption);
        box->setNumberMask(ui::NumberMask::of(mask));
        // The subsidy itself comes from the counts and rates, so it can't be typed; the other
        // three amounts stay open for entry.
        box->setReadOnly(field == u"金額");
        form->addWidget(box, r, 2, 1, 2);
        m_ledgerBoxes.insert(field, box);
        ++r;
    }
    middle->addLayout(form);

    auto* side = new QVBoxLayout;
    side->addWidget(new QLabel(s("僅輸入「總金額」，請由「非固定項目」作業"), this));
    // The buttons are connected below by their index: 0 to 2 are the captions of the first loop
    // and 3 to 6 those of the second. The copy button is kept apart so that it doesn't shift them.
    // A new caption in either loop means renumbering the connections.
    QList<QPushButton*> buttons;
    for (const char* caption : {"核對既有", "刪除所有", "重新計算金額"}) {
        QPushButton* b = ui::button(s(caption), this);
        side->addWidget(b);
        buttons << b;
    }
    side->addWidget(new QLabel(s("如標準變更"), this));
    side->addWidget(new QLabel(s("讀取原月人數並計算新金額"), this));
    auto* copyRow = new QHBoxLayout;
    copyRow->addWidget(new QLabel(s("讀至"), this));
    m_toYear = pickList(s("讀至年"), yearEntries(), this);
    m_toMonth = pickList(s("讀至月"), monthEntries(), this);
    copyRow->addWidget(m_toYear);
    copyRow->addWidget(m_toMonth);
    side->addLayout(copyRow);
    QPushButton* copy = ui::button(s("確認執行讀取"), this);
    side->addWidget(copy);
    for (const char* caption : {"列印存底", "列印通知", "稅額統計", "E-mail 分送通知"}) {
        QPushButton* b = ui::button(s(caption), this);
        side->addWidget(b);
        buttons << b;
    }
    m_mail = buttons.last();
    // Visibility depends on the mail folders and is settled once here; setMonthControls() changes
    // only whether the button is enabled.
    m_mail->setVisible(mailFoldersExist());
    m_preview = new QCheckBox(s("預覽"), this);
    m_preview->setObjectName(s("預覽"));
    side->addWidget(m_preview);
    addNoticeRemark(side, *m_a1, this);
    side->addStretch();
    middle->addLayout(side);
    layout->addLayout(middle);
    for (QPushButton* b : buttons) m_monthControls << b;
    m_monthControls << copy << m_toYear << m_toMonth;
    // This has to follow the lines that fill the list, or controls added later would start out
    // enabled without a month.
    setMonthControls(false);

    connect(m_year, &QComboBox::activated, this, [this] { guarded([this] { chooseYear(); }); });
    connect(m_month, &QComboBox::activated, this, [this] { guarded([this] { chooseMonth(); }); });
    connect(m_picker, &ui::StaffGroupPicker::optionChosen, this, [this] { guarded([&] { optionChosen(); }); });
    connect(m_picker, &ui::StaffGroupPicker::entryChosen, this,
            [this](const ui::StaffGroup& g) { guarded([&] { entryChosen(g); }); });
    connect(buttons[0], &QPushButton::clicked, this, [this] { guarded([this] { checkExisting(); }); });
    connect(buttons[1], &QPushButton::clicked, this, [this] { guarded([this] { deleteAll(); }); });
    connect(buttons[2], &QPushButton::clicked, this, [this] { guarded([this] { recomputeMonth(); }); });
    connect(copy, &QPushButton::clicked, this, [this] { guarded([this] { copyMonth(); }); });
    connect(buttons[3], &QPushButton::clicked, this, [this] { guarded([this] { printRegister(); }); });
    connect(buttons[4], &QPushButton::clicked, this, [this] { guarded([this] { printNotices(); }); });
    connect(buttons[5], &QPushButton::clicked, this, [this] { guarded([this] { printStatistics(); }); });
    connect(m_mail, &QPushButton::clicked, this, [this] { guarded([this] { mailNotices(); }); });
}

// The year text followed directly by the month text, the form in which c7 keeps its 年月 field. It
// is a full key only when both pickers have a choice.
QString Xc6Screen::monthKey() const { return picked(m_year) + picked(m_month); }

void Xc6Screen::setMonthControls(bool on) {
    for (QWidget* w : m_monthControls) w->setEnabled(on);
}

// Moves all ledger boxes to one row of c7 and records it as the current row. The two must change
// together, since compute() works on m_current while the boxes show and store their own row.
void Xc6Screen::bindRow(int row) {
    m_current = row;
    for (auto it = m_ledgerBoxes.begin(); it != m_ledgerBoxes.end(); ++it) {
        // Binding takes a mask as an argument, so each box's own mask is read first and handed
        // back; counts and amounts have different ones.
        const ui::NumberMask mask = it.value()->mask();
        it.value()->bind(*m_c7, it.key(), row, mask);
    }
}

void Xc6Screen::rebind() {
    if (m_chosenNo.isEmpty()) bindRow(m_work->placeholder());
    else bindRow(m_work->personRow(monthKey(), m_chosenNo));
}

// Despite the name it doesn't empty the person list. It refreshes the listed amounts from the
// ledger, redraws the pages, then drops the chosen person and puts the boxes on the placeholder.
// Callers that want an empty list must clear the pages beforehand.
void Xc6Screen::clear() {
    dbf::RowSet& persons = m_pages->persons();
    for (int i = 0; i < persons.size(); ++i) {
        const int r = findLedgerRow(*m_c7, monthKey(), persons.trimmed(i, u"no"));
        // A person without a ledger row for this month keeps the amounts already in the list,
        // which are zero when the list comes from entryChosen().
        if (r < 0) continue;
        persons.set(i, u"金額", dbf::Value(m_c7->number(r, u"金額")));
        persons.set(i, u"稅", dbf::Value(m_c7->number(r, u"稅")));
    }
    m_pages->rebuild();
    m_chosenNo.clear();
    m_name->clear();
    bindRow(m_work->placeholder());
}

void Xc6Screen::chooseYear() {
    // Setting the index from code doesn't emit activated, so chooseMonth() isn't run by this line
    // and the reset has to be completed here.
    m_month->setCurrentIndex(-1);
    m_month->setEnabled(true);
    m_picker->reset();
    m_picker->clearGroup();
    m_toYear->setCurrentIndex(-1);
    m_toMonth->setCurrentIndex(-1);
    setMonthControls(false);
    m_pages->clear(personFields());
    clear();
}

void Xc6Screen::chooseMonth() {
    // The list belongs to the earlier month and is emptied before the check, so it is gone even
    // when the choice is incomplete.
    m_pages->clear(personFields());
    if (picked(m_month).isEmpty() || picked(m_year).isEmpty()) return;
    m_picker->reset();
    m_picker->clearGroup();
    m_toYear->setCurrentIndex(-1);
    m_toMonth->setCurrentIndex(-1);
    // The controls come on only here, once both parts of the month key are known.
    setMonthControls(true);
    if (QWidget* surname = m_picker->optionButton(ui::GroupOption::Surname)) surname->setFocus();
    clear();
}

// Another kind of grouping makes the current list meaningless, so it is emptied until an entry is
// picked. The option itself isn't needed here.
void Xc6Screen::optionChosen() {
    m_pages->clear(personFields());
    clear();
}

// Lists the matching staff in name order with zero amounts and leaves it to clear() to fill in
// what the ledger already has. A person with no entry yet is therefore still listed and can be
// given one.
void Xc6Screen::entryChosen(const ui::StaffGroup& group) {
    dbf::RowSet persons(personFields());
    for (int b : staffInNameOrder(*m_b1, group.tableMatch()))
        persons.append({dbf::Value(m_b1->trimmed(b, u"no")), dbf::Value(m_b1->trimmed(b, u"姓名")), dbf::Value(Decimal()),
                        dbf::Value(Decimal())});
    m_pages->persons() = persons;
    clear();
}

// Lists the persons who already have a subsidy this month, going from the ledger to the staff
// table, the reverse of entryChosen(). Rows with an amount of zero or less are passed over, so a
// person whose counts give no money doesn't appear.
void Xc6Screen::checkExisting() {
    const Lookups look(*m_b1, nullptr, nullptr, nullptr);
    dbf::RowSet persons(personFields());
    const QString m = monthKey();
    for (int r : m_c7->visibleRows()) {
        if (m_c7->isDeleted(r) || m_c7->trimmed(r, u"年月") != m || m_c7->number(r, u"金額") <= Decimal(0)) continue;
        const int b = look.staff(m_c7->trimmed(r, u"no"));
        // A ledger row whose staff number isn't found has no name to show and is left out of the
        // list; the row itself stays in c7.
        if (b < 0) continue;
        persons.append({dbf::Value(m_c7->trimmed(r, u"no")), dbf::Value(m_b1->trimmed(b, u"姓名")),
                        dbf::Value(m_c7->number(r, u"金額")), dbf::Value(m_c7->number(r, u"稅"))});
    }
    m_pages->persons() = persons.ordered({{s("姓名")}});
    clear();
}

void Xc6Screen::choosePerson(int page, const QModelIndex& index) {
    dbf::Table* t = m_pages->grid(page)->table();
    // The clicked position is a view row and has to be translated to a table row. A result below
    // zero, a page without a table or a blank number leaves the earlier choice as it was.
    const int row = m_pages->grid(page)->gridModel()->tableRow(index.row());
    const QString no = t && row >= 0 ? t->trimmed(row, u"no") : QString();
    if (!no.isEmpty() && !monthKey().isEmpty()) {
        m_chosenNo = no;
        m_name->setText(t->trimmed(row, u"姓名"));
        bindRow(m_work->personRow(monthKey(), no));
    }
    m_ledgerBoxes.value(s("a1"))->setFocus();
}

void Xc6Screen::compute() {
    if (m_chosenNo.isEmpty()) return;
    // The row is looked up again before it is used, because m_current may be out of date once the
    // ledger has been packed.
    rebind();
    m_work->compute(m_current);
    dbf::RowSet& persons = m_pages->persons();
    // The list holds copies of the ledger amounts, so the new figures must be written into it
    // before the pages are rebuilt. Nothing matches if the person is no longer listed, and the
    // ledger row is still computed.
    for (int i = 0; i < persons.size(); ++i)
        if (persons.trimmed(i, u"no") == m_chosenNo) {
            persons.set(i, u"金額", dbf::Value(m_c7->number(m_current, u"金額")));
            persons.set(i, u"稅", dbf::Value(m_c7->number(m_current, u"稅")));
        }
    m_pages->rebuild();
    for (ui::BoundEdit* b : m_ledgerBoxes) b->reload();
}

void Xc6Screen::deleteAll() {
    if (!confirm(s("確認刪除本月份已輸入資料??"))) return;
    m_work->deleteMonth(monthKey());
    // The chosen person goes first, since the row shown has just been deleted. The rest brings the
    // pickers back to their opening state, with the month locked until a year is picked, and
    // clear() asks for the placeholder row afresh.
    m_chosenNo.clear();
    m_year->setCurrentIndex(-1);
    m_month->setCurrentIndex(-1);
    m_month->setEnabled(false);
    m_picker->reset();
    m_picker->clearGroup();
    setMonthControls(false);
    m_pages->clear(personFields());
    clear();
}

void Xc6Screen::recomputeMonth() {
    if (!confirm(s("確認重新計算 ") + picked(m_year) + s(" 年 ") + picked(m_month) + s(" 月「教育補助費」??"))) return;
    m_work->recomputeMonth(monthKey());
    // The list is read anew from the ledger, so it shows everyone with an amount for the month,
    // whatever group was listed before, and nobody is chosen afterwards.
    checkExisting();
}

// Copies the counts of the month shown to the target month and has them computed there. A missing
// target year or month ends the call with the focus on the picker to fill. The screen stays on the
// source month.
void Xc6Screen::copyMonth() {
    if (picked(m_toYear).isEmpty()) {
        m_toYear->setFocus();
        return;
    }
    if (picked(m_toMonth).isEmpty()) {
        m_toMonth->setFocus();
        return;
    }
    if (!confirm(s("將本月子女人數讀入 ") + picked(m_toYear) + s(" 年 ") + picked(m_toMonth) + s(" 月\n並計算「教育補助費」??")))
        return;
    m_work->copyMonth(monthKey(), picked(m_toYear) + picked(m_toMonth));
    // The pack moved the rows: the boxes go on with the chosen person's row.
    rebind();
    prompt::message(s("讀取完畢!!"), prompt::kTitle, prompt::Icon::Warning);
}

// Puts the period text into a1, which the print and mail calls are handed, so it is written before
// they run.
void Xc6Screen::writePeriod() {
    payroll::writeDisplayPeriod(*m_a1, picked(m_year) + s(" 年 ") + picked(m_month) + s(" 月"));
}

void Xc6Screen::printRegister() {
    payroll::buildSignature(*m_a1, payroll::SignatureForm::SevenCaptions);
    writePeriod();
    const dbf::RowSet rows = m_work->registerRows(monthKey(), *m_b1, *m_a7, *m_a6);
    // The register, the paper notices and the mail all write to this one table, so its content
    // belongs to whichever of them ran last.
    rows.writeTo(root::table(s("sql/教")));
    printRows(s("教_存底"), rows, *m_a1, m_preview->isChecked(), this);
}

void Xc6Screen::printNotices() {
    writePeriod();
    dbf::RowSet rows = m_work->registerRows(monthKey(), *m_b1, *m_a7, *m_a6);
    // The rows go through the mailer before they are stored, so the table and the printout hold
    // its result and not the full register.
    rows = payroll::mailer::paperNotices(rows, *m_a1, dbf::RowSet::load(*m_b1));
    rows.writeTo(root::table(s("sql/教")));
    printRows(s("教_通知"), rows, *m_a1, m_preview->isChecked(), this);
}

void Xc6Screen::printStatistics() {
    // Without the tax flag on the rates there is nothing to count, and the call ends before the
    // period text or any table is touched.
    if (!m_work->scaleTaxable()) return;
    payroll::writeDisplayPeriod(*m_a1, picked(m_year) + s("年") + picked(m_month) + s("月「子女教育補助費」"));
    QList<bonus::WithholdingPayee> payees;
    for (const auto& [income, tax] : m_work->taxablePayees(monthKey())) payees.append({income, tax});
    bonus::writeWithholding(bonus::countWithholding(payees));
    // The printed rows are loaded from the table that writeWithholding() has just filled, so the
    // two lines can't change places.
    printRows(s("統計_稅"), dbf::RowSet::load(bonus::withholdingTablePath()), *m_a1, m_preview->isChecked(), this);
}

void Xc6Screen::mailNotices() {
    writePeriod();
    const dbf::RowSet rows = m_work->mailRows(monthKey(), *m_b1, *m_a7);
    rows.writeTo(root::table(s("sql/教")));
    // An empty result is still written, which keeps the rows of an earlier run out of the table,
    // and then no mail is started.
    if (rows.isEmpty()) return;
    payroll::mailer::Notice notice;
    notice.stem = s("教");
    notice.keys = {{s("校名")}, {s("年月_b")}, {s("姓名")}, {s("單位")}, {s("職稱")}};
    // Each school level adds two keys, so level a1 gives a1_a and a1_b.
    for (const QString& l : schoolLevels()) notice.keys << payroll::mailer::Key{l + s("_a"), 2} << payroll::mailer::Key{l + s("_b")};
    for (const char* k : {"金額", "應稅", "稅_a", "借支", "實", "通知", "mail"}) notice.keys << payroll::mailer::Key{s(k)};
    notice.subject = {payroll::mailer::SubjectPart::field(s("校名")), payroll::mailer::SubjectPart::field(s("年月_b")),
                      payroll::mailer::SubjectPart::literal(s("「子女教育補助費」通知單"))};
    payroll::mailer::run(*m_a1, rows, notice);
}

void Xc6Screen::leaving() {
    // The pages are closed before the clean-up, so the grids no longer show rows while the work
    // tidies its tables.
    m_pages->close();
    m_work->cleanUp();
}

} // namespace lorq::allowances
