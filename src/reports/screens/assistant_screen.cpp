/*
 * Lets the user calculate assistant pay for one month and the employer's burden over a range of
 * months, then export either result or print the pay list. Each half works in steps: a build
 * button writes a scratch table and enables the file box, and choosing a file enables the export
 * button. Exports and printing load the scratch table from disk, so they show the last build and
 * not the months currently selected. Button actions and file picking run through guarded, which
 * turns an Error into a message.
 */
#include "reports/screens/assistant_screen.h"
#include "platform/core/error.h"
#include "platform/core/rocdate.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "platform/services/prompt.h"
#include "platform/ui/bound.h"
#include "platform/ui/pickers.h"
#include "platform/ui/widgets.h"
#include "platform/xls/workbook.h"
#include "reports/assistant.h"
#include "reports/catalogue.h"
#include "reports/screens/printing.h"
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lorq::reports {

namespace {

const QString kCaption = QStringLiteral("列印各月薪資報表");

// Offers last year, this year and next year in the ROC calendar; during ROC year 113 the choices
// are 112, 113 and 114.
QComboBox* yearBox(const QString& name, QWidget* parent) {
    const int y = roc::rocYear(roc::Clock::today().year());
    return ui::combo(name, {QString::number(y - 1), QString::number(y), QString::number(y + 1)}, parent);
}
// Months are padded to two digits because key joins them straight onto the year.
QComboBox* monthBox(const QString& name, QWidget* parent) {
    QStringList m;
    for (int i = 1; i <= 12; ++i) m << QStringLiteral("%1").arg(i, 2, 10, QChar(u'0'));
    return ui::combo(name, m, parent);
}
QHBoxLayout* monthRow(const QString& label, QComboBox* year, QComboBox* month, QWidget* parent) {
    auto* h = new QHBoxLayout;
    h->addWidget(new QLabel(label, parent));
    h->addWidget(year);
    h->addWidget(new QLabel(QStringLiteral("年"), parent));
    h->addWidget(month);
    h->addWidget(new QLabel(QStringLiteral("月"), parent));
    h->addStretch();
    return h;
}
// Year 113 and month 03 give "11303". If either box has no choice the result is empty, and callers
// take that as not ready.
QString key(const QComboBox* year, const QComboBox* month) {
    const QString y = ui::chosen(year), m = ui::chosen(month);
    return y.isEmpty() || m.isEmpty() ? QString() : y + m;
}
// The box only displays a path: nothing can be typed into it, and a mouse press on it opens the
// file dialog through eventFilter. It starts disabled until its build step has succeeded.
QLineEdit* fileBox(const QString& name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setEnabled(false);
    return e;
}
// Building, exporting and printing all meet at these two paths; no rows are held in the screen
// itself.
QString payPath() { return root::table(QStringLiteral("sql/助理清冊")); }
QString detailPath() { return root::table(QStringLiteral("sql/負擔明細")); }

} // namespace

AssistantScreen::AssistantScreen(QWidget* parent) : ui::Screen(kCaption, parent) {
    // The table must be open before build runs, since build binds the cap boxes to it.
    m_a1 = &keep(dbf::Table::open(root::table(QStringLiteral("dbf/a1"))));
    build();
}

AssistantScreen::~AssistantScreen() = default;

// Wraps the work started by clicks, because Qt does not support exceptions escaping from a signal
// handler. Only Error is caught; other exception types still pass through.
void AssistantScreen::guarded(const std::function<void()>& step) {
    try {
        step();
    } catch (const Error& e) {
        prompt::message(e.message(), prompt::kTitle, prompt::Icon::Critical);
    }
}

void AssistantScreen::build() {
    auto* v = new QVBoxLayout(this);

    auto* pay = new QGroupBox(QStringLiteral("助理補助費"), this);
    auto* pv = new QVBoxLayout(pay);
    m_year = yearBox(QStringLiteral("年"), pay);
    m_month = monthBox(QStringLiteral("月"), pay);
    pv->addLayout(monthRow(QStringLiteral("所得月份："), m_year, m_month, pay));
    auto* build = ui::button(QStringLiteral("統計所得月份應發金額"), pay);
    connect(build, &QPushButton::clicked, this, [this] { guarded([this] { buildPay(); }); });
    pv->addWidget(build);
    auto* caps = new QGridLayout;
    m_edit = new QCheckBox(QStringLiteral("修改"), pay);
    m_edit->setObjectName(QStringLiteral("修改"));
    // Each entry gives the caption, which doubles as the object name, then the field of a1 and the
    // number mask. The boxes are bound to the first visible row of a1.
    const QList<std::tuple<const char*, const char*, const char*>> capFields{
        {"助理費用上限", "助理上限", "######"}, {"日薪助理費用上限", "日助理上限", "######"}, {"雇主負擔比例", "負擔比例", "#.###"}};
    int row = 0;
    for (const auto& [caption, field, mask] : capFields) {
        caps->addWidget(new QLabel(QString::fromUtf8(caption), pay), row, 0);
        auto* e = new ui::BoundEdit(pay);
        e->setObjectName(QString::fromUtf8(caption));
        e->bind(*m_a1, QString::fromUtf8(field), m_a1->visibleRows().value(0), ui::NumberMask::of(QString::fromUtf8(mask)));
        // The caps stay locked until 修改 is ticked, and unticking it locks them again.
        e->setEnabled(false);
        caps->addWidget(e, row++, 1);
        m_caps.append(e);
    }
    caps->addWidget(m_edit, 0, 2);
    connect(m_edit, &QCheckBox::toggled, this, [this](bool on) {
        for (ui::BoundEdit* e : m_caps) e->setEnabled(on);
    });
    pv->addLayout(caps);
    auto* payOut = new QHBoxLayout;
    m_payFile = fileBox(QStringLiteral("助理清冊檔案"), pay);
    m_payFile->installEventFilter(this);
    m_payExport = ui::button(QStringLiteral("印至檔案"), pay);
    m_payExport->setObjectName(QStringLiteral("印至檔案_助理清冊"));
    m_payExport->setEnabled(false);
    connect(m_payExport, &QPushButton::clicked, this, [this] { guarded([this] { exportPay(); }); });
    m_printPay = ui::button(QStringLiteral("列印助理補助費"), pay);
    m_printPay->setEnabled(false);
    connect(m_printPay, &QPushButton::clicked, this, [this] { guarded([this] { printPay(); }); });
    payOut->addWidget(m_payFile, 1);
    payOut->addWidget(m_payExport);
    payOut->addWidget(m_printPay);
    pv->addLayout(payOut);
    v->addWidget(pay);

    auto* burden = new QGroupBox(QStringLiteral("雇主負擔明細"), this);
    auto* bv = new QVBoxLayout(burden);
    m_startYear = yearBox(QStringLiteral("開始年"), burden);
    m_startMonth = monthBox(QStringLiteral("開始月"), burden);
    m_endYear = yearBox(QStringLiteral("結束年"), burden);
    m_endMonth = monthBox(QStringLiteral("結束月"), burden);
    bv->addLayout(monthRow(QStringLiteral("開始年月："), m_startYear, m_startMonth, burden));
    bv->addLayout(monthRow(QStringLiteral("結束年月："), m_endYear, m_endMonth, burden));
    auto* details = ui::button(QStringLiteral("統計期間補助金額"), burden);
    connect(details, &QPushButton::clicked, this, [this] { guarded([this] { buildDetails(); }); });
    bv->addWidget(details);
    auto* detailOut = new QHBoxLayout;
    m_detailFile = fileBox(QStringLiteral("負擔明細檔案"), burden);
    m_detailFile->installEventFilter(this);
    m_detailExport = ui::button(QStringLiteral("印至檔案"), burden);
    m_detailExport->setObjectName(QStringLiteral("印至檔案_負擔明細"));
    m_detailExport->setEnabled(false);
    connect(m_detailExport, &QPushButton::clicked, this, [this] { guarded([this] { exportDetails(); }); });
    // The system has no layout for the details: the button stays without an action.
    m_printDetails = ui::button(QStringLiteral("列印雇主負擔明細"), burden);
    // Nothing in the screen enables this button, not even a successful build of the details.
    m_printDetails->setEnabled(false);
    detailOut->addWidget(m_detailFile, 1);
    detailOut->addWidget(m_detailExport);
    detailOut->addWidget(m_printDetails);
    bv->addLayout(detailOut);
    v->addWidget(burden);

    auto* foot = new QHBoxLayout;
    m_preview = new QCheckBox(QStringLiteral("預覽"), this);
    m_preview->setObjectName(QStringLiteral("預覽"));
    foot->addWidget(m_preview);
    foot->addStretch();
    foot->addWidget(returnButton());
    v->addLayout(foot);
    resize(640, 520);
}

// A press on either file box is consumed here, whether or not a dialog opens, so the line edit
// does not handle it as well. Everything else goes on to the base class.
bool AssistantScreen::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == m_payFile) {
            guarded([this] { pickFile(m_payFile, m_payExport, !key(m_year, m_month).isEmpty()); });
            return true;
        }
        if (watched == m_detailFile) {
            guarded([this] {
                // The details need both ends of the period; one missing year or month keeps the
                // dialog closed.
                pickFile(m_detailFile, m_detailExport,
                         !key(m_startYear, m_startMonth).isEmpty() && !key(m_endYear, m_endMonth).isEmpty());
            });
            return true;
        }
    }
    return ui::Screen::eventFilter(watched, event);
}

