#pragma once
#include <QList>
#include <QString>

namespace lorq::dbf {
class Table;
} // namespace lorq::dbf

// Corrections of past pay months that a release carries: each names its kind and its
// target month; its base month is the calendar month before the target. The release lists
// them in a text file of the installation root, one per line: the kind's word and the
// target month key, blank-separated; blank lines and text after '#' are ignored.
namespace lorq::payroll {

enum class CorrectionKind {
    HealthCatchUp,    // "健保補計": with the month computation of the target, the increases over the base
    HealthDifference, // "健保差額": on the computed target month, the signed differences from the base
    TaxableIncome,    // "應稅所得": the taxable income of the target month lowered by the pension contribution
};

struct DatedCorrection {
    CorrectionKind kind = CorrectionKind::HealthCatchUp;
    QString target; // month key

    // The month before the target ("11312" for "11401").
    QString base() const;
    // The caption of its control on the month screen.
    QString caption() const;
    bool operator==(const DatedCorrection&) const = default;
};

// The word of each kind in the list.
QString kindWord(CorrectionKind kind);

// The list of the installation (`month_corrections.txt` in the root). A missing file is an
// empty list; a line that is not a kind and a month key, or an entry listed twice, is a
// lorq::Error naming the file and the line.
QString correctionsFile();
QList<DatedCorrection> loadCorrections(const QString& path);
QList<DatedCorrection> parseCorrections(const QString& text, const QString& fileName);

// The health-premium catch-up: for each person with rows in both the target and the base
// month, the increase of 健自 over the base row, when positive, is added to the target
// row's 健自, and the increase of 補助健保 likewise. Returns the number of rows changed.
int applyHealthCatchUp(dbf::Table& b4, const DatedCorrection& c);

// The health-premium difference: for each target row whose person also has a base row, the
// signed difference target minus base of 健自 and of 補助健保 is added to the target row.
// Each run takes the rows as they stand. Returns the number of target rows that have a base row.
int applyHealthDifference(dbf::Table& b4, const DatedCorrection& c);

// Whether the taxable-income correction is due: the unit deducts pension contributions
// (`pensionDeducted`) and the target month has a row with 退自 not 0 whose 所得 equals
// 月支薪額 + 專業加給 + 地域加給 − the person's 抵扣 (0 without a staff record).
bool taxableCorrectionDue(dbf::Table& b4, const dbf::Table& b1, bool pensionDeducted,
                          const DatedCorrection& c);
// The correction: while the unit deducts pension contributions, every target row with 所得
// above 0 and 退自 not 0 has its 所得 lowered by its 退自 (the tax is left as it is).
// Returns the number of rows lowered (0: nothing was done).
int applyTaxableCorrection(dbf::Table& b4, bool pensionDeducted, const DatedCorrection& c);

} // namespace lorq::payroll
