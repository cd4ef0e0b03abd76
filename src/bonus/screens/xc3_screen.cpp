/*
 * Runs the screen on which assessment bonuses and grade differences are listed, computed,
 * corrected, printed and mailed. User actions go through guarded into AssessmentWork, which works
 * on the candidate table and ledger m_c6; rebuildPages and refreshPanel then redraw the two grids
 * and the detail panel from those tables. m_chosenNo remembers the chosen person by number, and
 * chosenRow looks the ledger row up again whenever it is needed. A year and month must be picked
 * before candidates can be listed or computed. Reports are small programs stored by name in
 * m_programs and started by printReport.
 */
#include "bonus/screens/xc3_screen.h"
#include "bonus/screens/screen_kit.h"
#include "bonus/assessment_outputs.h"
#include "bonus/withholding.h"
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
#include "platform/xls/workbook.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace lorq::bonus {

namespace {

const QString kCaption = QStringLiteral("核發「考績獎金、晉級差額」計算作業");
// Candidates 0 to 28 go on the first page and the rest on the second. Page times 29 plus the table
// row leads back to the candidate, so row 3 of the second page is candidate 32. Splitting and
// converting back must use the same number.
constexpr int kPageRows = 29;

// The detail panel's boxes that total the row again when they are left.
const QStringList kRetotalling{"前_月", "前_月上", "後_月", "後_月上", "前_專", "前_專上", "後_專", "後_專上", "前_主",
                               "前_主上", "後_主", "後_主上", "前_地", "後_地", "前_技", "後_技", "前_警", "後_警",
                               "前_公自", "後_公自", "前_公補", "後_公補", "前_撫自", "後_撫自", "前_撫補", "後_撫補",
                               "前_福", "後_福", "倍", "月", "免稅比", "借", "月_公", "月_退"};

} // namespace

// The order matters: the tables are opened first because AssessmentWork receives their pointers,
// and the widgets are built before the first redraw because rebuildPages and refreshPanel fill
// them.
Xc3Screen::Xc3Screen(QWidget* parent) : ui::Screen(kCaption, parent) {
    setObjectName(QStringLiteral("XC3"));
    openTables();
    m_work = std::make_unique<AssessmentWork>(AssessmentWork::Tables{m_a1, m_a2, m_a6, m_a7, m_a9, m_b1, m_b2, m_c6,
                                                                     m_candidates});
    // The programs are stored before the widgets exist. That works because each one reads the
    // month, the switches and the boxes when it runs, not when it is put in the map.
    m_programs = {
        {QStringLiteral("考_存底"), [this] {
             // One set of rows serves both the print and the workbook, so the two show the same
             // figures.
             const dbf::RowSet rows = assessmentRegister({m_a1, m_a2, m_a6, m_a7, m_a9, m_b1, m_c6, m_candidates},
                                                         monthKey(), AssessmentRegister::Combined);
             print(QStringLiteral("考_存底"), rows, QStringLiteral("考_存底"));
             const QString path = root::file(QStringLiteral("考_存底.xls"));
             xls::exportRows(rows, path);
             prompt::message(QStringLiteral("「考績清冊」檔案產出於 %1!!").arg(QDir::toNativeSeparators(path)));
         }},
        {QStringLiteral("考_存獎"), [this] {
             // The A3 box changes the layout alone; rows and scratch table are the same either
             // way.
             print(m_a3->isChecked() ? QStringLiteral("考_存獎A3") : QStringLiteral("考_存獎"),
                   assessmentRegister({m_a1, m_a2, m_a6, m_a7, m_a9, m_b1, m_c6, m_candidates}, monthKey(),
                                      AssessmentRegister::Bonus),
                   QStringLiteral("考_存底"));
         }},
        {QStringLiteral("考_存晉"), [this] {
             print(QStringLiteral("考_存晉"),
                   assessmentRegister({m_a1, m_a2, m_a6, m_a7, m_a9, m_b1, m_c6, m_candidates}, monthKey(),
                                      AssessmentRegister::Difference),
                   QStringLiteral("考_存底"));
         }},
        {QStringLiteral("考_通知"), [this] {
             // The last argument tells whether the bonus switch of the unit record is on; a value
             // other than 1 counts as off.
             print(QStringLiteral("考_通知"),
                   assessmentNotices({m_a1, m_a2, m_a6, m_a7, m_a9, m_b1, m_c6, m_candidates}, monthKey(),
                                     m_a1->number(0, u"考_獎") == 1),
                   QStringLiteral("考_存底"));
         }},
        {QStringLiteral("考_稅"), [this] {
             // Filled by the count through the pointer. When it stays empty, the period text is
             // left as writePeriod set it.
             QString suffix;
             const WithholdingCounts counts = assessmentWithholding(
                 {m_a1, m_a2, m_a6, m_a7, m_a9, m_b1, m_c6, m_candidates}, monthKey(), m_a1->number(0, u"考_獎") == 1,
                 m_a1->number(0, u"考_額") == 1, &suffix);
             // The counts must be written first, since the rows to print are loaded from the
             // withholding table. The empty table name keeps print from saving a second copy.
             writeWithholding(counts);
             if (!suffix.isEmpty()) payroll::writeDisplayPeriod(*m_a1, m_a1->trimmed(0, u"年月") + suffix);
             print(QStringLiteral("統計_稅"), dbf::RowSet::load(withholdingTablePath()), QString());
         }},
        {QStringLiteral("考_公保"), [this] {
             printSpread(QStringLiteral("統計_公保"),
                         assessmentInsuranceSpread({m_a1, m_a2, m_a6, m_a7, m_a9, m_b1, m_c6, m_candidates}, monthKey()));
         }},
        {QStringLiteral("考_退撫"), [this] {
             printSpread(QStringLiteral("考_退撫"),
                         assessmentPensionSpread({m_a1, m_a2, m_a6, m_a7, m_a9, m_b1, m_c6, m_candidates}, monthKey()));
         }},
        {QStringLiteral("考_互助"), [this] {
             const dbf::RowSet rows = assessmentMutualAid({m_a1, m_a2, m_a6, m_a7, m_a9, m_b1, m_c6, m_candidates},
                                                          monthKey());
             // Adds the word for the grade difference to the period, so that the heading tells
             // what the mutual aid figures belong to.
             payroll::writeDisplayPeriod(*m_a1, m_a1->trimmed(0, u"年月") + QStringLiteral("晉級差額"));
             print(QStringLiteral("考_互助"), rows, QStringLiteral("統計_互助"));
         }},
    };
    build();
    m_work->clearCandidates();
    // The ledger row the panel is bound to while nobody is chosen; chosenRow falls back to the
    // same call.
    m_work->panelRow();
    rebuildPages();
    refreshPanel();
    m_mail->setVisible(mailFoldersExist());
    // No month is chosen yet, so the buttons and display options start disabled. pickMonth enables
    // them.
    enableMonthButtons(false);
    m_computeListed->setEnabled(false);
    for (QRadioButton* o : m_options) o->setEnabled(false);
}

