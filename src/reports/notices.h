#pragma once
#include "payroll/mailer.h"
#include "platform/dbf/query.h"
#include "reports/catalogue.h"
#include "reports/paysheet.h"

// The pay notices of a month: printed (清冊_通知, layout 通知_薪資) and e-mailed (notice stem 月薪).
namespace lorq::reports {

// ---- Printed notices ---------------------------------------------------------------------
// The table 存底 of the printed notices, in the order of the rows given; the sheet of the
// mailed notices also carries each person's address, professional key and pension scheme.
dbf::RowSet noticeTable(const QList<PaySheetRow>& rows, bool mailed = false);
// By the register setting: 1 pay class, unit order, name; 2 pay class, unit order, first
// payable slot descending; 3 pay class, unit order, title order. Stable.
void sortNotices(QList<PaySheetRow>& rows, int setting);
// The sheet of the printed notices: without persons with nothing payable and, under the
// paper-notice suppression, without the staff who get their notice by e-mail; in order.
QList<PaySheetRow> printedNotices(const QString& month, const StaffFilter& staff);
void runPrintedNotices(RunContext& context);

// ---- E-mailed notices --------------------------------------------------------------------
// The notice data set x11 of a built mailed-notice sheet: one row per recipient with an
// address, each amount beside its caption.
dbf::RowSet mailTable(const PaySheet& sheet, const QString& school, const QString& period, const QString& remark);
// The keys that the SMTP notices replace, and the notice of stem 月薪.
payroll::mailer::Notice monthNotice();
// Writes a1.年月 from the pay month, builds the sheet for the staff in range, writes sql/存底
// and sql/x11 and hands x11 to the notice mailer. An empty month or data set does nothing.
payroll::mailer::Outcome mailNotices(const QString& year, const QString& month, const StaffFilter& staff);

} // namespace lorq::reports
