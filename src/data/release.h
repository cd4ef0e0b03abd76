#pragma once
#include <QString>

namespace lorq::release {

// Builds an installation root in `outputDir` from the text sources in `sourceDir`:
// every `<path>.csv` whose path (without extension) is a registered table's path becomes
// that table, its first line naming the fields its columns fill (the other fields stay
// blank); every other file is copied as it is. Throws lorq::Error naming the file and line
// of a value that does not fit.
void build(const QString& sourceDir, const QString& outputDir);

} // namespace lorq::release
