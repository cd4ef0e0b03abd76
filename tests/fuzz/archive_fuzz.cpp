// libFuzzer target for the archive reader: any bytes as an archive must list, extract or
// give a lorq::Error, never crash; and whatever is extracted stays inside the target.
#include "platform/archive/archive.h"
#include "platform/core/error.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    QString zip = dir.filePath(QStringLiteral("in.zip"));
    QString out = dir.filePath(QStringLiteral("box/out"));
    {
        QFile f(zip);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    QDir(dir.filePath(QStringLiteral("box"))).removeRecursively();
    try {
        (void)lorq::archive::list(zip);
    } catch (const lorq::Error&) {
    }
    try {
        lorq::archive::extract(zip, out, {.overwrite = true, .flatten = size % 2 == 0});
    } catch (const lorq::Error&) {
    }
    // Nothing may land beside the target, and nothing may be a link.
    QDirIterator it(dir.filePath(QStringLiteral("box")), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QString p = it.next();
        if (!p.startsWith(out) || QFileInfo(p).isSymLink()) std::abort();
    }
    return 0;
}