// Without a complete month it shows a message and leaves the earlier scratch table as it was.
// Otherwise the caps are read from a1 at every build, so the calculation uses what the table holds
// at that moment.
void AssistantScreen::buildPay() {
    const QString month = key(m_year, m_month);
    if (month.isEmpty()) {
        prompt::message(QStringLiteral("請先選擇年度及月份"), prompt::kTitle, prompt::Icon::Critical);
        return;
    }
    const int u = m_a1->visibleRows().value(0);
    const AssistantCaps caps{m_a1->integer(u, u"助理上限"), m_a1->integer(u, u"日助理上限")};
    assistantPay(month, caps).writeTo(payPath());
    m_payBuilt = true;
    // Reached only when the table has been written. If the calculation or the writing throws, the
    // controls keep their previous state.
    m_payFile->setEnabled(true);
    m_printPay->setEnabled(true);
}

// Follows the same steps as buildPay, but needs two complete months and enables only the file box.
void AssistantScreen::buildDetails() {
    const QString start = key(m_startYear, m_startMonth), end = key(m_endYear, m_endMonth);
    if (start.isEmpty() || end.isEmpty()) {
        prompt::message(QStringLiteral("請先選擇起訖年度及月份"), prompt::kTitle, prompt::Icon::Critical);
        return;
    }
    burdenDetails(start, end).writeTo(detailPath());
    m_detailsBuilt = true;
    m_detailFile->setEnabled(true);
}

