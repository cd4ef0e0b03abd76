#pragma once
#include "bonus/withholding.h"
#include "platform/dbf/query.h"
#include <QString>

namespace lorq::dbf {
class Table;
}

// What the year-end bonus screen prints and mails from the ledger c4 of one income year:
// the table 年 of the register, the notices and the e-mail, and the withholding statistics.
// The rows taken are those whose 金額 is above 0 (金上 alone does not count); with any person of the
// work table 終 marked, only the marked persons stay (not in the statistics).
namespace lorq::bonus {

struct YearEndSources {
    const dbf::Table* a1 = nullptr;
    const dbf::Table* a6 = nullptr;
    const dbf::Table* a7 = nullptr;
    const dbf::Table* a9 = nullptr;
    const dbf::Table* b1 = nullptr;
    const dbf::Table* c4 = nullptr;
    const dbf::Table* listed = nullptr; // 終, the print marks
};

enum class YearEndOutput { Register, Notices, Mail };

dbf::RowSet yearEndTable(const YearEndSources& s, const QString& year, YearEndOutput output);
// Every row of the year with a taxable amount above 0.
WithholdingCounts yearEndWithholding(const dbf::Table& c4, const QString& year);

} // namespace lorq::bonus