Xc3Screen::~Xc3Screen() = default;

// The work tables are opened shared, apart from the ledger, which AssessmentWork opens itself.
// Each is handed to keep, and the members hold addresses of the kept tables.
void Xc3Screen::openTables() {
    auto open = [this](const QString& name, dbf::OpenMode mode) {
        return &keep(dbf::Table::open(root::table(name), mode));
    };
    m_a1 = open(QStringLiteral("dbf/a1"), dbf::OpenMode::Shared);
    m_a2 = open(QStringLiteral("dbf/a2"), dbf::OpenMode::Shared);
    m_a6 = open(QStringLiteral("dbf/a6"), dbf::OpenMode::Shared);
    m_a7 = open(QStringLiteral("dbf/a7"), dbf::OpenMode::Shared);
    m_a9 = open(QStringLiteral("dbf/a9"), dbf::OpenMode::Shared);
    m_b1 = open(QStringLiteral("dbf/b1"), dbf::OpenMode::Shared);
    m_b2 = open(QStringLiteral("dbf/b2"), dbf::OpenMode::Shared);
    m_c6 = &keep(AssessmentWork::openLedger());
    // The candidate list is made afresh with the layout the pages need.
    m_candidates = &keep(dbf::Table::create(root::table(QStringLiteral("sql/考")), AssessmentWork::candidateFields()));
}

// Empty until both year and month are chosen, so callers can test one value. Year 114 and month 03
// give "11403"; the two-digit month keeps 1 and 11 apart.
QString Xc3Screen::monthKey() const {
    const QString y = ui::chosen(m_year), m = ui::chosen(m_month);
    return y.isEmpty() || m.isEmpty() ? QString() : text::trim(y) + text::trim(m);
}

