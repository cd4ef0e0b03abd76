#include "data/schema.h"

namespace lorq::data {

QList<TableSchema> otherTables() {
    return {};
}

} // namespace lorq::data
