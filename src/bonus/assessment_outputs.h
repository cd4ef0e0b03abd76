#pragma once
#include "bonus/withholding.h"
#include "platform/dbf/query.h"
#include "reports/bracket_spread.h"
#include <QString>

namespace lorq::dbf {
class Table;
}

// What the assessment screen prints and mails from the ledger c6 of one month key: the
// three registers, the notice, the withholding statistics, the mutual-aid statistics and
// the data set of the e-mailed notices. Print marks come from the candidate list 考: with
// any person marked, only marked persons stay.
namespace lorq::bonus {

struct AssessmentSources {
    const dbf::Table* a1 = nullptr;
    const dbf::Table* a2 = nullptr;
    const dbf::Table* a6 = nullptr;
    const dbf::Table* a7 = nullptr;
    const dbf::Table* a9 = nullptr;
    const dbf::Table* b1 = nullptr;
    const dbf::Table* c6 = nullptr;
    const dbf::Table* candidates = nullptr; // the print marks
};

enum class AssessmentRegister { Combined, Bonus, Difference };

// The register table 考_存底: every c6 field, then 姓名, 單位, 職稱, 專業, 支薪 (the class name),
// and for the combined and the difference register 專戶退撫.
dbf::RowSet assessmentRegister(const AssessmentSources& s, const QString& monthKey, AssessmentRegister kind);
// The notice: every c6 field, then 姓名, 單位, 職稱, 專業, 支薪 (the class code).
dbf::RowSet assessmentNotices(const AssessmentSources& s, const QString& monthKey, bool bonusSwitch);

// The withholding statistics of the month by the two switches; `suffix` receives the text
// that follows the display period (empty with both switches off).
WithholdingCounts assessmentWithholding(const AssessmentSources& s, const QString& monthKey, bool bonusSwitch,
                                        bool differenceSwitch, QString* suffix);

// The mutual-aid statistics 統計_互助: 互助, 助, 人, 應, 計 (no print marks).
dbf::RowSet assessmentMutualAid(const AssessmentSources& s, const QString& monthKey);

// The difference statistics by bracket: the civil-service insurance differences by insured
// amount (one group) and the pension-fund differences by contribution base (one group per
// base-pay category, in the order the categories first occur; category 軍 left out). The
// standards row carries each bracket's heading and the differences of its last person.
struct AssessmentSpread {
    QList<reports::spread::Standard> standards;
    QList<reports::spread::Counts> groups;
};
AssessmentSpread assessmentInsuranceSpread(const AssessmentSources& s, const QString& monthKey);
AssessmentSpread assessmentPensionSpread(const AssessmentSources& s, const QString& monthKey);

// The data set of the e-mailed notices, in its column order.
dbf::RowSet assessmentMail(const AssessmentSources& s, const QString& monthKey, bool bonusSwitch,
                           bool differenceSwitch);
// The template keys of the e-mailed notices and their text forms.
QStringList assessmentMailKeys();

} // namespace lorq::bonus