// Lays out three columns and connects the signals at the end. Object names carry meaning here:
// each panel box is named after its ledger field, and refreshPanel binds by that name.
void Xc3Screen::build() {
    auto* top = new QHBoxLayout(this);

    // Left: work period, display options, entry list, switches.
    auto* left = new QVBoxLayout;
    auto* period = new QGridLayout;
    m_year = ui::combo(QStringLiteral("年"), years(), this);
    m_month = ui::combo(QStringLiteral("月"), months(), this);
    period->addWidget(new QLabel(QStringLiteral("年："), this), 0, 0);
    period->addWidget(m_year, 0, 1);
    period->addWidget(new QLabel(QStringLiteral("月："), this), 0, 2);
    period->addWidget(m_month, 0, 3);
    left->addLayout(period);
    auto* optionBox = new QGroupBox(QStringLiteral("顯示選項："), this);
    auto* optionLayout = new QHBoxLayout(optionBox);
    // The order must follow the values of DisplayOption, because pickEntry turns the position of
    // the checked button into the option.
    const QList<std::pair<QString, DisplayOption>> options{{QStringLiteral("姓氏"), DisplayOption::Surname},
                                                           {QStringLiteral("類別"), DisplayOption::PayClass},
                                                           {QStringLiteral("單位"), DisplayOption::Unit},
                                                           {QStringLiteral("職稱"), DisplayOption::Title}};
    auto* optionGroup = new QButtonGroup(this);
    for (const auto& [caption, option] : options) {
        auto* r = new QRadioButton(caption, optionBox);
        r->setObjectName(caption);
        optionGroup->addButton(r);
        optionLayout->addWidget(r);
        m_options << r;
        // Copied because a structured binding cannot be captured by a lambda before C++20.
        const DisplayOption o = option;
        connect(r, &QRadioButton::clicked, this, [this, o] { guarded([this, o] { pickOption(o); }); });
    }
    left->addWidget(optionBox);
    m_entries = new QListWidget(this);
    m_entries->setObjectName(QStringLiteral("List1"));
    left->addWidget(m_entries, 1);

    auto* items = new QGroupBox(QStringLiteral("給付項目"), this);
    auto* itemGrid = new QGridLayout(items);
    itemGrid->addWidget(new QLabel(QStringLiteral("比例 / 稅"), items), 0, 1, 1, 2);
    // Each line names a caption, the field of its ratio and the field of its tax switch. The boxes
    // are bound to a1, so they show and change the unit record itself.
    const QList<std::tuple<const char*, const char*, const char*>> counted{
        {"月支薪額", "考_月比", "考_月稅"}, {"專業加給", "考_專比", "考_專稅"}, {"職務加給", "考_主比", "考_主稅"},
        {"地域加給", "考_地比", "考_地稅"}, {"技術加給", "考_技比", "考_技稅"}, {"危險加給", "考_警比", "考_警稅"}};
    int line = 1;
    for (const auto& [caption, ratio, taxable] : counted) {
        itemGrid->addWidget(new QLabel(QString::fromUtf8(caption), items), line, 0);
        auto* r = new ui::BoundEdit(*m_a1, QString::fromUtf8(ratio), ui::NumberMask::of(u"#.##"), items);
        r->setObjectName(QString::fromUtf8(ratio));
        r->setFixedWidth(48);
        itemGrid->addWidget(r, line, 1);
        auto* t = new ui::BoundCheck(QString(), *m_a1, QString::fromUtf8(taxable), items);
        t->setObjectName(QString::fromUtf8(taxable));
        itemGrid->addWidget(t, line, 2);
        ++line;
    }
    // The reports and the mail read these two switches from a1 by field name, not from the
    // widgets.
    auto* bonusSwitch = new ui::BoundCheck(QStringLiteral("獎金"), *m_a1, QStringLiteral("考_獎"), items);
    bonusSwitch->setObjectName(QStringLiteral("考_獎"));
    auto* differenceSwitch = new ui::BoundCheck(QStringLiteral("差額"), *m_a1, QStringLiteral("考_額"), items);
    differenceSwitch->setObjectName(QStringLiteral("考_額"));
    itemGrid->addWidget(bonusSwitch, line, 0);
    itemGrid->addWidget(differenceSwitch, line++, 1, 1, 2);
    auto* multiple = new ui::BoundEdit(*m_a1, QStringLiteral("考_倍"), ui::NumberMask::of(u"#.##"), items);
    multiple->setObjectName(QStringLiteral("考_倍"));
    auto* monthsBox = new ui::BoundEdit(*m_a1, QStringLiteral("考_差"), ui::NumberMask::of(u"##"), items);
    monthsBox->setObjectName(QStringLiteral("考_差"));
    itemGrid->addWidget(new QLabel(QStringLiteral("倍"), items), line, 0);
    itemGrid->addWidget(multiple, line++, 1, 1, 2);
    itemGrid->addWidget(new QLabel(QStringLiteral("月"), items), line, 0);
    itemGrid->addWidget(monthsBox, line++, 1, 1, 2);
    auto* same = new ui::BoundCheck(QStringLiteral("發扣相同月數"), *m_a1, QStringLiteral("考_扣"), items);
    same->setObjectName(QStringLiteral("考_扣"));
    itemGrid->addWidget(same, line++, 0, 1, 3);
    // Rounding and grade buttons have the same parent, so each pair needs a group of its own;
    // without one all four would exclude each other.
    auto* rounding = new QButtonGroup(this);
    m_round = new QRadioButton(QStringLiteral("五入"), items);
    m_round->setObjectName(QStringLiteral("五入"));
    m_truncate = new QRadioButton(QStringLiteral("取整"), items);
    m_truncate->setObjectName(QStringLiteral("取整"));
    rounding->addButton(m_round);
    rounding->addButton(m_truncate);
    // Checking in code does not raise clicked, so the handlers below do not run here and m_work
    // keeps its initial rounding.
    m_round->setChecked(true);
    itemGrid->addWidget(m_round, line, 0);
    itemGrid->addWidget(m_truncate, line++, 1, 1, 2);
    auto* grade = new QButtonGroup(this);
    m_keep = new QRadioButton(QStringLiteral("原額"), items);
    m_keep->setObjectName(QStringLiteral("原額"));
    m_new = new QRadioButton(QStringLiteral("新額"), items);
    m_new->setObjectName(QStringLiteral("新額"));
    grade->addButton(m_keep);
    grade->addButton(m_new);
    m_new->setChecked(true);
    itemGrid->addWidget(m_keep, line, 0);
    itemGrid->addWidget(m_new, line++, 1, 1, 2);
    left->addWidget(items);
    top->addLayout(left);

    // Middle: the two grid pages.
    auto* pages = new QVBoxLayout;
    auto* gridRow = new QHBoxLayout;
    for (int page = 0; page < 2; ++page) {
        ui::Grid* g = pageGrid(
            page,
            {ui::GridColumn(QStringLiteral("no"), QStringLiteral("NO")).locked().sized(44),
             ui::GridColumn(QStringLiteral("姓名"), QStringLiteral("姓名")).locked().sized(64),
             ui::GridColumn(QStringLiteral("考前"), QStringLiteral("原額")).locked().sized(40),
             ui::GridColumn(QStringLiteral("考後"), QStringLiteral("新額")).locked().sized(40),
             ui::GridColumn(QStringLiteral("倍"), QStringLiteral("倍數")).masked(u"#.##").sized(40),
             ui::GridColumn(QStringLiteral("月"), QStringLiteral("差")).masked(u"##").sized(30),
             ui::GridColumn(QStringLiteral("獎金"), QStringLiteral("獎金")).locked().masked(u"###,###").sized(60),
             ui::GridColumn(QStringLiteral("印"), QStringLiteral("印")).markColumn().sized(24)},
            this);
        g->verticalHeader()->hide();
        // The columns add up to 342 pixels. The second page gets 16 more than the first because it
        // alone can show a vertical scroll bar.
        g->setMinimumWidth(344 + (page == 0 ? 4 : 20));
        g->afterLeave = [this, page](const ui::Grid::Cell& cell, int) {
            // A cell left without a change triggers nothing, so moving through the grid does not
            // recompute anyone.
            if (cell.changed()) guarded([&] { cellLeft(page, cell.row, cell.field); });
        };
        // The grid reports a row of its own page, which is converted to the candidate row before
        // the mark is changed.
        g->markToggled = [this, page](int tableRow, bool) {
            guarded([&] { m_work->toggleMark(page * kPageRows + tableRow); });
        };
        connect(g, &QAbstractItemView::clicked, this, [this, page, g](const QModelIndex& index) {
            guarded([&] { cellClicked(page, index.row(), index.column()); });
            Q_UNUSED(g);
        });
        gridRow->addWidget(g);
        m_grids << g;
    }
    pages->addLayout(gridRow, 1);
    m_all = new QCheckBox(QStringLiteral("畫面"), this);
    m_all->setObjectName(QStringLiteral("畫面"));
    pages->addWidget(m_all);
    top->addLayout(pages, 1);

    // Right: the detail panel and the buttons.
    auto* right = new QVBoxLayout;
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("姓名"));
    right->addWidget(m_name);
    auto* panel = new QGridLayout;
    panel->addWidget(new QLabel(QStringLiteral("考績前"), this), 0, 1, 1, 2);
    panel->addWidget(new QLabel(QStringLiteral("考績後"), this), 0, 3, 1, 2);
    panel->addWidget(new QLabel(QStringLiteral("( 本 / 上 )"), this), 0, 5);
    // The second text is the stem of the field names: 月 becomes 前_月 for the side before the
    // assessment and 後_月 for the side after it.
    const QList<std::pair<const char*, const char*>> sides{
        {"月支薪額", "月"}, {"專業加給", "專"}, {"職務加給", "主"}, {"地域加給", "地"}, {"技術加給", "技"},
        {"危險加給", "警"}, {"自付公保", "公自"}, {"補助公保", "公補"}, {"自付退撫", "撫自"}, {"補助退撫", "撫補"},
        {"福利互助", "福"}};
    // Makes a box without binding it, as no ledger row is known yet. It joins m_panel, and
    // refreshPanel binds it later.
    auto box = [this](const QString& field, QStringView mask) {
        auto* e = new ui::BoundEdit(this);
        e->setObjectName(field);
        e->setNumberMask(ui::NumberMask::of(mask), true);
        e->setFixedWidth(58);
        m_panel << e;
        return e;
    };
    line = 1;
    for (const auto& [caption, item] : sides) {
        panel->addWidget(new QLabel(QString::fromUtf8(caption), this), line, 0);
        const QString it = QString::fromUtf8(item);
        // These three items alone have a second box per side, with 上 at the end of the field name.
        // For the others those grid cells stay empty.
        const bool previous = it == QStringLiteral("月") || it == QStringLiteral("專") || it == QStringLiteral("主");
        panel->addWidget(box(QStringLiteral("前_") + it, u"###,###"), line, 1);
        if (previous) panel->addWidget(box(QStringLiteral("前_") + it + QStringLiteral("上"), u"###,###"), line, 2);
        panel->addWidget(box(QStringLiteral("後_") + it, u"###,###"), line, 3);
        if (previous) panel->addWidget(box(QStringLiteral("後_") + it + QStringLiteral("上"), u"###,###"), line, 4);
        ++line;
    }
    // Caption, ledger field and number mask. An empty mask marks the two grade fields, which get a
    // plain box.
    const QList<std::tuple<const char*, const char*, const char*>> singles{
        {"考前薪額", "考前", ""},      {"考後薪額", "考後", ""},     {"獎金倍數", "倍", "#.##"},
        {"差額月份", "月", "##.###"},  {"免稅比", "免稅比", "#.##"}, {"預借款", "借", "###,###"},
        {"公保差月", "月_公", "##.###"}, {"退撫差月", "月_退", "##.###"}, {"所得稅", "稅", "###,###"},
        {"代扣款", "扣", "###,###"},    {"考績獎金", "獎金", "###,###"}, {"晉級差額", "差額", "###,###"},
        {"應稅獎金", "應稅_金", "###,###"}, {"代扣合計", "代扣", "###,###"}, {"應稅差額", "應稅_晉", "###,###"},
        {"政府補助", "補助", "###,###"}};
    int col = 0;
    for (const auto& [caption, field, mask] : singles) {
        // Three boxes a line, so that the screen fits a laptop's height.
        const int r = line + col / 3, c = (col % 3) * 2;
        ui::BoundEdit* e;
        if (QByteArray(mask).isEmpty()) {
            e = new ui::BoundEdit(this);
            e->setObjectName(QString::fromUtf8(field));
            e->setFixedWidth(58);
            m_panel << e;
        } else {
            e = box(QString::fromUtf8(field), QString::fromUtf8(mask));
        }
        const QString f = QString::fromUtf8(field);
        // These are results or grades and cannot be typed over. 稅 and 扣 stay open for typing but
        // are not among the fields that start a new total, so typing them does not call retotal.
        const bool readOnly = f == QStringLiteral("考前") || f == QStringLiteral("考後") || f == QStringLiteral("獎金") ||
                              f == QStringLiteral("差額") || f == QStringLiteral("應稅_金") || f == QStringLiteral("代扣") ||
                              f == QStringLiteral("應稅_晉") || f == QStringLiteral("補助");
        e->setReadOnly(readOnly);
        panel->addWidget(new QLabel(QString::fromUtf8(caption), this), r, c);
        panel->addWidget(e, r, c + 1);
        ++col;
    }
    right->addLayout(panel);
    // Runs after the panel is complete, since it picks the boxes out of m_panel by name.
    for (ui::BoundEdit* e : m_panel)
        if (kRetotalling.contains(e->objectName()))
            connect(e, &ui::BoundEdit::stored, this, [this] {
                guarded([this] {
                    // The row is fetched before the test on purpose: chosenRow empties m_chosenNo
                    // when the person's ledger row is gone, and the test then stops the
                    // recalculation.
                    const int row = chosenRow();
                    if (m_chosenNo.isEmpty()) return;
                    m_work->retotal(row);
                    // Deferred until the event loop runs again, because refreshPanel binds anew
                    // the very box whose signal is being handled.
                    QTimer::singleShot(0, this, [this] { refreshPanel(); rebuildPages(); });
                });
            });

    auto* buttons = new QGridLayout;
    m_computeListed = ui::button(QStringLiteral("計算畫面顯示同仁"), this);
    m_compute = ui::button(QStringLiteral("計算"), this);
    m_delete = ui::button(QStringLiteral("刪除"), this);
    m_clearListed = ui::button(QStringLiteral("清除畫面顯示金額"), this);
    m_clearMonth = ui::button(QStringLiteral("清除本月全部金額"), this);
    m_listMonth = ui::button(QStringLiteral("顯示本月既有資料"), this);
    m_writeBack = ui::button(QStringLiteral("考績結果回主檔"), this);
    m_print = ui::button(QStringLiteral("報表列印"), this);
    m_mail = ui::button(QStringLiteral("E-mail 分送通知"), this);
    // The print button is left out because it sits with the report options below. The rest fill
    // the grid three to a row.
    const QList<QPushButton*> all{m_computeListed, m_compute, m_delete, m_clearListed, m_clearMonth,
                                  m_listMonth, m_writeBack, m_mail, returnButton()};
    for (int i = 0; i < all.size(); ++i) buttons->addWidget(all[i], i / 3, i % 3);
    pages->addLayout(buttons);

    auto* reports = new QGroupBox(this);
    auto* reportGrid = new QGridLayout(reports);
    // The order must match the program names in printReport, which uses the position of the
    // checked button as the index.
    const QStringList captions{"獎金及差額存底", "獎金存底", "晉級差額存底", "考績通知單",
                               "所得稅統計表", "公保差額統計表", "退撫差額統計表", "福利互助統計表"};
    auto* reportGroup = new QButtonGroup(this);
    for (int i = 0; i < captions.size(); ++i) {
        auto* r = new QRadioButton(captions[i], reports);
        r->setObjectName(captions[i]);
        reportGroup->addButton(r);
        reportGrid->addWidget(r, i / 4, i % 4);
        m_reports << r;
    }
    m_reportYear = ui::combo(QStringLiteral("報表年"), years(), reports);
    m_reportMonth = ui::combo(QStringLiteral("報表月"), months(), reports);
    auto* when = new QHBoxLayout;
    when->addWidget(new QLabel(QStringLiteral("報表："), reports));
    when->addWidget(m_reportYear);
    when->addWidget(m_reportMonth);
    m_preview = new QCheckBox(QStringLiteral("預覽"), reports);
    m_preview->setObjectName(QStringLiteral("預覽"));
    // Preview is on at the start, so a first click on print does not go straight to the printer
    // dialog.
    m_preview->setChecked(true);
    m_a3 = new QCheckBox(QStringLiteral("A3"), reports);
    m_a3->setObjectName(QStringLiteral("A3"));
    when->addWidget(m_preview);
    when->addWidget(m_a3);
    when->addWidget(m_print);
    reportGrid->addLayout(when, 2, 0, 1, 4);
    pages->addWidget(reports);
    right->addLayout(noticeRemarkRow(*m_a1, this));
    right->addStretch();
    top->addLayout(right);

    // activated is raised by the user's choice and not by setCurrentIndex, so pickYear can reset
    // the month box without starting pickMonth.
    connect(m_year, &QComboBox::activated, this, [this] { guarded([this] { pickYear(); }); });
    connect(m_month, &QComboBox::activated, this, [this] { guarded([this] { pickMonth(); }); });
    connect(m_entries, &QListWidget::itemClicked, this, [this] { guarded([this] { pickEntry(); }); });
    // Marks or unmarks the candidates through m_work; the pages hold copies, so they have to be
    // rebuilt to show it.
    connect(m_all, &QCheckBox::clicked, this, [this](bool on) {
        guarded([this, on] {
            m_work->markAll(on);
            rebuildPages();
        });
    });
    // A new rounding applies at once to the chosen person alone. Other ledger rows keep their
    // totals until they are computed or totalled again.
    connect(m_round, &QRadioButton::clicked, this, [this] {
        guarded([this] {
            m_work->rounding = Rounding::Round;
            if (!m_chosenNo.isEmpty()) m_work->retotal(chosenRow());
            refreshPanel();
            rebuildPages();
        });
    });
    connect(m_truncate, &QRadioButton::clicked, this, [this] {
        guarded([this] {
            m_work->rounding = Rounding::Truncate;
            if (!m_chosenNo.isEmpty()) m_work->retotal(chosenRow());
            refreshPanel();
            rebuildPages();
        });
    });
    // Nothing is recomputed here; the choice is merely stored in m_work for later use.
    connect(m_keep, &QRadioButton::clicked, this, [this] { m_work->newGrade = false; });
    connect(m_new, &QRadioButton::clicked, this, [this] { m_work->newGrade = true; });
    connect(m_computeListed, &QPushButton::clicked, this, [this] { guarded([this] { computeListed(); }); });
    connect(m_compute, &QPushButton::clicked, this, [this] { guarded([this] { computeChosen(); }); });
    connect(m_delete, &QPushButton::clicked, this, [this] { guarded([this] { deleteChosen(); }); });
    connect(m_clearListed, &QPushButton::clicked, this, [this] { guarded([this] { clearListed(); }); });
    connect(m_clearMonth, &QPushButton::clicked, this, [this] { guarded([this] { clearMonth(); }); });
    connect(m_listMonth, &QPushButton::clicked, this, [this] { guarded([this] { listMonth(); }); });
    connect(m_writeBack, &QPushButton::clicked, this, [this] { guarded([this] { writeBack(); }); });
    connect(m_print, &QPushButton::clicked, this, [this] { guarded([this] { printReport(); }); });
    connect(m_mail, &QPushButton::clicked, this, [this] { guarded([this] { mailNotices(); }); });
    top->setSpacing(4);
    panel->setVerticalSpacing(2);
    resize(1340, 690);
}

