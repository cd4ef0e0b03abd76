/*
 * Runs back pay after a change of the salary standard: a month is picked and computed, its rows
 * are shown and corrected in a grid, and the result is printed, mailed or loaded into the month's
 * other payments. BackPayWork does the calculation and keeps the rows; the grid shows a query of
 * them written to a work table, so each edit is passed back to the work. Three pieces of state
 * steer the rest: the month shown, the group filter of the grid, and the set of staff numbers
 * collected for printing. Controls open in steps, first compute and then everything else once rows
 * exist.
 */
#include "allowances/screens/xc8_screen.h"
#include "allowances/screens/payment_kit.h"
#include "allowances/standard_change.h"
#include "payroll/mailer.h"
#include "payroll/print_conventions.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/core/root.h"
#include "platform/services/prompt.h"
#include "platform/ui/widgets.h"
#include "platform/xls/workbook.h"
#include "reports/catalogue.h"
#include "reports/screens/printing.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lorq::allowances {

namespace {
QString s(const char* t) { return QString::fromUtf8(t); }
// The eight amounts whose change makes the taxable amount be worked out again. The taxable amount
// isn't among them, because it can be set by hand on its own.
const QStringList kEdited{QStringLiteral("月支薪額"), QStringLiteral("專業加給"), QStringLiteral("主管加給"),
                          QStringLiteral("公自"),     QStringLiteral("補助公保"), QStringLiteral("退自"),
                          QStringLiteral("補助退撫"), QStringLiteral("地域加給")};
} // namespace

// The tables come first, then the work that refers to them, then the widgets. The last two steps
// need both: the empty selection is stored so that no staff numbers from an earlier run are left
// in the table, and the merge button depends on the state of a2.
Xc8Screen::Xc8Screen(QWidget* parent) : ui::Screen(QStringLiteral("薪資標準調整、補發薪資作業"), parent) {
    // From this screen on, rows marked deleted are hidden from every table access of the run.
    dbf::setHideDeleted(true);
    auto open = [this](const char* name, dbf::OpenMode mode) {
        return &keep(dbf::Table::open(root::table(QStringLiteral("dbf/") + s(name)), mode));
    };
    m_a1 = open("a1", dbf::OpenMode::Shared);
    m_a2 = open("a2", dbf::OpenMode::Shared);
    m_a3 = open("a3", dbf::OpenMode::Shared);
    m_a6 = open("a6", dbf::OpenMode::Shared);
    m_a7 = open("a7", dbf::OpenMode::Shared);
    m_a9 = open("a9", dbf::OpenMode::Shared);
    m_b1 = open("b1", dbf::OpenMode::Shared);
    m_b4 = open("b4", dbf::OpenMode::Shared);
    m_b3 = open("b3", dbf::OpenMode::Exclusive);
    m_c9 = open("c9", dbf::OpenMode::Exclusive);
    m_work = std::make_unique<BackPayWork>(*m_a1, *m_a2, *m_b1, *m_b4, *m_c9, *m_a6, *m_a7, *m_a9);
    build();
    storeSelection();
    m_merge->setEnabled(!standardMerged(*m_a2));
}

Xc8Screen::~Xc8Screen() = default;

