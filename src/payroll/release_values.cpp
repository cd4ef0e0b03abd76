/*
 * Builds one shared set of values on the first call and returns it by reference.
 */
#include "payroll/release_values.h"

namespace lorq::payroll {

const ReleaseValues& releaseValues() {
    static const ReleaseValues values{
        45800,
        72800,
        QStringLiteral("台灣省政府"),
        Decimal::fromRaw(12, 2), // 12 %
    };
    return values;
}

} // namespace lorq::payroll
