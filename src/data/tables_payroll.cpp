#include "data/schema.h"

namespace lorq::data {

QList<TableSchema> payrollTables() {
    return {};
}

} // namespace lorq::data