// ---- Period picks and listing -------------------------------------------------------------

void Xc3Screen::enableMonthButtons(bool on) {
    // These buttons work on rows the month already has. Computing the listed staff is not among
    // them, since that is how a month gets its first rows.
    for (QPushButton* b : {m_writeBack, m_clearListed, m_clearMonth, m_print, m_listMonth, m_mail}) b->setEnabled(on);
}

// Returns the screen to the state before a month was chosen. clearMonth uses it too, so after
// clearing a month the user has to pick one again.
void Xc3Screen::pickYear() {
    m_work->clearCandidates();
    m_month->setCurrentIndex(-1);
    m_reportMonth->setCurrentIndex(-1);
    // The report period follows the work period, but its boxes can still be changed separately
    // afterwards.
    m_reportYear->setCurrentIndex(m_year->currentIndex());
    for (QRadioButton* o : m_options) {
        o->setAutoExclusive(false);
        o->setChecked(false);
        o->setAutoExclusive(true);
        o->setEnabled(false);
    }
    m_entries->clear();
    enableMonthButtons(false);
    m_computeListed->setEnabled(false);
    // Drops the old month from m_work before the redraw, so that the panel does not look up a
    // person in it.
    m_work->setMonth(QString());
    // With no number chosen, refreshPanel binds the fallback row and shows no name.
    m_chosenNo.clear();
    rebuildPages();
    refreshPanel();
}

