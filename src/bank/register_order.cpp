/*
 * Turns the register-order setting into a list of sort keys, where a later key only decides
 * between rows that are equal in the earlier ones.
 */
#include "bank/register_order.h"

namespace lorq::bank {

dbf::RowSet inRegisterOrder(const dbf::RowSet& rows, int setting) {
    using K = dbf::RowSet::SortKey;
    const QString cls = QStringLiteral("支"), unit = QStringLiteral("inx"), name = QStringLiteral("姓名"),
                  level = QStringLiteral("薪額"), title = QStringLiteral("職");
    switch (setting) {
    case 1: return rows.ordered({K{cls}, K{unit}, K{name}});
    // The true in a key makes it descending.
    case 2: return rows.ordered({K{cls}, K{unit}, K{level, true}, K{name}});
    case 3: return rows.ordered({K{cls}, K{unit}, K{title}, K{level, true}, K{name}});
    default: return rows.ordered({K{QStringLiteral("no")}});
    }
}

} // namespace lorq::bank
