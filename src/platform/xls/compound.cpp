#include "platform/xls/compound.h"
#include <QtEndian>
#include <cstring>
#include <stdexcept>

namespace lorq::xls {

namespace {

constexpr int kSector = 512;
constexpr int kEntry = 128;
constexpr int kIdsPerSector = kSector / 4;      // allocation-table entries in one sector
constexpr int kHeaderDifat = 109;               // allocation-table sectors named in the header
constexpr int kIdsPerDifat = kIdsPerSector - 1; // the last slot chains to the next one

constexpr quint32 kFree = 0xFFFFFFFF;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFatSector = 0xFFFFFFFD;
constexpr quint32 kDifatSector = 0xFFFFFFFC;
constexpr quint32 kNoStream = 0xFFFFFFFF;

void put16(char* p, quint16 v) { qToLittleEndian(v, p); }
void put32(char* p, quint32 v) { qToLittleEndian(v, p); }

void writeEntry(char* e, const QString& name, quint8 type, quint32 child, quint32 start, quint32 size) {
    const int units = int(name.size());
    for (int i = 0; i < units; ++i) put16(e + 2 * i, name[i].unicode());
    put16(e + 64, quint16((units + 1) * 2)); // length in bytes with the closing null
    e[66] = char(type);
    e[67] = 1; // black: a one-node tree
    put32(e + 68, kNoStream);
    put32(e + 72, kNoStream);
    put32(e + 76, child);
    put32(e + 116, start);
    put32(e + 120, size);
}

void writeUnusedEntry(char* e) {
    put32(e + 68, kNoStream);
    put32(e + 72, kNoStream);
    put32(e + 76, kNoStream);
}

} // namespace

QByteArray compoundFile(const QString& streamName, const QByteArray& stream) {
    if (stream.size() < kMinStreamSize)
        throw std::logic_error("compoundFile: the stream is shorter than 4096 bytes");
    if (streamName.isEmpty() || streamName.size() > 31)
        throw std::logic_error("compoundFile: a stream name has 1 to 31 characters");

    const qint64 streamSectors = (stream.size() + kSector - 1) / kSector;
    // Allocation-table sectors must also cover themselves and the extension sectors.
    qint64 fat = 1, difat = 0;
    for (;;) {
        difat = fat > kHeaderDifat ? (fat - kHeaderDifat + kIdsPerDifat - 1) / kIdsPerDifat : 0;
        if (fat * kIdsPerSector >= fat + difat + 1 + streamSectors) break;
        ++fat;
    }
    const qint64 dirSector = fat + difat;
    const qint64 firstStreamSector = dirSector + 1;
    const qint64 sectors = firstStreamSector + streamSectors;
    if (sectors >= qint64(kDifatSector)) throw std::logic_error("compoundFile: the stream is too large");

    QByteArray out((1 + sectors) * kSector, '\0');
    char* header = out.data();
    auto sector = [&](qint64 i) { return out.data() + (1 + i) * kSector; };

    static const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    memcpy(header, signature, 8);
    put16(header + 24, 0x003E);       // minor version
    put16(header + 26, 0x0003);       // major version 3: 512-byte sectors
    put16(header + 28, 0xFFFE);       // little-endian
    put16(header + 30, 9);            // sector size 2^9
    put16(header + 32, 6);            // mini sector size 2^6
    put32(header + 44, quint32(fat)); // allocation-table sectors
    put32(header + 48, quint32(dirSector));
    put32(header + 56, kMinStreamSize); // streams below this size would go to the mini stream
    put32(header + 60, kEndOfChain);    // no mini allocation table
    put32(header + 68, difat ? quint32(fat) : kEndOfChain);
    put32(header + 72, quint32(difat));
    for (int i = 0; i < kHeaderDifat; ++i) put32(header + 76 + 4 * i, i < fat ? quint32(i) : kFree);

    // Extension sectors list the allocation-table sectors past the first 109.
    for (qint64 d = 0; d < difat; ++d) {
        char* s = sector(fat + d);
        for (int k = 0; k < kIdsPerDifat; ++k) {
            const qint64 f = kHeaderDifat + d * kIdsPerDifat + k;
            put32(s + 4 * k, f < fat ? quint32(f) : kFree);
        }
        put32(s + 4 * kIdsPerDifat, d + 1 < difat ? quint32(fat + d + 1) : kEndOfChain);
    }

    // The allocation table: its own sectors, the extension sectors, the directory's single
    // sector, then the stream's chain of consecutive sectors; the rest is free.
    auto setFat = [&](qint64 i, quint32 v) { put32(sector(i / kIdsPerSector) + 4 * (i % kIdsPerSector), v); };
    for (qint64 i = 0; i < fat * kIdsPerSector; ++i) setFat(i, kFree);
    for (qint64 i = 0; i < fat; ++i) setFat(i, kFatSector);
    for (qint64 i = fat; i < dirSector; ++i) setFat(i, kDifatSector);
    setFat(dirSector, kEndOfChain);
    for (qint64 i = firstStreamSector; i < sectors; ++i) setFat(i, i + 1 < sectors ? quint32(i + 1) : kEndOfChain);

    char* dir = sector(dirSector);
    writeEntry(dir, QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
    writeEntry(dir + kEntry, streamName, 2, kNoStream, quint32(firstStreamSector), quint32(stream.size()));
    for (int i = 2; i < kSector / kEntry; ++i) writeUnusedEntry(dir + i * kEntry);

    memcpy(sector(firstStreamSector), stream.constData(), size_t(stream.size()));
    return out;
}

} // namespace lorq::xls