// Also called by clearListed, to bring the buttons into line with the rows that are left.
void Xc3Screen::pickMonth() {
    m_work->clearCandidates();
    for (QRadioButton* o : m_options) {
        o->setAutoExclusive(false);
        o->setChecked(false);
        o->setAutoExclusive(true);
        o->setEnabled(!monthKey().isEmpty());
    }
    m_entries->clear();
    m_reportMonth->setCurrentIndex(m_month->currentIndex());
    // Must come before monthHasRows and findRow below, which would otherwise answer for the month
    // chosen before.
    m_work->setMonth(monthKey());
    m_computeListed->setEnabled(!monthKey().isEmpty());
    // Off first, then on again if the month has rows, so moving to an empty month cannot leave
    // them enabled.
    enableMonthButtons(false);
    if (m_work->monthHasRows()) {
        enableMonthButtons(true);
        m_work->takeSwitchesFromMonth();
        // The bound check boxes do not learn by themselves that the switches were set behind them,
        // so they read their fields again.
        for (auto* c : findChildren<ui::BoundCheck*>()) c->reload();
    }
    // The chosen person stays chosen across months as long as the new month has a ledger row for
    // the number.
    if (m_work->findRow(m_chosenNo) < 0) m_chosenNo.clear();
    rebuildPages();
    refreshPanel();
}

