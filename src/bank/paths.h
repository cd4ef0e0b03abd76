#pragma once
#include <QString>

// Where the transfer files go: the output folder of the transfer screen, drive A standing for
// the folder of the installation's setting, and names built from table values.
namespace lorq::bank {

// The output folder 行 as a writer uses it: drive A's folder when empty or on drive A, with a
// path separator at the end.
QString outputFolder(const QString& folder);
// A file name as written: one on drive A moves into drive A's folder.
QString realPath(const QString& fileName);
// Creates drive A's folder when the path lies in it and it is missing.
void ensureDriveA(const QString& path);
// A value that goes into a file name: only file-name characters (no separator, "..", ":" or
// control character). Throws lorq::Error naming the field otherwise; returns the value.
QString namePart(const QString& value, const QString& caption);

} // namespace lorq::bank
