#include "reports/programs.h"

namespace lorq::reports {

// One line per family.
void addBuiltInPrograms() {
    addRegisterPrograms();
    addPensionPrograms();
}

} // namespace lorq::reports