// Fills the entry list and leaves the pages empty; candidates appear once an entry is clicked.
void Xc3Screen::pickOption(DisplayOption option) {
    m_work->clearCandidates();
    m_entries->clear();
    m_entries->addItems(m_work->entries(option));
    rebuildPages();
}

void Xc3Screen::pickEntry() {
    if (!m_entries->currentItem()) return;
    for (int i = 0; i < m_options.size(); ++i)
        if (m_options[i]->isChecked()) {
            // The button's position serves as the DisplayOption value, and the entry's text
            // selects the candidates within it.
            m_work->listCandidates(DisplayOption(i), m_entries->currentItem()->text());
            break;
        }
    rebuildPages();
}

// Splits one snapshot of the candidates over both pages. Each page shows its own scratch table, so
// a value typed in a grid reaches the candidates only through cellLeft.
void Xc3Screen::rebuildPages() {
    // The fields stand in the same order as the grid columns.
    const dbf::RowSet all = dbf::RowSet::load(*m_candidates).selected({"no", "姓名", "考前", "考後", "倍", "月", "獎金", "印"});
    for (int page = 0; page < 2; ++page) {
        const dbf::RowSet rows = all.filtered([page](const dbf::RowSet::Ref& r) {
            return page == 0 ? r.index() < kPageRows : r.index() >= kPageRows;
        });
        m_grids[page]->showRows(rows, pagePath(page));
    }
}