void AssistantScreen::pickFile(QLineEdit* box, QPushButton* button, bool ready) {
    if (!ready) return;
    const QString path = ui::pick::saveFile(this, QStringLiteral("印至檔案"), QStringLiteral("Excel (*.xls)"));
    // The result is stored even when it is empty, so an empty path clears an earlier choice and
    // disables the export again. The button is thus enabled exactly when the box shows a path.
    box->setText(path);
    button->setEnabled(!path.isEmpty());
}

void AssistantScreen::exportPay() {
    if (m_payFile->text().isEmpty()) return;
    // Loads what the last build wrote. If 03 was built and the month box then moved to 04, the
    // workbook still holds the rows for 03.
    xls::exportRows(dbf::RowSet::load(payPath()), m_payFile->text());
    prompt::message(QStringLiteral("「清冊」印製完成!!"), prompt::kTitle, prompt::Icon::Information);
}

void AssistantScreen::exportDetails() {
    if (m_detailFile->text().isEmpty()) return;
    // The rows pass through burdenExportOrder on the way out; the scratch table on disk is not
    // changed by this.
    xls::exportRows(burdenExportOrder(dbf::RowSet::load(detailPath())), m_detailFile->text());
    prompt::message(QStringLiteral("「明細檔案印製完成!!"), prompt::kTitle, prompt::Icon::Information);
}

// Uses a fresh context in which only the preview choice is set, and takes its rows from the last
// built table. The file box plays no part, so printing is possible before a file has been chosen.
void AssistantScreen::printPay() {
    RunContext ctx;
    ctx.preview = m_preview->isChecked();
    const PrintRequest request = ctx.request(QStringLiteral("助理補助"), dbf::RowSet::load(payPath()));
    screens::printRequest(request, this);
}

} // namespace lorq::reports
