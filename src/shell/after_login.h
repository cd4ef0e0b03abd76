#pragma once

namespace lorq::shell {

// Everything a successful login does before the clerk can open a screen: the refresh of the
// scratch folder, of the table layouts and of the statutory values, and the carry-over of
// what an earlier release stored in clear. Throws lorq::Error with a message for the clerk.
void afterLogin();
// After the login password is carried over: the copy of the unit record under auto gets the
// protected forms too. Throws lorq::Error with a message for the clerk.
void protectUnitRecordCopy();

// At start, once the installation root is this program's: undoes a restore or other
// unpacking that a killed run left half done, and removes the temporary files of table
// rewrites (and the unfinished copy of the unit record) that a killed run left behind.
void startUp();

} // namespace lorq::shell
