/*
 * Computes the supplementary health insurance premium for one month, shows it for adjustment and
 * exports it. Picking a month runs computeMonth(), which keeps the result in m_month, opens the
 * sql/x4 table in the grid and derives the employer's premium from it. Leaving an amount cell runs
 * recompute(), which refreshes m_premium and the value boxes. The previews, exports and upload
 * file work from m_month, m_premium and the sql tables, so a month has to be computed before they
 * have anything to give. The button and grid handlers run through guarded(), which turns an Error
 * into a warning.
 */
#include "annual/screens/xd1_screen.h"
#include "data/schema.h"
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
#include "platform/ui/link.h"
#include "platform/ui/widgets.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

namespace lorq::annual {

using dbf::RowSet;
using dbf::Table;

namespace {

const QString kCaption = QStringLiteral("補充健保費相關作業");
QString trim(QStringView s) { return text::trim(s); }

// The national health insurance administration's own program and its download page are
// settings of the installation.
QString nhiProgram() {
    // A variable that is unset and one that holds just blanks both end up empty after trimming, so
    // either way the default path is used.
    const QString s = qEnvironmentVariable("LORQ_NHI_PROGRAM").trimmed();
    return s.isEmpty() ? QStringLiteral("C:/Program Files/NHI/AP/NHI2nd.EXE") : s;
}
QString nhiDownload() {
    const QString s = qEnvironmentVariable("LORQ_NHI_DOWNLOAD").trimmed();
    return s.isEmpty() ? QStringLiteral("https://www.nhi.gov.tw/") : s;
}

// Builds a right-aligned, read-only number box that starts at zero. The clerk cannot type here;
// figures arrive through setNumber(), and corrections are made in the grid instead.
ui::Edit* valueBox(QWidget* parent, const QString& name) {
    auto* e = new ui::Edit(parent);
    e->setObjectName(name);
    e->setNumberMask(ui::NumberMask::of(u"#########"));
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    e->setFixedWidth(90);
    e->setNumber(Decimal());
    return e;
}

QLabel* note(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

} // namespace

// The a1 table is opened before the widgets exist because recompute(), the previews and
// openInSpreadsheet() all read it through m_a1. The table itself is handed to keep(), so m_a1 is a
// plain pointer that this class does not delete.
Xd1Screen::Xd1Screen(QWidget* parent) : ui::Screen(kCaption, parent) {
    setObjectName(QStringLiteral("XD1"));
    const QString a1 = root::table(data::schema(u"a1").path);
    m_a1 = &keep(Table::open(a1));
    build();
    // These buttons are created by build(), so they can be disabled only after it. They stay off
    // until computeMonth() finds at least one person in the month's list.
    m_payees->setEnabled(false);
    m_premiums->setEnabled(false);
    m_upload->setEnabled(false);
}

Xd1Screen::~Xd1Screen() = default;

// Runs one user action and shows the message of an Error as a warning. The throw abandons the rest
// of that step, so whatever it had already changed stays changed. Exceptions that are not an Error
// pass through.
void Xd1Screen::guarded(const std::function<void()>& step) {
    try {
        step();
    } catch (const Error& e) {
        prompt::warning(e.message());
    }
}

void Xd1Screen::build() {
    auto* top = new QVBoxLayout(this);
    top->addWidget(new QLabel(QStringLiteral("請於本月薪資發放全部完成後，處理本項作業"), this));
    auto* when = new QHBoxLayout;
    when->addWidget(new QLabel(QStringLiteral("所得月份："), this));
    m_year = ui::combo(QStringLiteral("年"), supplementaryYears(), this);
    when->addWidget(m_year);
    when->addWidget(new QLabel(QStringLiteral("年"), this));
    QStringList months;
    // Months are padded to two digits, so 3 becomes "03" and 12 stays "12". The chosen text goes
    // to computeSupplementary() as it stands.
    for (int m = 1; m <= 12; ++m) months << QStringLiteral("%1").arg(m, 2, 10, QChar(u'0'));
    m_monthBox = ui::combo(QStringLiteral("月"), months, this);
    when->addWidget(m_monthBox);
    when->addWidget(new QLabel(QStringLiteral("月"), this));
    m_combined = new QCheckBox(QStringLiteral("「公、勞」合併計算"), this);
    m_combined->setObjectName(QStringLiteral("「公、勞」合併計算"));
    when->addWidget(m_combined);
    when->addStretch();
    top->addLayout(when);

    auto* body = new QHBoxLayout;
    // The unit's side.
    auto* unit = new QVBoxLayout;
    unit->addWidget(new QLabel(QStringLiteral("投保單位所應負擔補充保費"), this));
    unit->addWidget(new QLabel(QStringLiteral("本月所得稅代碼 50 之薪資所得總額"), this));
    unit->addWidget(note(QStringLiteral("1. 右側列出本月所有格式 50 之項目，\n2. 畫面列出相關數值，以供填報\n"
                                        "3. 「受僱者」被解釋為所有受薪者，\n非本單位投保人員，本系統納入「公保薪資」統計\n"
                                        "可自行調整各項之金額以為計算"),
                         this));
    auto* values = new QGridLayout;
    values->addWidget(new QLabel(QStringLiteral("當月薪資總額"), this), 0, 0);
    values->addWidget(new QLabel(QStringLiteral("當月投保總額"), this), 1, 0);
    // Row 2 holds a caption that spans the four columns and has no boxes of its own, which is why
    // the premium boxes sit on row 3.
    values->addWidget(new QLabel(QStringLiteral("減 受僱者當月投保金額總額"), this), 2, 0, 1, 4);
    values->addWidget(new QLabel(QStringLiteral("應納補充保費"), this), 3, 0);
    m_salaryPublic = valueBox(this, QStringLiteral("薪資總額公"));
    m_salaryLabour = valueBox(this, QStringLiteral("薪資總額勞"));
    m_salaryOther = valueBox(this, QStringLiteral("薪資總額三"));
    m_insuredPublic = valueBox(this, QStringLiteral("投保總額公"));
    m_insuredLabour = valueBox(this, QStringLiteral("投保總額勞"));
    m_insuredOther = valueBox(this, QStringLiteral("投保總額三"));
    m_premiumPublic = valueBox(this, QStringLiteral("補充保費公"));
    m_premiumLabour = valueBox(this, QStringLiteral("補充保費勞"));
    m_premiumOther = valueBox(this, QStringLiteral("補充保費三"));
    values->addWidget(m_salaryPublic, 0, 1);
    values->addWidget(m_salaryLabour, 0, 2);
    values->addWidget(m_salaryOther, 0, 3);
    values->addWidget(m_insuredPublic, 1, 1);
    values->addWidget(m_insuredLabour, 1, 2);
    values->addWidget(m_insuredOther, 1, 3);
    values->addWidget(m_premiumPublic, 3, 1);
    values->addWidget(m_premiumLabour, 3, 2);
    values->addWidget(m_premiumOther, 3, 3);
    unit->addLayout(values);
    auto* previews = new QHBoxLayout;
    auto* list = ui::button(QStringLiteral("預覽明細"), this);
    auto* summary = ui::button(QStringLiteral("預覽總額明細"), this);
    previews->addWidget(list);
    previews->addWidget(summary);
    unit->addLayout(previews);
    auto* workbook = ui::button(QStringLiteral("產出個人明細檔案"), this);
    unit->addWidget(workbook);
    unit->addStretch();
    body->addLayout(unit);

    m_grid = new ui::Grid(this);
    m_grid->setObjectName(QStringLiteral("x4"));
    m_grid->verticalHeader()->hide();
    // Room for four columns of 100 each, plus the frame on both sides and 4 spare pixels: with a
    // frame of 1 that is 100 + 300 + 2 + 4 = 406. It has to follow the column widths set in
    // computeMonth().
    m_grid->setMinimumWidth(100 + 3 * 100 + 2 * m_grid->frameWidth() + 4);
    // Leaving a cell of 公 or 勞 recounts the premium from the grid's table; leaving a cell in
    // another column does not.
    m_grid->afterLeave = [this](const ui::Grid::Cell& cell, int) {
        if (cell.field == u"公" || cell.field == u"勞") guarded([&] { recompute(); });
    };
    body->addWidget(m_grid, 1);

    // The persons' side.
    auto* persons = new QVBoxLayout;
    persons->addWidget(new QLabel(QStringLiteral("個人所應負擔補充保費"), this));
    persons->addWidget(note(QStringLiteral("項目：全年累計超過當月投保金額 4 倍部份的獎金\n1. 個人年終工作獎金 1.5 倍 + 考績獎金最高 2 倍，\n"
                                           "應無超過投保金額 4 倍之可能\n2. 若有，請於該作業個人各別以「代扣款」處理後繳納"),
                            this));
    persons->addWidget(note(QStringLiteral("項目：兼職薪資所得 (非在本單位投健保之人員，所得稅代碼 50)\n項目：執行業務收入 (所得稅代碼為 9A、9B)\n"
                                           "1. 本系統於「非固定發」增加相關計算\n2. 於本功能彙整後匯出 CSV 格式檔案\n"
                                           "1. 如為本單位投保人員，於非固定應發作業，\n所產生之補充保費於本功能匯出\n"
                                           "2. 如非本單位有關人員，請於健保局系統作業"),
                            this));
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(new QLabel(QStringLiteral("本月兼職所得筆數："), this));
    m_count = new QLabel(QStringLiteral("  0"), this);
    m_count->setObjectName(QStringLiteral("本月兼職所得筆數"));
    countRow->addWidget(m_count);
    countRow->addStretch();
    persons->addLayout(countRow);
    m_payees = ui::button(QStringLiteral("匯出相關所得人基本資料"), this);
    persons->addWidget(m_payees);
    persons->addWidget(note(QStringLiteral("進入「二代健保系統」\n執行「建檔作業 > 所得人基本資料維護」"), this));
    m_premiums = ui::button(QStringLiteral("匯出扣繳補充保費明細檔"), this);
    persons->addWidget(m_premiums);
    m_detail = new QCheckBox(QStringLiteral("明細"), this);
    m_detail->setObjectName(QStringLiteral("明細"));
    persons->addWidget(m_detail);
    persons->addWidget(note(QStringLiteral("進入「二代健保系統」\n執行「建檔作業 > 扣繳補充保險費資料維護」"), this));
    m_upload = ui::button(QStringLiteral("產出補充保費申報媒體文字檔 (供網路上傳)"), this);
    persons->addWidget(m_upload);
    auto* program = ui::button(QStringLiteral("開啟「二代補充保險費資訊作業」"), this);
    persons->addWidget(program);
    // The download address is read once, when the screen is built, whereas the program path is
    // read again at each click in startProgram().
    auto* link = new ui::LinkLabel(QStringLiteral("健保局「電子申報系統」下載"), nhiDownload(), this);
    link->setObjectName(QStringLiteral("健保局「電子申報系統」下載"));
    persons->addWidget(link);
    persons->addStretch();
    persons->addWidget(returnButton());
    body->addLayout(persons);
    top->addLayout(body, 1);

    // activated fires when the user picks an entry, even the one already shown, so picking the
    // same month again recomputes it. The year box has no handler: its value is read when a month
    // is picked or the check box is clicked.
    connect(m_monthBox, &QComboBox::activated, this, [this] { guarded([&] { computeMonth(); }); });
    connect(m_combined, &QCheckBox::clicked, this, [this] {
        // The index is -1 while no month is selected, and then there is nothing to recompute.
        if (m_monthBox->currentIndex() >= 0) guarded([&] { computeMonth(); });
    });
    connect(list, &QPushButton::clicked, this, [this] { guarded([&] { previewList(); }); });
    connect(summary, &QPushButton::clicked, this, [this] { guarded([&] { previewSummary(); }); });
    connect(workbook, &QPushButton::clicked, this, [this] { guarded([&] { writeWorkbook(); }); });
    connect(m_payees, &QPushButton::clicked, this, [this] { guarded([&] { exportPayees(); }); });
    connect(m_premiums, &QPushButton::clicked, this, [this] { guarded([&] { exportPremiums(); }); });
    connect(m_upload, &QPushButton::clicked, this, [this] { guarded([&] { writeUpload(); }); });
    connect(program, &QPushButton::clicked, this, [this] { guarded([&] { startProgram(); }); });
}

// Computes the chosen month and rebuilds everything that depends on it. The order matters: the
// grid lets go of its table, m_month is replaced, the columns are set, the table is opened, and
// recompute() runs last because it needs both the new month and the open table.
void Xd1Screen::computeMonth() {
    const bool combined = m_combined->isChecked();
    // The grid holds sql/x4 in exclusive mode from the previous month, so it has to release it
    // before the table can be opened again below.
    m_grid->closeTable();
    m_month = computeSupplementary(ui::chosen(m_year), ui::chosen(m_monthBox), combined);
    // The first argument is the field name, which the afterLeave handler and previewSummary() also
    // rely on; the second is the heading. Combining changes the headings but keeps the fields 公
    // and 勞.
    QList<ui::GridColumn> columns{ui::GridColumn(QStringLiteral("項"), QStringLiteral("項目名稱")).locked().sized(100),
                                  ui::GridColumn(QStringLiteral("公"), combined ? QStringLiteral("薪資總額") : QStringLiteral("公保薪資總額"))
                                      .masked(u"###,###,###").sized(100),
                                  ui::GridColumn(QStringLiteral("勞"), combined ? QString() : QStringLiteral("勞保薪資總額"))
                                      .masked(u"###,###,###").sized(100)};
    // The fourth column shows 軍 when the calculation is combined. Otherwise it is a blank column
    // without a field, which keeps the grid at four columns.
    columns << (combined ? ui::GridColumn(QStringLiteral("軍"), QString()).masked(u"###,###,###").sized(100)
                         : ui::GridColumn(QString(), QString()).sized(100));
    m_grid->setColumns(columns);
    m_grid->open(root::table(QStringLiteral("sql/x4")), dbf::OpenMode::Exclusive);
    recompute();
    // Padded to three places to match the initial "  0": 7 people show as "  7".
    m_count->setText(QStringLiteral("%1").arg(m_month->list.size(), 3));
    // Depends on the list of persons, not on the grid's rows. With an empty list the unit's
    // figures are still shown, and its previews and workbook stay available.
    const bool any = !m_month->list.isEmpty();
    m_payees->setEnabled(any);
    m_premiums->setEnabled(any);
    m_upload->setEnabled(any);
    if (!any) prompt::message(QStringLiteral("本月無個人補充保費!!"));
}

// Derives the employer's premium again, with the rate taken from the field 補保_比 in the first
// visible row of a1. The result stays in m_premium, so previewSummary() prints the same figures as
// the boxes show.
void Xd1Screen::recompute() {
    if (!m_month) return;
    // The open grid table is preferred because it carries the clerk's adjustments; the amounts as
    // first computed serve when no table is open.
    const RowSet x4 = m_grid->table() ? RowSet::load(*m_grid->table()) : m_month->items;
    m_premium = employerPremium(x4, m_month->insuredPublic, m_month->insuredLabour, m_a1->number(m_a1->visibleRows().value(0), u"補保_比"));
    showValues();
}

// Salary totals and premiums come from m_premium and so follow edits in the grid. The insured
// totals come from m_month and change only when a month is computed.
void Xd1Screen::showValues() {
    m_salaryPublic->setNumber(m_premium.salaryPublic);
    m_salaryLabour->setNumber(m_premium.salaryLabour);
    m_insuredPublic->setNumber(m_month ? m_month->insuredPublic : Decimal());
    m_insuredLabour->setNumber(m_month ? m_month->insuredLabour : Decimal());
    m_premiumPublic->setNumber(m_premium.premiumPublic);
    m_premiumLabour->setNumber(m_premium.premiumLabour);
}

// Passes the computed month to a1 as display text, for example "113 年 05 月" for year 113 and month
// 05. It uses m_month rather than the boxes, which may have been changed since. Both previews call
// it first, because they then give a1 to the layout as a record.
void Xd1Screen::writePeriod() {
    if (!m_month) return;
    payroll::writeDisplayPeriod(*m_a1, m_month->year + QStringLiteral(" 年 ") + m_month->month + QStringLiteral(" 月"));
}

void Xd1Screen::previewList() {
    writePeriod();
    const QString path = root::table(QStringLiteral("sql/補保明"));
    // No month computed yet: nothing to list (an empty set of rows has none of the fields the
    // layout prints).
    if (!Table::exists(path)) {
        prompt::message(QStringLiteral("本月無個人補充保費!!"));
        return;
    }
    const RowSet rows = RowSet::load(path);
    report::Job job(report::loadLayout(QStringLiteral("補保明")), rows);
    job.setRecord(QStringLiteral("a1"), *m_a1);
    report::preview({job}, this);
}

void Xd1Screen::previewSummary() {
    writePeriod();
    const QString adjusted = root::table(QStringLiteral("sql/x4")), computed = root::table(QStringLiteral("sql/補單"));
    if (!Table::exists(adjusted)) {
        prompt::message(QStringLiteral("本月無個人補充保費!!"));
        return;
    }
    RowSet rows = RowSet::load(adjusted);
    // The computed amounts beside the adjusted ones.
    if (Table::exists(computed)) {
        const RowSet original = RowSet::load(computed);
        rows.addField(dbf::FieldDef::number(QStringLiteral("原公"), 12));
        rows.addField(dbf::FieldDef::number(QStringLiteral("原勞"), 12));
        // Rows are paired by position, not by item name, so both tables must list the items in the
        // same order. The loop stops at the shorter one: with 5 adjusted and 4 computed rows, the
        // fifth gets no original amounts.
        for (int i = 0; i < rows.size() && i < original.size(); ++i) {
            rows.set(i, u"原公", original.number(i, u"公"));
            rows.set(i, u"原勞", original.number(i, u"勞"));
        }
    }
    const auto n = [](const Decimal& d) { return d.toString(); };
    report::Job job(report::loadLayout(QStringLiteral("補保單")), rows);
    // The layout receives the insured totals and premiums as text, with zero for the insured
    // totals when no month is computed. t0 is "1" for a combined calculation and "0" otherwise.
    job.setValues({{QStringLiteral("t5"), n(m_month ? m_month->insuredPublic : Decimal())},
                   {QStringLiteral("t6"), n(m_month ? m_month->insuredLabour : Decimal())},
                   {QStringLiteral("t7"), n(m_premium.premiumPublic)},
                   {QStringLiteral("t8"), n(m_premium.premiumLabour)},
                   {QStringLiteral("t0"), m_month && m_month->combined ? QStringLiteral("1") : QStringLiteral("0")},
                   {QStringLiteral("t2"), QStringLiteral("0")},
                   {QStringLiteral("t9"), QStringLiteral("0")}})
        .setRecord(QStringLiteral("a1"), *m_a1);
    report::preview({job}, this);
}

// Opens a written file in the program named by the excel field of a1. The tests run left to right,
// so nothing is started if the field is blank or the program does not exist. In those cases, or if
// the start fails, the message tells the clerk where the file is.
void Xd1Screen::openInSpreadsheet(const QString& path, const QString& message) {
    const QString excel = trim(m_a1->text(m_a1->visibleRows().value(0), u"excel"));
    if (!excel.isEmpty() && QFileInfo::exists(excel) && launcher::start(excel, {path})) return;
    prompt::message(message);
}

void Xd1Screen::exportPayees() {
    if (!m_month) return;
    const QString path = writePayeeCsv(*m_month, QString());
    openInSpreadsheet(path, QStringLiteral("「所得人基本資料」檔案產出於 %1!!").arg(QDir::toNativeSeparators(path)));
}

void Xd1Screen::exportPremiums() {
    if (!m_month) return;
    const QString path = writePremiumCsv(*m_month, m_detail->isChecked(), QString());
    openInSpreadsheet(path, QStringLiteral("「扣繳補充保險費資料」檔案產出於 %1!!").arg(QDir::toNativeSeparators(path)));
}

// Builds the file from the computed month and today's date, then opens it as text. The path is
// shown in a message only if it could not be opened.
void Xd1Screen::writeUpload() {
    if (!m_month) return;
    const QString path = writeUploadFile(*m_month, roc::Clock::today(), QString());
    if (!launcher::openText(path)) prompt::message(QStringLiteral("檔案產出於「%1」!!").arg(QDir::toNativeSeparators(path)));
}

void Xd1Screen::writeWorkbook() {
    // The workbook button is never disabled, so this check is what makes a click before the first
    // computation do nothing.
    if (!m_month) return;
    const QString path = writeBreakdown(*m_month, QString());
    openInSpreadsheet(path, QStringLiteral("檔案產出於「%1」!!").arg(QDir::toNativeSeparators(path)));
}

void Xd1Screen::startProgram() {
    if (!launcher::start(nhiProgram(), {}))
        prompt::message(QStringLiteral("找不到「二代補充保險費資訊作業」程式：%1").arg(QDir::toNativeSeparators(nhiProgram())));
}

} // namespace lorq::annual