void Xc8Screen::build() {
    const StandardChange& change = standardChange();
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    addPeriodPickers(top, s("補發月份："), m_year, m_month, this);
    m_compute = ui::button(s("計算當月補發薪資"), this);
    m_compute->setEnabled(false);
    top->addWidget(m_compute);
    top->addStretch();
    m_merge = ui::button(s("薪資標準調整"), this);
    top->addWidget(m_merge);
    auto* notice = new QVBoxLayout;
    for (const QString& caption : {change.newYear + s(" 年標準調整"), s("原數額如為 ") + change.replacedYear + s(" 年標準"),
                                   s("自動更新為 ") + change.newYear + s(" 年標準"), s("餘請至「軍公教員工"),
                                   s("醫待遇」自行修改之")})
        notice->addWidget(new QLabel(caption, this));
    top->addLayout(notice);
    top->addWidget(returnButton());
    layout->addLayout(top);

    auto* middle = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    m_picker = staffPicker(ui::ClassList::UsedPaid, m_b1, m_a9, m_a7, m_a6, this);
    // The picker stays off until enableMonth(), since a group can filter only a month that has
    // rows.
    m_picker->setEnabled(false);
    left->addWidget(m_picker);
    m_classCaption = new QLabel(s("待列印類別："), this);
    m_classes = new QListWidget(this);
    m_classes->setObjectName(s("待列印類別"));
    m_classes->setMaximumHeight(90);
    m_clearClasses = ui::button(s("清除已選類別"), this);
    // These three belong to printing by class and are shown only while the class option is chosen.
    for (QWidget* w : QList<QWidget*>{m_classCaption, m_classes, m_clearClasses}) {
        w->setVisible(false);
        left->addWidget(w);
    }
    middle->addLayout(left);

    m_grid = new ui::Grid(this);
    m_grid->setObjectName(s("查詢"));
    QList<ui::GridColumn> columns{ui::GridColumn(s("no"), s("編號")).locked().sized(50),
                                  ui::GridColumn(s("姓名"), s("姓名")).locked().sized(70)};
    for (const auto& [field, caption] : QList<std::pair<const char*, const char*>>{
             {"月支薪額", "月支薪額"}, {"專業加給", "專業加給"}, {"主管加給", "主管加給"}, {"所得", "應稅金額"},
             {"公自", "自付公保"}, {"補助公保", "補助公保"}, {"退自", "自付退撫"}, {"補助退撫", "補助退撫"}})
        columns << ui::GridColumn(s(field), s(caption)).masked(u"###,###").sized(72);
    columns << ui::GridColumn(s("地域加給"), s("地加")).masked(u"###,###", false).sized(64);
    m_grid->setColumns(columns);
    m_grid->setMinimumSize(860, 430);
    // This is the way an edit gets from the grid to the back pay rows; the grid's own table is
    // just a copy.
    m_grid->afterLeave = [this](const ui::Grid::Cell& cell, int) { guarded([&] { cellLeft(cell); }); };
    middle->addWidget(m_grid, 1);
    layout->addLayout(middle);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(s("報表列印："), this));
    m_reports = new QButtonGroup(this);
    // The ids count from 1 in caption order, and print() branches on these numbers. A report
    // inserted in the middle would shift the later ones.
    int id = 1;
    for (const char* caption : {"補發薪資存底", "補發個人通知", "公保統計", "退撫基金統計"}) {
        auto* r = new QRadioButton(s(caption), this);
        r->setObjectName(s(caption));
        r->setEnabled(false);
        m_reports->addButton(r, id++);
        m_reportOptions << r;
        bottom->addWidget(r);
    }
    m_preview = new QCheckBox(s("預覽"), this);
    m_preview->setObjectName(s("預覽"));
    bottom->addWidget(m_preview);
    QPushButton* print = ui::button(s("開始列印"), this);
    bottom->addWidget(print);
    bottom->addSpacing(20);
    m_load = ui::button(s("補發讀入非固應發"), this);
    m_load->setEnabled(false);
    bottom->addWidget(m_load);
    bottom->addWidget(new QLabel(s("讀入後執行金融轉帳"), this));
    m_mail = ui::button(s("以Email發送通知"), this);
    m_mail->setEnabled(false);
    bottom->addWidget(m_mail);
    bottom->addStretch();
    layout->addLayout(bottom);

    connect(m_year, &QComboBox::activated, this, [this] { guarded([this] { chooseYear(); }); });
    connect(m_month, &QComboBox::activated, this, [this] { guarded([this] { chooseMonth(); }); });
    connect(m_compute, &QPushButton::clicked, this, [this] { guarded([this] { computeMonth(); }); });
    connect(m_picker, &ui::StaffGroupPicker::optionChosen, this,
            [this](ui::GroupOption o) { guarded([&] { optionChosen(o); }); });
    connect(m_picker, &ui::StaffGroupPicker::entryChosen, this,
            [this](const ui::StaffGroup& g) { guarded([&] { entryChosen(g); }); });
    connect(m_clearClasses, &QPushButton::clicked, this, [this] { guarded([this] { clearClasses(); }); });
    connect(m_grid, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) { guarded([&] { gridClicked(i); }); });
    connect(m_merge, &QPushButton::clicked, this, [this] { guarded([this] { mergeStandard(); }); });
    connect(m_load, &QPushButton::clicked, this, [this] { guarded([this] { load(); }); });
    // The local button is also called print, so the method has to be reached through this.
    connect(print, &QPushButton::clicked, this, [this] { guarded([this] { this->print(); }); });
    connect(m_mail, &QPushButton::clicked, this, [this] { guarded([this] { mail(); }); });
}

// The month as picked now, which can differ from m_shown, the month whose rows were last put in
// the grid.
QString Xc8Screen::chosenKey() const { return picked(m_year) + picked(m_month); }

