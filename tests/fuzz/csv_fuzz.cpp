// libFuzzer target for the Big5 CSV reader: any bytes must give records or a lorq::Error.
#include "platform/core/error.h"
#include "platform/core/textfile.h"
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lorq::textfile::CsvReader r(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), QStringLiteral("fuzz.csv"));
    QStringList fields;
    try {
        while (r.next(fields)) {
        }
    } catch (const lorq::Error&) {
    }
    return 0;
}
