#pragma once

namespace lorq::shell {

// Everything a successful login does before the clerk can open a screen: the refresh of the
// scratch folder, of the table layouts and of the statutory values, and the carry-over of
// what an earlier release stored in clear. Throws lorq::Error with a message for the clerk.
void afterLogin();

} // namespace lorq::shell
