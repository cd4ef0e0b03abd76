#pragma once
#include "platform/dbf/query.h"
#include "platform/dbf/table.h"
#include "platform/ui/grid.h"
#include <QString>
#include <QStringList>
#include <functional>

class QHBoxLayout;
class QWidget;

// What the bonus screens share: the period lists, the questions, the grid page tables, the
// step guard, the notice remark and the prints over the unit record.
namespace lorq::bonus {

// The ROC years last year, this year and next year as digits; months "01" to "12".
QStringList years();
QStringList months();

// An OK / Cancel question with the question icon; true for OK.
bool confirm(const QString& text);

// The scratch table behind grid page `page` (名1, 名2 ...).
QString pagePath(int page);

// Runs a screen step; a failure it reports is shown as a warning and the step ends there.
void guarded(const std::function<void()>& step);

// Whether the mail or the notice template folder of the installation exists.
bool mailFoldersExist();

// Grid page `page` of two (Grid1, Grid2) with `columns`: the first never scrolls, the second
// scrolls down when its rows overflow.
ui::Grid* pageGrid(int page, const QList<ui::GridColumn>& columns, QWidget* parent);

// The caption "通知單備註：" and the remark "通知" of the unit record, as one row.
QHBoxLayout* noticeRemarkRow(dbf::Table& a1, QWidget* parent);

// Prints a layout over rows with the run values and the unit record, previewed or after the
// printer dialog.
void printRows(const QString& layout, const dbf::RowSet& rows, const dbf::Table& a1, bool preview, QWidget* parent);

} // namespace lorq::bonus
