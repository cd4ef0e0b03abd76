#pragma once
#include <QDate>
#include <QString>

namespace lorq::shell {

// The copy of the unit record kept under auto: made at the first exit and never replaced.
// Returns whether it made the copy; throws lorq::Error when it could not.
bool copyUnitRecordOnce();

// Gives a unit record table (a copy such as auto/a1.dbf) the protected forms of the login
// and SMTP passwords that an earlier release stored in clear, widening their fields where
// the protected form needs it. Nothing happens to values already protected.
void protectUnitRecordPasswords(const QString& table);

// The weekday backup of the data folder: auto/lorq_<d>.zip, d the weekday of `day` (0 for
// Sunday to 6 for Saturday), holding the files of the data folder by their names in it. The
// backup of the same weekday a week earlier is updated: its entries of the same name are
// replaced and the others kept. The archive is written beside the old one and then put in its
// place, so a failed run leaves the previous backup as it was.
QString weekdayBackupPath(const QDate& day);
// Throws lorq::Error with the message for the clerk.
void writeWeekdayBackup(const QDate& day);

} // namespace lorq::shell
