#include "reports/programs.h"

namespace lorq::reports {

// One line per family.
void addBuiltInPrograms() {
    addRegisterPrograms();
}

} // namespace lorq::reports
