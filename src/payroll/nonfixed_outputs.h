#pragma once
#include "payroll/mailer.h"
#include "payroll/nonfixed_items.h"
#include "platform/dbf/query.h"
#include <QString>

namespace lorq::dbf {
class Table;
} // namespace lorq::dbf

// The data sets that the non-fixed item screens print, mail and export: the rows of one
// item of one month with an amount other than 0, joined to their staff record (equal staff
// number), the unit (a7, trimmed names equal) and, for the record register, the title (a6).
// A person whose unit or title the code table lacks is left out, as the join leaves him.
namespace lorq::payroll {

struct ItemRowsQuery {
    QString monthKey;
    QString item;
    ItemClass itemClass = ItemClass::Payable;
};

// The record register: no, 姓名, 單位, 職稱, 薪額 (the grade key b1.月支), 身分證, 金額, 應稅, 稅,
// 補保, 項, 發扣, inx (unit order), 職 (title order), ordered by unit order and then by the
// register setting a1.序. Unless `fullIds`, each non-empty ID keeps its first five
// characters followed by "*****".
dbf::RowSet registerRows(const dbf::Table& b3, const dbf::Table& b1, const dbf::Table& a7, const dbf::Table& a6,
                         const ItemRowsQuery& query, bool fullIds, int orderSetting);

// The notices: no, 姓名, 單位, 職稱, 金額, 應稅, 稅, 補保, 項, 發扣, ordered by unit order and name.
dbf::RowSet noticeRows(const dbf::Table& b3, const dbf::Table& b1, const dbf::Table& a7, const ItemRowsQuery& query);

// The item's spreadsheet: 姓名, 單位, 金額, 應稅, 稅, 項, 發扣, 身分證 (in full), ordered by unit
// order and name. The workbook leaves out 發扣.
dbf::RowSet itemExportRows(const dbf::Table& b3, const dbf::Table& b1, const dbf::Table& a7, const ItemRowsQuery& query);

// The e-mailed notices: the notice persons who have an e-mail address, with no, 姓名, 單位, 職稱,
// mail, 金額, 應稅, 稅, 項, 校名 (a1.校名), 年月 (the display period a1.年月), 實 (amount less tax)
// and 備 (the remark, 60 characters), ordered by unit order and name.
dbf::RowSet mailRows(const dbf::Table& b3, const dbf::Table& b1, const dbf::Table& a7, const dbf::Table& a1,
                     const ItemRowsQuery& query, const QString& remark);

// The e-mailed notice of the non-fixed items: stem 非, its keys in the order of
// replacement, and the subject unit name, period, item name and "通知".
mailer::Notice itemNotice();

// The whole month: every row of the month key (trimmed, exact), of every item and class,
// with the staff member's 姓名 and 保險; rows without a staff record are left out.
dbf::RowSet monthExportRows(const dbf::Table& b3, const dbf::Table& b1, const QString& monthKey);

} // namespace lorq::payroll
