#pragma once
#include "platform/dbf/query.h"
#include "platform/dbf/table.h"
#include "reports/catalogue.h"
#include <QHash>
#include <QList>
#include <QString>

// What the list and statistics programs share: the tables of the installation, the month's
// fixed-pay rows joined with their staff records under the staff range filter, and look-ups
// of the code tables by trimmed key.
namespace lorq::reports::rows {

struct Tables {
    dbf::Table a1, a2, a6, a7, a9, b1, b2, b3, b4;
    static Tables open(); // under the installation root
    int unitRow() const;  // the row of a1 (lorq::Error when a1 is empty)
};

// The first staff record of each trimmed staff number.
QHash<QString, int> staffIndex(const dbf::Table& b1);
// A code table's first value of each trimmed key.
QHash<QString, QString> lookup(const dbf::Table& table, QStringView key, QStringView value);
// The rows of a table that are not marked deleted.
QList<int> live(const dbf::Table& t);

struct Joined {
    int row = -1; // of b4 (or b3)
    int b1 = -1;
};
// The b4 rows of the month (trimmed month key equal) whose staff record exists and passes the
// filter, in stored order.
QList<Joined> monthStaff(const Tables& t, const QString& month, const StaffFilter& filter);
// The b3 rows of the month whose staff record exists and passes the filter.
QList<Joined> monthItems(const Tables& t, const QString& month, const StaffFilter& filter);

int64_t amount(const dbf::Table& t, int row, QStringView field);
dbf::FieldDef fieldOf(const char* table, const char* field, const char* as = nullptr);
inline dbf::Value num(int64_t v) { return dbf::Value(Decimal(v)); }

} // namespace lorq::reports::rows
