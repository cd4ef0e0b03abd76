#include "data/schema.h"

namespace lorq::data {

QList<TableSchema> masterTables() {
    return {};
}

} // namespace lorq::data
