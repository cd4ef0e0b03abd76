#pragma once
#include <QByteArray>
#include <QString>

namespace lorq::xls {

// An OLE2 compound file (version 3, 512-byte sectors) holding one stream below the root
// storage. The stream must be at least 4,096 bytes long, so that it lives in ordinary
// sectors and the file needs no mini stream; larger streams get as many allocation-table
// sectors (and extension sectors past 109 of them) as they need. Time stamps and class ids
// stay zero, so the same stream always gives the same bytes.
QByteArray compoundFile(const QString& streamName, const QByteArray& stream);

// The shortest stream compoundFile accepts.
inline constexpr int kMinStreamSize = 4096;

} // namespace lorq::xls
