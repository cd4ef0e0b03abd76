// libFuzzer target for the table store's reader: any bytes as a table (and its memo file)
// must give a table or a lorq::Error, never a crash.
#include "platform/core/error.h"
#include "platform/dbf/table.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("f.dbf"));
    QString memo = dir.filePath(QStringLiteral("f.fpt"));
    size_t split = size > 2 ? (size_t(data[0]) << 8 | data[1]) % size : size;
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(reinterpret_cast<const char*>(data), qint64(split));
        QFile m(memo);
        m.open(QIODevice::WriteOnly | QIODevice::Truncate);
        m.write(reinterpret_cast<const char*>(data + split), qint64(size - split));
    }
    try {
        lorq::dbf::Table t = lorq::dbf::Table::open(path);
        for (int r = 0; r < t.rowCount() && r < 64; ++r)
            for (int c = 0; c < t.fieldCount(); ++c) (void)t.value(r, c);
    } catch (const lorq::Error&) {
    }
    return 0;
}
