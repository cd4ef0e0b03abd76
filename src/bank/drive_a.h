#pragma once
#include <QString>

namespace lorq::bank {

// The folder that stands for drive A: (the diskette the upload and savings files were once
// written to): the installation setting LORQ_DRIVE_A, else the folder `a` under the
// installation root.
QString driveA();
// Makes sure the folder exists; throws lorq::Error naming it when it cannot be made.
QString ensureDriveA();

} // namespace lorq::bank
