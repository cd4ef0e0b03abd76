#pragma once
#include <QString>

namespace lorq::master::address {

// The address as the clerk leaves its box: half-width digits become Chinese numerals
// ("0" the white circle ○), the half-width hyphen 之 and the capital F 樓, so that
// "3-2F" reads 三之二樓. Nothing else changes.
QString normalised(QStringView typed);

// The address as it is stored: every half-width character in its full-width form (the
// blank inside the text as the ideographic space), then in upper case; the blanks around
// the text are dropped.
QString stored(QStringView address);

} // namespace lorq::master::address
