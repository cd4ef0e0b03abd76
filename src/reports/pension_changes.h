#pragma once
#include "platform/dbf/query.h"
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace lorq::dbf {
class Table;
}

// The pension-fund change records d3: one record per staff member of who joined the fund,
// whose pay point changed, who left and whose identity data changed, with the amount to pay
// in (positive) or refunded. The pension-fund statements list them.
namespace lorq::reports::changes {

// The groups of the records (d3.身分) and the pay-standard category of their staff.
enum class Group { None = 0, Civil = 1, Teacher = 2, Military = 3 };
QString groupCaption(Group g);  // 公務人員, 教育人員, 軍職人員
QString groupCategory(Group g); // 公, 教, 軍

// The change categories and the reasons offered for each.
QStringList categories();
QStringList reasons(const QString& category); // empty for an unknown category

struct Staff {
    QString no;
    QString name;
};
// The staff of a group by name (the bytes of its Big5 form): those whose base-pay category
// b1.區月, trimmed, is the group's category.
QList<Staff> staffOfGroup(const dbf::Table& b1, Group g);

// What the editor's boxes hold.
struct Entry {
    Group group = Group::None;
    QString no;
    QString id;
    QDate birth;
    QString payPoint;
    QDate effective;
    int64_t amount = 0;
    QString category;
    QString reason;
};

// The boxes of a chosen person: the ID from the staff record, the pay point "0" followed by the
// trimmed grade key b1.月支 (empty for the military group).
Entry entryForStaff(const dbf::Table& b1, Group g, const QString& no);

// Saves the entry as the record of its staff number: the one there is is replaced, else a
// record is added; the name is copied trimmed from the staff record. An entry without a staff
// number does nothing. Throws lorq::Error when a value does not fit (nothing is written then).
void save(dbf::Table& d3, const dbf::Table& b1, const Entry& entry);
// Removes the records of a staff number (delete and pack).
void remove(dbf::Table& d3, const QString& no);
// Removes every record.
void removeAll(dbf::Table& d3);
// The record of a staff number, as the boxes show it.
std::optional<Entry> load(const dbf::Table& d3, const QString& no);

// The grid: 身分 (caption), 姓名, 類別, 生效 (ROC date), 金額, no; ordered by 身分 and 姓名.
struct GridRow {
    QString group;
    QString name;
    QString category;
    QDate effective;
    int64_t amount = 0;
    QString no;
};
QList<GridRow> gridRows(const dbf::Table& d3);

// The records of one group, every column, in stored order.
dbf::RowSet recordsOfGroup(const dbf::Table& d3, Group g);

} // namespace lorq::reports::changes
