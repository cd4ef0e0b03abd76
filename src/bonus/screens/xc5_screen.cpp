/*
 * Screen for computing, correcting, printing and mailing the year-end payment to retired staff for
 * one chosen year. ConsolationWork does the calculation over the ledger and fills the table
 * m_list; this code copies m_list onto two grid pages and sends cell edits back by list row.
 * Picking a year comes first, because it sets the year in m_work and unlocks the buttons, and both
 * computing and clearing end by picking that year again. The print and mail actions take their
 * rows from m_work rather than from the grids, and pass period and signature texts to the layouts
 * through the table a1.
 */
#include "bonus/screens/xc5_screen.h"
#include "bonus/screens/screen_kit.h"
#include "payroll/mailer.h"
#include "payroll/print_conventions.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/core/rocdate.h"
#include "platform/core/root.h"
#include "platform/report/layout.h"
#include "platform/report/output.h"
#include "platform/services/prompt.h"
#include "platform/ui/bound.h"
#include "platform/ui/grid.h"
#include "platform/ui/widgets.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

namespace lorq::bonus {

namespace {

const QString kCaption = QStringLiteral("退休員工「年終慰問金」計算作業");
// Rows on the first page. rebuildPages splits the list by this number and cellLeft uses it to get
// back to the list row, so both must keep the same value.
constexpr int kPageRows = 27;

// "109/08/01" or "1090801" as a date; an invalid date for anything else.
QDate parseRocDate(const QString& text) {
    static const QRegularExpression slashed(QStringLiteral("^(\\d{1,3})/(\\d{1,2})/(\\d{1,2})$"));
    // The year group is greedy but the last four digits are reserved for month and day: "1090801"
    // splits into 109, 08, 01 and the six digits "990801" into 99, 08, 01.
    static const QRegularExpression compact(QStringLiteral("^(\\d{2,3})(\\d{2})(\\d{2})$"));
    const QString t = text::trim(text);
    QRegularExpressionMatch m = slashed.match(t);
    if (!m.hasMatch()) m = compact.match(t);
    if (!m.hasMatch()) return {};
    return roc::fromRoc(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

} // namespace

// The order matters: ConsolationWork receives the table pointers, build() binds its edits to a1,
// and rebuildPages() needs both the list table and the grids that build() makes.
Xc5Screen::Xc5Screen(QWidget* parent) : ui::Screen(kCaption, parent) {
    setObjectName(QStringLiteral("XC5"));
    openTables();
    m_work = std::make_unique<ConsolationWork>(ConsolationWork::Tables{m_a1, m_a2, m_b1, m_c8, m_list});
    build();
    rebuildPages();
    // Visibility is settled once here, while enabling follows the chosen year, so the mail button
    // needs both before it can be used.
    m_mail->setVisible(mailFoldersExist());
    // Nothing can be computed or printed until pickYear has given m_work a year.
    m_compute->setEnabled(false);
    enableRowButtons(false);
}

Xc5Screen::~Xc5Screen() = default;

// The members only point at tables handed to keep(), so they are not deleted here. The list is
// created from listFields(), whose field order rebuildPages relies on.
void Xc5Screen::openTables() {
    auto open = [this](const char* name) {
        return &keep(dbf::Table::open(root::table(QStringLiteral("dbf/") + QString::fromUtf8(name))));
    };
    m_a1 = open("a1");
    m_a2 = open("a2");
    m_b1 = open("b1");
    m_c8 = &keep(ConsolationWork::openLedger());
    m_list = &keep(dbf::Table::create(root::table(QStringLiteral("sql/問")), ConsolationWork::listFields()));
}

void Xc5Screen::build() {
    auto* top = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    m_year = ui::combo(QStringLiteral("年"), years(), this);
    head->addWidget(new QLabel(QStringLiteral("年："), this));
    head->addWidget(m_year);
    m_compute = ui::button(QStringLiteral("計算"), this);
    m_clear = ui::button(QStringLiteral("清除"), this);
    m_register = ui::button(QStringLiteral("列印存底"), this);
    m_notices = ui::button(QStringLiteral("列印通知單"), this);
    m_tax = ui::button(QStringLiteral("所得稅統計"), this);
    m_mail = ui::button(QStringLiteral("E-mail 分送通知"), this);
    for (QPushButton* b : {m_compute, m_clear, m_register, m_notices, m_tax, m_mail}) head->addWidget(b);
    head->addWidget(new QLabel(QStringLiteral("年份查詢"), this));
    m_retired = new QComboBox(this);
    m_retired->setObjectName(QStringLiteral("年份查詢"));
    // The choices are filled when the box gets the focus, see eventFilter; until then it is empty.
    m_retired->installEventFilter(this);
    head->addWidget(m_retired);
    head->addStretch();
    head->addWidget(returnButton());
    top->addLayout(head);

    auto* settings = new QHBoxLayout;
    settings->addWidget(new QLabel(QStringLiteral("倍數"), this));
    auto* multiple = new ui::BoundEdit(*m_a1, QStringLiteral("問_倍"), ui::NumberMask::of(u"#.##"), this);
    multiple->setObjectName(QStringLiteral("倍數"));
    multiple->setFixedWidth(50);
    settings->addWidget(multiple);
    m_taxable = new ui::BoundCheck(QStringLiteral("應稅"), *m_a1, QStringLiteral("問_稅"), this);
    m_taxable->setObjectName(QStringLiteral("應稅"));
    settings->addWidget(m_taxable);
    m_preview = new QCheckBox(QStringLiteral("預覽"), this);
    m_preview->setObjectName(QStringLiteral("預覽"));
    m_preview->setChecked(true);
    settings->addWidget(m_preview);
    settings->addWidget(new QLabel(QStringLiteral("通知單備註："), this));
    auto* remark = new ui::BoundEdit(*m_a1, QStringLiteral("通知"), {}, this);
    remark->setObjectName(QStringLiteral("通知"));
    remark->setInputMethod(true);
    settings->addWidget(remark, 1);
    top->addLayout(settings);

    auto* body = new QHBoxLayout;
    for (int page = 0; page < 2; ++page) {
        // The field names here are the ones cellLeft compares with, so a renamed column would have
        // its edits ignored. The retirement date has no mask because it is typed and shown as
        // text.
        ui::Grid* g = pageGrid(page, {ui::GridColumn(QStringLiteral("no"), QStringLiteral("NO")).locked().sized(44),
                                        ui::GridColumn(QStringLiteral("姓名"), QStringLiteral("姓名")).locked().sized(70),
                                        ui::GridColumn(QStringLiteral("退_年"), QStringLiteral("退休日期")).sized(72),
                                        ui::GridColumn(QStringLiteral("退_舊"), QStringLiteral("舊制")).masked(u"##.##").sized(44),
                                        ui::GridColumn(QStringLiteral("退_新"), QStringLiteral("新制")).masked(u"##.##").sized(44),
                                        ui::GridColumn(QStringLiteral("退_比"), QStringLiteral("兼領")).masked(u"#.##").sized(40),
                                        ui::GridColumn(QStringLiteral("月"), QStringLiteral("月數")).masked(u"##").sized(36),
                                        ui::GridColumn(QStringLiteral("金額"), QStringLiteral("慰問金")).masked(u"###,###").sized(64)}, this);
        g->afterLeave = [this, page](const ui::Grid::Cell& cell, int) {
            // Only a changed cell is passed on; merely walking through the grid must not trigger
            // edits and a redraw.
            if (cell.changed()) guarded([&] { cellLeft(page, cell.row, cell.field); });
        };
        body->addWidget(g);
        m_grids << g;
    }
    auto* notes = new QGroupBox(QStringLiteral("本項作業請注意："), this);
    auto* nl = new QVBoxLayout(notes);
    for (const char* n : {"1.所產生為「年退」或「退休」類員工", "2.不能自動產生金額時，至基本資料設定「月支薪額」",
                          "3.「兼領」請輸入如   0.5、0.67、0.75 之比例"})
        nl->addWidget(new QLabel(QString::fromUtf8(n), notes));
    nl->addStretch();
    body->addWidget(notes);
    top->addLayout(body, 1);

    connect(m_year, &QComboBox::activated, this, [this] { guarded([this] { pickYear(); }); });
    connect(m_retired, &QComboBox::activated, this, [this] { guarded([this] { pickRetirementYear(); }); });
    connect(m_compute, &QPushButton::clicked, this, [this] { guarded([this] { computeAll(); }); });
    connect(m_clear, &QPushButton::clicked, this, [this] { guarded([this] { clearYear(); }); });
    connect(m_register, &QPushButton::clicked, this, [this] { guarded([this] { printRegister(); }); });
    connect(m_notices, &QPushButton::clicked, this, [this] { guarded([this] { printNotices(); }); });
    connect(m_tax, &QPushButton::clicked, this, [this] { guarded([this] { printTax(); }); });
    connect(m_mail, &QPushButton::clicked, this, [this] { guarded([this] { mailNotices(); }); });
    resize(1100, 690);
}

bool Xc5Screen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_retired && event->type() == QEvent::FocusIn) {
        // Signals are blocked so that refilling is not taken for a choice. Index -1 leaves the box
        // blank, so the user has to pick a year before the list is narrowed.
        const QSignalBlocker block(m_retired);
        m_retired->clear();
        m_retired->addItems(m_work->retirementYears());
        m_retired->setCurrentIndex(-1);
    }
    return ui::Screen::eventFilter(watched, event);
}

// The compute button is left out because it must work for a year that has no rows yet.
void Xc5Screen::enableRowButtons(bool on) {
    for (QPushButton* b : {m_clear, m_register, m_notices, m_tax, m_mail}) b->setEnabled(on);
}

void Xc5Screen::pickYear() {
    m_compute->setEnabled(true);
    // Switched off before the year changes, so the buttons stay off if a step below throws or the
    // new year has no rows.
    enableRowButtons(false);
    m_work->setYear(text::trim(ui::chosen(m_year)));
    m_work->list();
    m_retired->setCurrentIndex(-1);
    rebuildPages();
    if (m_work->yearHasRows()) enableRowButtons(true);
}

// Relists by the chosen retirement year while the payment year in m_work and the state of the
// buttons stay as pickYear left them.
void Xc5Screen::pickRetirementYear() {
    m_work->list(ui::chosen(m_retired).toInt());
    rebuildPages();
}

// Copies m_list to the pages, replacing the date column with text. The list itself keeps real
// dates, so an edit must go to the list and not just to the page.
void Xc5Screen::rebuildPages() {
    const dbf::RowSet listed = dbf::RowSet::load(*m_list);
    QList<dbf::FieldDef> fields = ConsolationWork::listFields();
    // Position 2 must be the retirement date in listFields(); the loop below converts the same
    // position in each row.
    fields[2] = dbf::FieldDef::text(QStringLiteral("退_年"), 9); // shown as an ROC date
    for (int page = 0; page < 2; ++page) {
        dbf::RowSet rows(fields);
        // The first page stops at kPageRows and the second takes all the rest. With 40 rows, page
        // 0 shows list rows 0 to 26 and page 1 shows 27 to 39.
        for (int i = page * kPageRows; i < listed.size() && (page == 1 || i < kPageRows); ++i) {
            QList<dbf::Value> row = listed.row(i);
            const QDate* d = std::get_if<QDate>(&row[2]);
            // A missing or invalid date becomes an empty string, so the cell appears blank.
            row[2] = dbf::Value(d && d->isValid() ? roc::longText(*d) : QString());
            rows.append(row);
        }
        m_grids[page]->showRows(rows, pagePath(page));
    }
}

void Xc5Screen::cellLeft(int page, int tableRow, const QString& field) {
    // Turns a page row into a list row: row 3 of page 1 is 1 * 27 + 3 = 30. This holds only while
    // the pages show the list in its own order.
    const int k = page * kPageRows + tableRow;
    dbf::Table* pageTable = m_grids[page]->table();
    // Rows beyond the list or without a number belong to no person, so edits there are dropped.
    if (!pageTable || k < 0 || k >= m_list->rowCount() || m_list->trimmed(k, u"no").isEmpty()) return;
    if (field == QStringLiteral("退_年")) {
        // Text that cannot be read as a date is passed on as an invalid date. This branch returns
        // without the redraw below.
        const QDate date = parseRocDate(pageTable->text(tableRow, field));
        m_work->editRetired(k, date);
        return;
    }
    const Decimal value = pageTable->number(tableRow, field);
    if (field == QStringLiteral("退_舊")) m_work->editOldYears(k, value);
    else if (field == QStringLiteral("退_新")) m_work->editNewYears(k, value);
    else if (field == QStringLiteral("退_比")) m_work->editConcurrent(k, value);
    else if (field == QStringLiteral("月")) m_work->editMonths(k, value);
    else if (field == QStringLiteral("金額")) m_work->editAmount(k, value);
    else return;
    // The grid is still inside its afterLeave callback, so replacing its rows waits until control
    // is back in the event loop. The delayed call needs its own guarded(), since the outer one has
    // ended by then.
    QTimer::singleShot(0, this, [this] { guarded([this] { rebuildPages(); }); });
}

void Xc5Screen::computeAll() {
    if (!confirm(QStringLiteral("確認計算退休同仁「年終慰問金」??"))) return;
    m_work->computeAll();
    prompt::ask({prompt::kTitle, QStringLiteral("全部退休同仁「年終慰問金」計算完畢!!"), prompt::Buttons::Ok,
                 prompt::Icon::Warning, prompt::Answer::Ok});
    // Runs the whole year selection again, so the list, the pages and the buttons reflect the new
    // ledger rows.
    pickYear();
}

void Xc5Screen::clearYear() {
    if (!confirm(QStringLiteral("確認清除本年全部「年終慰問金」??"))) return;
    m_work->clearYear();
    pickYear();
}

void Xc5Screen::writePeriod() { payroll::writeDisplayPeriod(*m_a1, m_work->year() + QStringLiteral(" 年 ")); }

void Xc5Screen::print(const QString& layout, const dbf::RowSet& rows) {
    rows.writeTo(root::table(QStringLiteral("sql/慰問")));
    printRows(layout, rows, *m_a1, m_preview->isChecked(), this);
}

void Xc5Screen::printRegister() {
    // Signature and period are put into a1 before printing because printRows is given that table
    // along with the rows.
    payroll::buildSignature(*m_a1, payroll::SignatureForm::SevenCaptions);
    writePeriod();
    print(QStringLiteral("慰問_存底"), m_work->registerRows());
}

void Xc5Screen::printNotices() {
    payroll::buildSignature(*m_a1, payroll::SignatureForm::AllCaptions);
    writePeriod();
    print(QStringLiteral("慰問_通知"), payroll::mailer::paperNotices(m_work->registerRows(), *m_a1, dbf::RowSet::load(*m_b1)));
}

void Xc5Screen::mailNotices() {
    writePeriod();
    const dbf::RowSet rows = m_work->mailRows();
    // The rows are written out even when there are none; the check after it then ends the action
    // without starting the mailer.
    rows.writeTo(root::table(QStringLiteral("sql/慰問")));
    if (rows.isEmpty()) return;
    payroll::mailer::Notice notice;
    notice.stem = QStringLiteral("慰");
    notice.mergeOnly = true; // this payment's notices always go through the mail merge
    // Every field of the mail rows is offered as a key, so a field added in mailRows() is included
    // without a change here.
    for (const dbf::FieldDef& f : rows.fields()) notice.keys.append({f.name, 0});
    payroll::mailer::run(*m_a1, rows, notice);
}

void Xc5Screen::printTax() {
    // With the taxable box unchecked there is nothing to report, and the button does nothing.
    if (!m_taxable->isChecked()) return;
    // The withholding rows go through a table on disk: they must be written before the report
    // loads them back from withholdingTablePath().
    writeWithholding(m_work->withholding());
    payroll::writeDisplayPeriod(*m_a1, m_work->year() + QStringLiteral(" 年「年終慰問金」"));
    printRows(QStringLiteral("統計_稅"), dbf::RowSet::load(withholdingTablePath()), *m_a1, m_preview->isChecked(), this);
}

} // namespace lorq::bonus
