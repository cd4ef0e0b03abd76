#include "reports/programs.h"

namespace lorq::reports {

// One line per family.
void addBuiltInPrograms() {
    addRegisterPrograms();
    addNoticePrograms();
    addSummaryPrograms();
    addTaxPrograms();
    addInsurancePrograms();
    addStaffPrograms();
    addPensionPrograms();
}

} // namespace lorq::reports