// Returns the screen to the state without a month: grid closed, controls off, no report checked,
// no filter. It leaves m_shown as it is, so callers that show a month must set it themselves.
void Xc8Screen::clear() {
    m_grid->closeTable();
    m_picker->reset();
    m_picker->clearGroup();
    m_picker->setEnabled(false);
    for (QWidget* w : m_reportOptions) w->setEnabled(false);
    // An exclusive group doesn't let its checked button be unchecked, so the rule is lifted for
    // the loop and then restored.
    m_reports->setExclusive(false);
    for (QAbstractButton* b : m_reports->buttons()) b->setChecked(false);
    m_reports->setExclusive(true);
    m_compute->setEnabled(false);
    m_load->setEnabled(false);
    // The mail follows the other month buttons: it mails the month shown.
    m_mail->setEnabled(false);
    m_filter = {};
}

void Xc8Screen::chooseYear() {
    m_month->setCurrentIndex(-1);
    clear();
}

// Called only when back pay rows exist or have just been computed, as all these controls work on
// them.
void Xc8Screen::enableMonth() {
    m_picker->setEnabled(true);
    for (QWidget* w : m_reportOptions) w->setEnabled(true);
    m_compute->setEnabled(true);
    m_load->setEnabled(true);
    m_mail->setEnabled(true);
}

// There are three outcomes. With no data for the month everything stays off; with a row for it in
// b4 the month can be computed; with back pay rows already there, they are shown and all controls
// come on.
void Xc8Screen::chooseMonth() {
    clear();
    if (picked(m_year).isEmpty() || picked(m_month).isEmpty()) return;
    const QString key = chosenKey();
    for (int r : m_b4->visibleRows())
        if (!m_b4->isDeleted(r) && m_b4->trimmed(r, u"年月") == key) {
            m_compute->setEnabled(true);
            break;
        }
    if (m_work->hasRows(key)) {
        // Set before showMonth(), which queries by this key and not by the pickers.
        m_shown = key;
        enableMonth();
        showMonth();
    }
}

// Fills the grid with the rows of m_shown that pass the filter. An empty function stands for no
// filter, and grouping by class or title asks for the order by pay.
void Xc8Screen::showMonth() {
    const bool byPay = m_filter.option == ui::GroupOption::Class || m_filter.option == ui::GroupOption::Title;
    const auto match = m_filter.isNone() ? std::function<bool(const dbf::Table&, int)>() : m_filter.tableMatch();
    // The grid lets go of its table first, because the new rows go to the same path.
    m_grid->closeTable();
    m_grid->showRows(m_work->query(m_shown, match, byPay), root::table(s("sql/查詢")));
}

void Xc8Screen::computeMonth() {
    const QString year = picked(m_year), month = picked(m_month);
    if (year.isEmpty() || month.isEmpty()) return;
    if (!confirm(s("確認重新計算 ") + year + s(" 年 ") + month + s(" 月「補發固定薪資」??"))) return;
    // Taken over only after the confirmation, so a refusal leaves the month on display unchanged.
    m_shown = chosenKey();
    m_grid->closeTable();
    const QStringList skipped = m_work->computeMonth(year.toInt(), month.toInt());
    // Staff numbers missing from the staff table don't stop the run; they are named in a warning
    // and the others are computed.
    if (!skipped.isEmpty())
        prompt::warning(s("下列員工編號在同仁基本資料中找不到，未計算補發：") + skipped.join(s("、")));
    prompt::message(s("當月補發薪資計算完畢!!"), prompt::kTitle, prompt::Icon::Information);
    // The filter is dropped so that the whole computed month is shown and not just the group
    // looked at before.
    m_filter = {};
    m_picker->reset();
    enableMonth();
    showMonth();
}

// Choosing the class option starts a new collection: the list and the stored selection are
// emptied. Any other option hides the class list and leaves the collected staff numbers alone.
void Xc8Screen::optionChosen(ui::GroupOption option) {
    const bool classes = option == ui::GroupOption::Class;
    m_classes->clear();
    for (QWidget* w : QList<QWidget*>{m_classCaption, m_classes, m_clearClasses}) w->setVisible(classes);
    if (classes) {
        m_selection.clear();
        storeSelection();
    }
}

// Filters the grid by the group and, for a class, adds its staff to the print selection. Classes
// add up: picking one and then another selects the staff of both.
void Xc8Screen::entryChosen(const ui::StaffGroup& group) {
    m_filter = group;
    if (m_shown.isEmpty()) return;
    showMonth();
    if (group.option != ui::GroupOption::Class) return;
    bool listed = false;
    for (int i = 0; i < m_classes->count(); ++i)
        if (m_classes->item(i)->text().startsWith(group.entry)) listed = true;
    if (!listed) m_classes->addItem(group.entry);
    // The numbers are taken from the rows in the grid, so showMonth() must have run with the new
    // filter. Only staff with back pay this month are collected, and a repeated number is held
    // once.
    if (dbf::Table* t = m_grid->table())
        for (int r : t->visibleRows()) m_selection.insert(t->trimmed(r, u"no"));
    storeSelection();
}

