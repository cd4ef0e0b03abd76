#include "reports/programs.h"

namespace lorq::reports {

// One line per family.
void addBuiltInPrograms() {
    addRegisterPrograms();
    addNoticePrograms();
    addSummaryPrograms();
    addPensionPrograms();
}

} // namespace lorq::reports
