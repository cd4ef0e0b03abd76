#pragma once
#include "platform/core/decimal.h"
#include "platform/dbf/value.h"
#include <QList>
#include <QString>

namespace lorq::dbf {
class Table;
}

// The withholding statistics of one payment: how many payees had income tax withheld, with
// their taxable income and tax, and how many had taxable income and no tax, with their
// income. One row in the scratch table sql/統計_稅, printed by the shared layout 統計_稅.
// Each payment decides which of its ledger rows are counted; this counts and writes them.
namespace lorq::bonus {

struct WithholdingPayee {
    Decimal income;
    Decimal tax;
};

struct WithholdingCounts {
    qint64 taxedCount = 0;   // 人1
    Decimal taxedIncome;     // 額1
    Decimal taxedTax;        // 稅1
    qint64 untaxedCount = 0; // 人2
    Decimal untaxedIncome;   // 額2
};

// A payee whose tax is above 0 counts as taxed; every other payee as untaxed.
WithholdingCounts countWithholding(const QList<WithholdingPayee>& payees);

// The fields of the table: 人1, 額1, 稅1, 人2, 額2.
QList<dbf::FieldDef> withholdingFields();
// Empties the table, gives it its one row and writes the counts into it (zeros for no payee).
void writeWithholding(dbf::Table& table, const WithholdingCounts& counts);
// The same on sql/統計_稅 of the installation, made anew when it is missing or its layout is
// not the table's.
void writeWithholding(const WithholdingCounts& counts);
QString withholdingTablePath();

} // namespace lorq::bonus