// Row numbers can shift when ledger rows are removed, so the row is looked up by number each time.
// If the person has no row any more, the choice is dropped and the fallback row returned; a caller
// that cares must test m_chosenNo afterwards.
int Xc3Screen::chosenRow() {
    const int row = m_work->findRow(m_chosenNo);
    if (row >= 0) return row;
    m_chosenNo.clear();
    return m_work->panelRow();
}

void Xc3Screen::refreshPanel() {
    // Has to come first, as it may empty m_chosenNo, on which the name in the next step depends.
    const int row = chosenRow();
    m_name->setText(m_chosenNo.isEmpty() ? QString() : m_b1 ? [&] {
        for (int r : m_b1->visibleRows())
            if (m_b1->trimmed(r, u"no") == m_chosenNo) return m_b1->trimmed(r, u"姓名");
        return QString();
    }() : QString());
    for (ui::BoundEdit* e : m_panel) {
        // The mask is read before binding and handed back in, so that each box keeps its format
        // when it moves to another row.
        const ui::NumberMask mask = e->mask();
        e->bind(*m_c6, e->objectName(), row, mask);
    }
}

// ---- Grid cells ------------------------------------------------------------------------------

void Xc3Screen::cellClicked(int page, int viewRow, int column) {
    // The row on view is translated into a row of the page table; a negative result means there is
    // none behind the click.
    const int tableRow = m_grids[page]->gridModel()->tableRow(viewRow);
    if (tableRow < 0) return;
    const int k = page * kPageRows + tableRow;
    // Guards against a page that still shows more rows than the candidate table now has.
    if (k >= m_candidates->rowCount()) return;
    const QString field = m_grids[page]->columns().value(column).field;
    if (field == QStringLiteral("姓名")) {
        // Without a full year and month there is no ledger month to choose the person in.
        if (monthKey().isEmpty()) return;
        // choose runs before the number is stored and the panel bound, so the panel looks for the
        // ledger row after that step.
        m_work->choose(k);
        m_chosenNo = m_candidates->trimmed(k, u"no");
        refreshPanel();
    } else if (field == QStringLiteral("考前")) {
        m_work->keepGrade(k);
        // The redraw waits until the click has been handled, because it replaces the rows of the
        // grid that is still delivering it.
        QTimer::singleShot(0, this, [this] { rebuildPages(); refreshPanel(); });
    } else if (field == QStringLiteral("考後")) {
        m_work->climbGrade(k);
        QTimer::singleShot(0, this, [this] { rebuildPages(); refreshPanel(); });
    }
}

void Xc3Screen::cellLeft(int page, int tableRow, const QString& field) {
    // Leaving row 2 of the second page gives 29 + 2 = candidate 31.
    const int k = page * kPageRows + tableRow;
    if (k < 0 || k >= m_candidates->rowCount()) return;
    dbf::Table* pageTable = m_grids[page]->table();
    if (!pageTable) return;
    // The new value stands in the page's scratch table at this point, not yet in the candidate
    // table.
    const Decimal value = pageTable->number(tableRow, field);
    if (field == QStringLiteral("倍")) m_work->setMultiple(k, value);
    else if (field == QStringLiteral("月")) m_work->setMonths(k, value);
    else return;
    // The second page shows the new bonus at the next rebuild. The panel is bound again at
    // once on either page: a recompute that removed a ledger row moved the rows after it.
    if (page == 0) QTimer::singleShot(0, this, [this] { rebuildPages(); refreshPanel(); });
    else refreshPanel();
}

// ---- Buttons ---------------------------------------------------------------------------------

void Xc3Screen::computeListed() {
    if (monthKey().isEmpty()) return;
    m_work->computeListed();
    rebuildPages();
    // The first calculation of a month may create its first rows, which makes the month buttons
    // usable. They are not switched off here.
    if (m_work->monthHasRows()) enableMonthButtons(true);
    refreshPanel();
}

void Xc3Screen::computeChosen() {
    if (m_chosenNo.isEmpty()) return;
    // Computes the one ledger row of the chosen person. The pages are rebuilt as well, since they
    // show the bonus.
    m_work->computeRow(chosenRow());
    rebuildPages();
    refreshPanel();
}

void Xc3Screen::deleteChosen() {
    if (m_chosenNo.isEmpty()) return;
    // The number is copied and the choice emptied before the removal, so that the redraw no longer
    // looks for the deleted person.
    const QString no = m_chosenNo;
    m_chosenNo.clear();
    m_work->removeChosen(no);
    rebuildPages();
    refreshPanel();
}

void Xc3Screen::clearListed() {
    if (!confirm(QStringLiteral("確認清除畫面顯示之「考績獎金」??"))) return;
    m_work->clearListed();
    // Picking the month again empties the candidate list and switches the month buttons off if no
    // rows remain.
    pickMonth();
}

