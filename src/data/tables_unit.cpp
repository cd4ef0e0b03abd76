#include "data/schema.h"

namespace lorq::data {

QList<TableSchema> unitTables() {
    return {};
}

} // namespace lorq::data
