#pragma once
#include "platform/dbf/query.h"
#include <QSet>
#include <QString>

// The premium register, the yearly premium certificates and their mail data set, built from
// the annual premium summary, the staff records and the year's ledgers.
namespace lorq::annual {

// The register: the year's rows with something paid, of persons whose department and title
// are listed, by department order, title order and name.
dbf::RowSet premiumRegister(const QString& year);

// The certificates: the year's rows of the persons (all when `persons` is null; the one
// person when `single` is set), with the month columns taken afresh from the ledgers.
// `dropUnpaid` leaves out the rows whose insurance plus health total is 0.
dbf::RowSet premiumCertificates(const QString& year, const QSet<QString>* persons, bool dropUnpaid);

// The mail data set: the rows of persons with an e-mail address (only the marked ones when
// `persons` is given), the unit's name, period, head and address, the month columns and 計.
// Without `dependantIds` the dependants' IDs are emptied and 證 stays empty.
dbf::RowSet premiumMail(const QString& year, const QSet<QString>* persons, bool dependantIds);
QStringList premiumMailKeys();

// Printed ID masking: characters 4 to 7 of each non-empty ID become "****".
QString maskId(const QString& id);
void maskIds(dbf::RowSet& rows);

} // namespace lorq::annual
