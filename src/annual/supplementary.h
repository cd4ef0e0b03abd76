#pragma once
#include "platform/dbf/query.h"
#include <QDate>
#include <QString>

// The supplementary health premium of a pay month: the unit's premium on the salary paid
// beyond the insured amounts, and the list of the persons' premiums with the files that hand
// them to the national health insurance filing system.
namespace lorq::annual {

// The items of the unit's side, in their fixed order.
QStringList supplementaryItems();

// The years offered: the first three characters of the fixed-pay month keys that begin with
// 1 and read as 102 or later, each once, ascending.
QStringList supplementaryYears();

struct SupplementaryMonth {
    QString year, month, key; // the month computed
    bool combined = false;    // 公 and 勞 in one column
    dbf::RowSet persons;      // xx1: no, 健額, 保
    dbf::RowSet items;        // 補單 as computed (x4 starts as its copy)
    dbf::RowSet list;         // 補保明: no, 補保, 項, 應稅, 格式, 姓名
    Decimal insuredPublic, insuredLabour;
};
// The month computation: builds and writes sql/xx1, sql/補單, sql/x4 and sql/補保明.
SupplementaryMonth computeSupplementary(const QString& year, const QString& month, bool combined);

struct EmployerPremium {
    Decimal salaryPublic, salaryLabour, premiumPublic, premiumLabour;
};
// The unit's premium from the (possibly adjusted) item amounts: the salary beyond the insured
// total times the rate, rounded, never below 0.
EmployerPremium employerPremium(const dbf::RowSet& items, const Decimal& insuredPublic, const Decimal& insuredLabour,
                                const Decimal& rate);

// "63" for a salary line (format 50), "65" for any other.
QString premiumCategory(const QString& format);
// The last day of the month as a seven-digit ROC date ("1130229").
QString paymentDate(const QString& year, const QString& month);
QString rocDate7(const QDate& date);

// The files, written into `folder` (the installation root by default); each returns its path.
// A comma-separated Big5 file: RFC 4180 quoting, CR LF line ends, values as they are.
QString writePayeeCsv(const SupplementaryMonth& m, const QString& folder);
QString writePremiumCsv(const SupplementaryMonth& m, bool perRow, const QString& folder);
// The upload file DPR<business number><today>001.txt of 200-byte records; refuses a business
// number that cannot name a file and an amount that does not fit or is negative.
QString writeUploadFile(const SupplementaryMonth& m, const QDate& today, const QString& folder);
// The per-person breakdown of the unit's side as 單位負擔個人明細.xls.
dbf::RowSet breakdownRows(const SupplementaryMonth& m);
QString writeBreakdown(const SupplementaryMonth& m, const QString& folder);

} // namespace lorq::annual
