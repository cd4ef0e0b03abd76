#include "reports/programs.h"

namespace lorq::reports {

void addRegisterPrograms() {}

} // namespace lorq::reports
