#pragma once
#include <QString>

namespace lorq::dbf {
class Table;
}

namespace lorq::shell {

// The release shown on the main screen.
inline const QString kReleaseLabel = QStringLiteral("114.01.06");
// Messages of the login, titled kLoginTitle.
inline const QString kLoginTitle = QStringLiteral("蒼籬");
inline const QString kWrongPassword = QStringLiteral("密碼錯誤!!  請重新輸入");
inline const QString kThirdWrongPassword = QStringLiteral("連續三次錯誤!!  不得進入系統");
// A login ends the run at this many wrong entries in a row.
inline constexpr int kMaxFailures = 3;

// What the main screen shows of the unit record.
struct UnitHeadline {
    QString unitName;      // a1.校名 as stored
    QString contactName;   // the support contact, trimmed
    QString phone, mobile, fax, mail;
    QString webAddress;    // a1.網址, trimmed
};
UnitHeadline readHeadline(const dbf::Table& a1);

// "諮詢：" name, U+3000 "電話：" phone, two spaces, mobile, U+3000 "傳真：" fax, U+3000
// "E-mail：" mail, each value trimmed.
QString supportLine(const UnitHeadline& h);
// The web link is hidden when the trimmed contact name begins with "霽晨科技".
bool showsWebLink(const QString& contactName);

// Whether a login entry is the password stored in a1.pass (trimmed, exact; an empty entry
// never is).
bool passwordMatches(const dbf::Table& a1, const QString& entry);
// After a successful login: a password that an earlier release stored in clear is replaced
// by its digest, when the field is wide enough to hold it (the layout upgrade widens it).
// Returns whether it was replaced.
bool carryOverPassword(dbf::Table& a1, const QString& entry);

} // namespace lorq::shell
