#pragma once
#include <QList>
#include <QString>

namespace lorq::master::insurance {

// The insurance code of a staff record (b1.保險): its leading characters select the
// scheme and its exact value the premium formula. Every test trims the code first.

// An insurance code the staff screen offers, with its caption.
struct Code {
    QString caption;
    QString code;
};

// The fourteen codes the staff screen offers, in its order.
const QList<Code>& offeredCodes();
// Codes that records of earlier releases may still hold and the rules still test.
QStringList legacyCodes(); // 勞保職無, 軍保, 軍30年

// The families, each a test on the code's beginning.
bool isCivilInsured(QStringView code);   // begins with 公: every civil-service code
bool isCivilInsurance(QStringView code); // begins with 公保: 公保 and the four annuity codes
bool isCivilAnnuity(QStringView code);   // begins with 公保年: the four annuity codes
bool isCivilReinsured(QStringView code); // begins with 公再: 公再, 公再K
bool isLabourInsured(QStringView code);  // begins with 勞保: every labour code
bool beginsWithLabour(QStringView code); // begins with 勞: the looser test some rules make
bool isMilitaryInsured(QStringView code); // begins with 軍: 軍保, 軍30年

} // namespace lorq::master::insurance
