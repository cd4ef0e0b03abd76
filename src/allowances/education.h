#pragma once
#include "allowances/kit.h"
#include "platform/dbf/query.h"
#include <QStringList>

// The children's education subsidy: the scale aa (one row of per-child amounts of sixteen
// school levels and a taxable flag), the ledger c7 (children counted per level, per person and
// payment month), the computation of a row and the month operations.
namespace lorq::allowances {

// The sixteen school levels in the order of every formula, copy and list.
const QStringList& schoolLevels();

class EducationWork {
public:
    // a1 read (flat rate 稅_比, floor 稅_下), aa read (its amounts and flag at each call), c7
    // written. The tables are the screen's (not owned).
    EducationWork(const dbf::Table& a1, const dbf::Table& aa, dbf::Table& c7);

    bool scaleTaxable() const;
    // 金額 (whole dollars, half away from zero) of a row's counts at the current scale.
    int64_t amountOf(int row) const;
    // 計算 of one row: 金額, and 應稅 and 稅 by the taxable flag (the flat rate, below the floor 0).
    void compute(int row);
    // Every row of the month, in stored order.
    void recomputeMonth(const QString& month);
    // Replaces the target month's rows by computed copies of the month's counts (借支 0).
    // lorq::Error when the target is the month itself.
    void copyMonth(const QString& month, const QString& target);
    void deleteMonth(const QString& month);
    // The rows without a staff number and those whose 金額, 應稅 and 稅 are all 0; then pack.
    void cleanUp();
    // The placeholder row (empty month and staff number), appended when missing.
    int placeholder();
    // The person's row of the month, appended with zeros when missing.
    int personRow(const QString& month, const QString& no);

    // The register and notice table 教: ledger rows of the month joined to b1, a7 and a6,
    // ordered by unit order, title order and name.
    dbf::RowSet registerRows(const QString& month, const dbf::Table& b1, const dbf::Table& a7,
                             const dbf::Table& a6) const;
    // The mail data set: rows whose person has an address and a unit of a7.
    dbf::RowSet mailRows(const QString& month, const dbf::Table& b1, const dbf::Table& a7) const;
    // The taxable amount and tax of every row of the month whose 應稅 is above 0.
    QList<std::pair<Decimal, Decimal>> taxablePayees(const QString& month) const;

private:
    const dbf::Table& m_a1;
    const dbf::Table& m_aa;
    dbf::Table& m_c7;
};

} // namespace lorq::allowances
