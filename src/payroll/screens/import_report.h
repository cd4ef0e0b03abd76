#pragma once
#include "payroll/amount_import.h"

namespace lorq::payroll {

// Tells the clerk what a CSV amount import read (title "薪資管理系統"): the counts, and when
// lines were left unread their count, then opens the file of unread lines in the text
// editor; when no editor starts, says where the file is.
void reportAmountImport(const AmountImportResult& result, CountForm form = CountForm::FourAtMost);

} // namespace lorq::payroll