void Xc3Screen::clearMonth() {
    if (!confirm(QStringLiteral("確認清除本月全部「考績獎金」??"))) return;
    m_work->clearMonth();
    pickYear();
}

void Xc3Screen::listMonth() {
    for (QRadioButton* o : m_options) {
        o->setAutoExclusive(false);
        o->setChecked(false);
        o->setAutoExclusive(true);
    }
    // The list that follows comes from the month's ledger rows and not from an entry, so the
    // entries would be misleading.
    m_entries->clear();
    m_work->listMonth();
    rebuildPages();
}

void Xc3Screen::writeBack() {
    // Tested before the question, so the user is not asked to confirm a transfer with nothing to
    // transfer.
    if (!m_work->monthHasRows()) return;
    if (!confirm(QStringLiteral("確認將「考績結果」錄回主檔??"))) return;
    m_work->writeBack();
    prompt::ask({prompt::kTitle, QStringLiteral("「考績獎金」轉錄完畢!!"), prompt::Buttons::Ok, prompt::Icon::Warning,
                 prompt::Answer::Ok});
}

void Xc3Screen::writePeriod() {
    // Builds text such as "114 年 03 月" from the report boxes, whereas the report rows are chosen
    // by monthKey from the work boxes.
    payroll::writeDisplayPeriod(*m_a1, text::trim(ui::chosen(m_reportYear)) + QStringLiteral(" 年 ") +
                                           text::trim(ui::chosen(m_reportMonth)) + QStringLiteral(" 月"));
}

void Xc3Screen::print(const QString& layout, const dbf::RowSet& rows, const QString& table) {
    // Saves the rows under sql before printing. An empty name skips this, as for rows that were
    // loaded from a table in the first place.
    if (!table.isEmpty()) rows.writeTo(root::table(QStringLiteral("sql/") + table));
    printRows(layout, rows, *m_a1, m_preview->isChecked(), this);
}

// Does not go through print because the layout needs a second record: the groups form the rows,
// and the standards are attached as a single record named 退_1.
void Xc3Screen::printSpread(const QString& layout, const AssessmentSpread& spread) {
    reports::spread::writeStandards(spread.standards);
    reports::spread::writeCounts(spread.groups);
    payroll::writeDisplayPeriod(*m_a1, m_a1->trimmed(0, u"年月") + QStringLiteral("晉級差額"));
    report::Job job(report::loadLayout(layout), reports::spread::countRows(spread.groups));
    job.setValues(payroll::printValues());
    job.setRecord(QStringLiteral("a1"), *m_a1);
    job.setRecord(QStringLiteral("退_1"), reports::spread::standardRow(spread.standards));
    report::previewOrPrint({job}, m_preview->isChecked(), this);
}

// Returns false for a name without a program, which printReport turns into a warning.
bool Xc3Screen::runProgram(const QString& name) {
    const auto it = m_programs.constFind(name);
    if (it == m_programs.constEnd()) return false;
    (*it)();
    return true;
}

void Xc3Screen::printReport() {
    static const QStringList programs{"考_存底", "考_存獎", "考_存晉", "考_通知", "考_稅", "考_公保", "考_退撫", "考_互助"};
    int option = -1;
    for (int i = 0; i < m_reports.size(); ++i)
        if (m_reports[i]->isChecked()) option = i;
    // Only the bonus register, position 1, has a narrow form, and only without A3. Its signature
    // line is built with 80 instead of 110.
    const bool narrow = option == 1 && !m_a3->isChecked();
    payroll::buildSignature(*m_a1, payroll::SignatureForm::NineCaptions, narrow ? 80 : 110);
    // Sets the plain period again on each print, before the program runs, since several programs
    // add words to the period text in a1.
    writePeriod();
    // Signature and period have been written by now, even when no report is chosen or the month is
    // empty.
    if (option < 0 || !m_work->monthHasRows()) return;
    if (!runProgram(programs[option]))
        prompt::warning(QStringLiteral("報表程式 %1 不存在").arg(programs[option]));
}

void Xc3Screen::mailNotices() {
    writePeriod();
    if (!m_work->monthHasRows()) return;
    const dbf::RowSet data = assessmentMail({m_a1, m_a2, m_a6, m_a7, m_a9, m_b1, m_c6, m_candidates}, monthKey(),
                                            m_a1->number(0, u"考_獎") == 1, m_a1->number(0, u"考_額") == 1);
    // Saved before the test for emptiness, so the scratch table reflects this run even when there
    // is nobody to mail.
    data.writeTo(root::table(QStringLiteral("sql/考_存底")));
    if (data.isEmpty()) return;
    payroll::mailer::Notice notice;
    notice.stem = QStringLiteral("考");
    for (const QString& key : assessmentMailKeys()) {
        // The multiplier is given with 4 decimals and the months with 5; the other keys are whole
        // numbers.
        const int decimals = key == QStringLiteral("倍") ? 4 : key == QStringLiteral("月") ? 5 : 0;
        notice.keys.append({key, decimals});
    }
    using P = payroll::mailer::SubjectPart;
    // The subject joins four fields in this order and ends with the fixed word 通知單.
    notice.subject = {P::field(QStringLiteral("校名")), P::field(QStringLiteral("月份")), P::field(QStringLiteral("A1")),
                      P::field(QStringLiteral("a4")), P::literal(QStringLiteral("通知單"))};
    payroll::mailer::run(*m_a1, data, notice);
}

void Xc3Screen::leaving() {
    m_work->sweep();
}

} // namespace lorq::bonus
