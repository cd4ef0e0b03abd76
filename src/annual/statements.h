#pragma once
#include "platform/dbf/query.h"
#include <QDate>
#include <QString>

// The year's withholding statements: one per annual withholding record with a payment, for
// the printed list and for the media file that the tax authority's filing program imports.
namespace lorq::annual {

// Half-width characters to their full-width forms (a blank to the ideographic space), upper
// case. The few full-width marks that Big5 lacks take the Big5 mark that looks alike:
// ＂ ” , ＇ ’ , ［ 〔 , ］ 〕 , ＾ ︿ , ｀ ‵.
QString fullWidth(QStringView text);

// A person's self contributions of the year, in up to three parts (a part exists only when
// a row of it qualifies).
struct Contributions {
    std::optional<Decimal> fixedPay, award, backPay;
    Decimal total() const;
};
// Per staff number as stored (five characters, compared exactly).
QHash<QString, Contributions> contributionsOf(const QString& year);

// Rebuilds tax/憑單 in the shape of the printed list (serial number 號 and self contribution
// 自; business code empty on salary statements) and returns its rows.
dbf::RowSet statementList(const QString& year);

struct MediaFile {
    QString big5Path;  // the file written
    QString utf8Path;  // its UTF-8 copy
    int records = 0;
    QString message;   // the completion message
};

// Writes the media file of the year and its UTF-8 copy into `folder` (empty: the
// installation root), replacing earlier files. `overThousand` leaves out statements of
// 1,000 or less; `today` gives the date field. Refuses (lorq::Error, nothing written) a
// business number that is not eight digits, an amount that does not fit or is negative,
// and a text outside Big5, naming the person.
MediaFile writeMediaFile(const QString& year, const QString& folder, bool overThousand, const QDate& today);

// The media file's name for a business number and year ("12345678.113"); refuses a
// business number that is not eight ASCII digits.
QString mediaFileName(const QString& businessNumber, const QString& year);

} // namespace lorq::annual