void Xc8Screen::clearClasses() {
    m_classes->clear();
    m_selection.clear();
    storeSelection();
}

void Xc8Screen::storeSelection() const {
    dbf::RowSet rows({fieldOf(u"b1", u"no")});
    QStringList nos(m_selection.begin(), m_selection.end());
    // The set has no fixed order, so the numbers are sorted to give the same table each time.
    nos.sort();
    for (const QString& no : nos) rows.append({dbf::Value(no)});
    rows.writeTo(root::table(s("sql/差額_印")));
}

// Passes an edited cell on to the back pay rows. A taxable amount is stored as typed, while a
// change in one of the eight other amounts sends all eight and gets the new taxable amount back.
// Leaving 公自, for example, rewrites 所得 in the same row. The number and name columns have no
// effect.
void Xc8Screen::cellLeft(const ui::Grid::Cell& cell) {
    dbf::Table* t = m_grid->table();
    if (!t || cell.row < 0) return;
    const QString no = t->trimmed(cell.row, u"no");
    if (no.isEmpty()) return;
    const QString key = chosenKey();
    if (cell.field == u"所得") {
        m_work->setTaxable(key, no, t->integer(cell.row, u"所得"));
        return;
    }
    if (!kEdited.contains(cell.field)) return;
    QHash<QString, int64_t> amounts;
    for (const QString& f : kEdited) amounts.insert(f, t->integer(cell.row, f));
    t->setNumber(cell.row, u"所得", Decimal(static_cast<long long>(m_work->edit(key, no, amounts))));
    // The taxable amount was changed in the table behind the grid, so the row has to be redrawn to
    // show it.
    m_grid->refreshRow(cell.row);
}

void Xc8Screen::gridClicked(const QModelIndex& index) {
    dbf::Table* t = m_grid->table();
    const int row = m_grid->gridModel()->tableRow(index.row());
    // Only a click on the number column asks for deletion; clicks elsewhere are ordinary cell
    // moves.
    if (!t || row < 0 || m_grid->columns().value(index.column()).field != u"no") return;
    const QString no = t->trimmed(row, u"no");
    if (no.isEmpty()) return;
    if (!confirm(s("確認刪除「") + t->trimmed(row, u"姓名") + s("」本月資料??"))) return;
    m_work->remove(chosenKey(), no);
    showMonth();
}

void Xc8Screen::mergeStandard() {
    const StandardChange& c = standardChange();
    if (!confirm(s("確認調整「薪資標準」為 ") + c.newYear + s(" 年新標準?"))) return;
    // The namespace is spelled out because this method has the same name and would hide the
    // function.
    allowances::mergeStandard(*m_a2, root::table(s("標準/標")), root::table(s("標準/") + c.backup));
    prompt::message(s("「") + c.newYear + s(" 年薪資標準」調整完畢!!"), prompt::kTitle, prompt::Icon::Information);
    // One merge per screen is enough; on the next opening the constructor decides from a2 whether
    // the button is available.
    m_merge->setEnabled(false);
}

void Xc8Screen::load() {
    if (m_shown.isEmpty()) return;
    // The month shown is loaded, not the pickers' text, so what is loaded is what the grid was
    // last filled for.
    m_work->load(m_shown, *m_b3, *m_a3);
    prompt::message(m_shown + s(" 月「補發固定薪資」讀入完畢!!"), prompt::kTitle, prompt::Icon::Information);
}

void Xc8Screen::writePeriod() {
    payroll::writeDisplayPeriod(*m_a1, picked(m_year) + s(" 年 ") + picked(m_month) + s(" 月"));
}

