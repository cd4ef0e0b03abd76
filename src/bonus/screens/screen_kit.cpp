/*
 * Small helpers that the bonus screens call to build their widgets, ask questions, run steps and
 * print. They keep no state of their own; tables and parents come from the caller.
 */
#include "bonus/screens/screen_kit.h"
#include "payroll/print_conventions.h"
#include "platform/core/error.h"
#include "platform/core/rocdate.h"
#include "platform/core/root.h"
#include "platform/report/layout.h"
#include "platform/report/output.h"
#include "platform/services/prompt.h"
#include "platform/ui/bound.h"
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>

namespace lorq::bonus {

// In ROC year 114 the list is 113, 114, 115.
QStringList years() {
    const int y = roc::rocYear(roc::Clock::today().year());
    return {QString::number(y - 1), QString::number(y), QString::number(y + 1)};
}

QStringList months() {
    QStringList m;
    // Zero-padded to two digits, so months sort and join as text.
    for (int i = 1; i <= 12; ++i) m << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    return m;
}

bool confirm(const QString& text) {
    return prompt::ask({prompt::kTitle, text, prompt::Buttons::OkCancel, prompt::Icon::Question, prompt::Answer::Ok}) ==
           prompt::Answer::Ok;
}

// Pages count from 0 but the tables from 1: page 0 uses 名1.
QString pagePath(int page) { return root::table(QStringLiteral("sql/名%1").arg(page + 1)); }

// Catches Error alone; other exceptions pass through. What the step did before failing stays done.
void guarded(const std::function<void()>& step) {
    try {
        step();
    } catch (const Error& e) {
        prompt::warning(e.message());
    }
}

bool mailFoldersExist() {
    // One of the two folders is enough.
    return QDir(root::file(QStringLiteral("mail"))).exists() || QDir(root::file(QStringLiteral("html"))).exists();
}

ui::Grid* pageGrid(int page, const QList<ui::GridColumn>& columns, QWidget* parent) {
    auto* g = new ui::Grid(parent);
    // Named from 1, like the page tables.
    g->setObjectName(QStringLiteral("Grid%1").arg(page + 1));
    g->setColumns(columns);
    g->setVerticalScrollBarPolicy(page == 0 ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return g;
}

QHBoxLayout* noticeRemarkRow(dbf::Table& a1, QWidget* parent) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("通知單備註："), parent));
    // The box is bound to a1, which must outlive it.
    auto* remark = new ui::BoundEdit(a1, QStringLiteral("通知"), {}, parent);
    remark->setObjectName(QStringLiteral("通知"));
    remark->setInputMethod(true);
    row->addWidget(remark);
    return row;
}

void printRows(const QString& layout, const dbf::RowSet& rows, const dbf::Table& a1, bool preview, QWidget* parent) {
    report::Job job(report::loadLayout(layout), rows);
    job.setValues(payroll::printValues());
    // Layouts reach the unit record under the name "a1".
    job.setRecord(QStringLiteral("a1"), a1);
    report::previewOrPrint({job}, preview, parent);
}

} // namespace lorq::bonus
