/*
 * Turns 1-based inclusive columns into mid's zero-based start and length.
 */
#include "bank/media_support.h"
#include "platform/core/big5.h"

namespace lorq::test::bank {

QString slice(const QByteArray& line, int from, int to) { return lorq::big5::decode(line.mid(from - 1, to - from + 1)); }

} // namespace lorq::test::bank