void Xc8Screen::print() {
    // The cell is left first, so that an amount still being typed can reach cellLeft() before the
    // report rows are read.
    m_grid->leaveCell();
    writePeriod();
    const int option = m_reports->checkedId();
    // The group gives -1 when no report is checked, which ends the call here; the period text has
    // been written by then.
    if (option < 1 || m_shown.isEmpty()) return;
    const bool preview = m_preview->isChecked();
    const int order = payroll::registerOrderSetting(*m_a1);
    // A positive value in the unit's row selects the forms ending in 地 for the register and the
    // notices.
    const bool regional = m_a1->number(unitRow(*m_a1), u"地") > Decimal(0);
    reports::RunContext context;
    context.month = m_shown;
    context.preview = preview;
    context.threeCopies = true;
    context.signature = payroll::printValues().value(s("印"));
    // The register and the notices take the collected selection and the order setting. The two
    // statistics further down are given just the month, so picking classes doesn't narrow them.
    if (option == 1) {
        bool single = false;
        const dbf::RowSet rows = m_work->registerRows(m_shown, m_selection, order, &single);
        rows.writeTo(root::table(s("sql/清冊")));
        reports::PrintRequest r = context.request(regional ? s("補發_存底_地") : s("補發_存底"), rows);
        // The work reports through the flag whether the single form applies, and the form receives
        // a star or an empty text for it.
        r.values.insert(s("頁"), dbf::Value(single ? s("*") : QString()));
        reports::screens::printRequest(r, this);
        const QString stem = s("差額存底_") + m_shown;
        // The same rows also go to a spreadsheet named after the month, so a second run for that
        // month uses the same file name.
        const QString file = root::file(stem + s(".xls"));
        xls::exportRows(rows, file, {s("no"), s("INX"), s("職")});
        openSpreadsheet(*m_a1, file, s("「差額存底」檔案產出於 %1!!").arg(QDir::toNativeSeparators(file)));
    } else if (option == 2) {
        dbf::RowSet rows = m_work->noticeRows(m_shown, m_selection, order);
        rows = payroll::mailer::paperNotices(rows, *m_a1, dbf::RowSet::load(*m_b1), s("no"), true);
        rows.writeTo(root::table(s("sql/存底")));
        reports::screens::printRequest(context.request(regional ? s("補發_通知_地") : s("補發_通知"), rows), this);
    } else if (option == 3) {
        int64_t dd = 0;
        const reports::pension::InsuranceSpread spread = m_work->insuranceSpread(m_shown, &dd);
        spread.persons.writeTo(root::table(s("sql/清冊")));
        reports::spread::writeStandards(spread.standards);
        reports::spread::writeCounts({spread.counts});
        // The insurance form depends on the school's name: one containing 私立 gets the form for
        // private schools.
        const bool privateSchool = m_a1->trimmed(unitRow(*m_a1), u"校名").contains(s("私立"), Qt::CaseInsensitive);
        reports::PrintRequest r =
            context.request(privateSchool ? s("統計_公保私") : s("統計_公保"), reports::spread::countRows({spread.counts}));
        r.records.insert(s("退_1"), reports::spread::standardRow(spread.standards));
        r.values.insert(s("dd"), dbf::Value(Decimal(static_cast<long long>(dd))));
        reports::screens::printRequest(r, this);
    } else if (option == 4) {
        for (const reports::pension::Statement& st : m_work->pensionStatements(m_shown)) {
            // Each statement is written before its own requests are printed, and one statement can
            // lead to several printouts.
            reports::pension::writeStatement(st);
            for (const reports::PrintRequest& r : reports::pension::statementRequests(st, context))
                reports::screens::printRequest(r, this);
        }
    }
}

void Xc8Screen::mail() {
    writePeriod();
    const QString key = chosenKey();
    if (key.isEmpty()) return;
    const dbf::RowSet rows = m_work->mailRows(key, m_selection, payroll::registerOrderSetting(*m_a1));
    rows.writeTo(root::table(s("sql/清冊")));
    // The rows are stored even when there are none, and only then does the call end without
    // mailing.
    if (rows.isEmpty()) return;
    payroll::mailer::Notice notice;
    notice.stem = s("差額");
    notice.keys = payroll::mailer::keys({s("校名"), s("年月_b"), s("no"), s("單位"), s("職稱"), s("姓名"), s("薪額"),
                                         s("保險"), s("保額"), s("年月_a"), s("月支薪額"), s("公自"), s("專業加給"),
                                         s("退自"), s("主管加給"), s("地域加給"), s("所得"), s("應發金額"),
                                         s("應扣金額"), s("實發金額"), s("mail"), s("年")});
    notice.subject = {payroll::mailer::SubjectPart::field(s("校名")), payroll::mailer::SubjectPart::field(s("年月_b")),
                      payroll::mailer::SubjectPart::literal(s("補發差額通知"))};
    payroll::mailer::run(*m_a1, rows, notice);
}

// The grid's table is closed here because it isn't among the tables handed to keep() in the
// constructor.
void Xc8Screen::leaving() { m_grid->closeTable(); }

} // namespace lorq::allowances
