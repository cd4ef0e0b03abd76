/*
 * Lists the insurance codes with their captions and sorts a code into families by its first
 * characters. The tests share begins, which trims the code, so an empty code belongs to no family.
 * The families nest rather than exclude each other: 公保年A passes isCivilInsured, isCivilInsurance
 * and isCivilAnnuity, while 公30年 passes only the first.
 */
#include "master/insurance.h"
#include "platform/core/big5.h"

namespace lorq::master::insurance {

namespace {
bool begins(QStringView code, const QString& prefix) { return text::trim(code).startsWith(prefix); }
} // namespace

const QList<Code>& offeredCodes() {
    // Built at the first call and kept for the rest of the program, so the returned reference
    // stays valid.
    static const QList<Code> codes = {
        {QStringLiteral("公保"), QStringLiteral("公保")},
        {QStringLiteral("公保(年金)"), QStringLiteral("公保年")},
        {QStringLiteral("公保(年金)A"), QStringLiteral("公保年A")},
        {QStringLiteral("公保(年金)F"), QStringLiteral("公保年F")},
        {QStringLiteral("公保(年金)L"), QStringLiteral("公保年L")},
        {QStringLiteral("公再保"), QStringLiteral("公再")},
        {QStringLiteral("公再保K"), QStringLiteral("公再K")},
        {QStringLiteral("公30年"), QStringLiteral("公30年")},
        {QStringLiteral("勞保"), QStringLiteral("勞保")},
        {QStringLiteral("勞保(無就業保)"), QStringLiteral("勞保無")},
        {QStringLiteral("勞保(僅職災)"), QStringLiteral("勞保職")},
        {QStringLiteral("勞保(無墊償)"), QStringLiteral("勞保墊")},
        {QStringLiteral("勞保(無就業保無墊償)"), QStringLiteral("勞保無無")},
        {QStringLiteral("勞保(僅職災無墊償)"), QStringLiteral("勞保僅")},
    };
    return codes;
}

QStringList legacyCodes() {
    return {QStringLiteral("勞保職無"), QStringLiteral("軍保"), QStringLiteral("軍30年")};
}

bool isCivilInsured(QStringView code) { return begins(code, QStringLiteral("公")); }
bool isCivilInsurance(QStringView code) { return begins(code, QStringLiteral("公保")); }
bool isCivilAnnuity(QStringView code) { return begins(code, QStringLiteral("公保年")); }
bool isCivilReinsured(QStringView code) { return begins(code, QStringLiteral("公再")); }
// Narrower than beginsWithLabour: 勞 alone fails here and passes there.
bool isLabourInsured(QStringView code) { return begins(code, QStringLiteral("勞保")); }
bool beginsWithLabour(QStringView code) { return begins(code, QStringLiteral("勞")); }
bool isMilitaryInsured(QStringView code) { return begins(code, QStringLiteral("軍")); }

} // namespace lorq::master::insurance
