#pragma once
#include <QString>

namespace lorq::dbf {
class Table;
}

// The housekeeping of the payroll data: clearing a period, the system password, the service
// code and the backup of the data folder.
namespace lorq::master::maintenance {

// The numeric value of a text as the clear compares month keys and years: its leading
// digits after blanks ("11303" -> 11303, "" -> 0, "9A" -> 9).
qint64 leadingValue(const QString& text);

// The period of a clear: month keys from `from` to `to` (numeric values, both included) and
// the trimmed year of the year-keyed tables.
struct Period {
    qint64 from = 0;
    qint64 to = 0;
    QString year;
};
// Year "113" with months "03" and "05" gives 11303 to 11305; year "99" gives 9903 to 9905.
Period period(const QString& yearText, const QString& firstMonth, const QString& lastMonth);

// Removes the period's rows (delete, then pack) from the non-fixed items, the fixed pay, the
// overtime, untaken-leave, assessment and subsidy ledgers by month key, and from the
// year-end bonus and retiree ledgers and the annual premium and withholding tables by year.
// `fixedPay` is the screen's own exclusive handle of the fixed-pay table, used instead of
// opening it again; every other table is opened exclusively for its step and closed after
// it. Returns the number of rows removed. Throws lorq::Error when a table cannot be opened.
int clearPeriod(const Period& period, dbf::Table* fixedPay = nullptr);

// Whether an entry, trimmed, is the system password of the unit record (exactly; an empty
// entry never is).
bool passwordMatches(const dbf::Table& a1, const QString& entry);
// Stores the digest of the trimmed new password as the system password. Throws lorq::Error
// when the new password is empty or the digest does not fit the field.
void storePassword(dbf::Table& a1, const QString& newPassword);

// The service code that opens the conversion controls is a setting of the installation,
// kept as a digest in the file "service" of the installation root, never in clear. Without
// that file no entry matches.
QString serviceCodeFile();
bool serviceCodeMatches(const QString& entry);
// Writes the digest of a new service code (trimmed; an empty code is refused).
void setServiceCode(const QString& code);

// The backup archive in the unit's backup folder a1.back: the folder followed by
// "lorq.rar". Empty when the folder is empty.
QString backupArchive(const QString& backFolder);
// Brings the backup archive up to date with the files of the data folder. Throws
// lorq::Error naming the archive when it could not be written; the previous archive then
// stays as it was. The caller closes its own handles of the data folder first.
void backup(const QString& archivePath);
// Unpacks the backup archive over the data folder, replacing the tables it holds and
// leaving the others. Throws lorq::Error when the archive cannot be read; the data folder
// is then left as it was.
void restore(const QString& archivePath);

} // namespace lorq::master::maintenance
