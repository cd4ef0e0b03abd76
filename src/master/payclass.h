#pragma once
#include <QList>
#include <QSet>
#include <QString>

namespace lorq::dbf {
class RowSet;
}

namespace lorq::master::payclass {

// Pay classes (a9: inx code, 支薪 name). Every test trims the code first.

// Classes 1 to 9.
bool isRegular(QStringView code);
// A and B.
bool isRetiree(QStringView code);
// A to D: left out of the monthly fixed-pay computation and of the year-end bonus.
bool isUnpaid(QStringView code);
// Whether the monthly fixed-pay computation takes a staff record of this class: every
// class but A to D, an empty class included.
bool paidMonthly(QStringView code);

// One entry of a class list.
struct PayClass {
    QString code;
    QString name;
    // The text most lists show: the code followed by the name; its first character is the code.
    QString entry() const { return code + name; }
};

struct ListOptions {
    bool namedOnly = true;     // leave out classes whose name is empty
    bool leaveOutUnpaid = false; // leave out A to D
    // When set, only classes that some staff record uses (the trimmed b1.支薪 codes).
    const QSet<QString>* usedCodes = nullptr;
};

// The classes of a9 (its loaded rows) in code order: the codes compared as text, so the
// digits come before the letters.
QList<PayClass> classes(const dbf::RowSet& a9, const ListOptions& options = {});
// The classes that the staff screen and the monthly screens offer: named ones, code order.
inline QList<PayClass> namedClasses(const dbf::RowSet& a9) { return classes(a9); }
// The remuneration upload's list: every class, with or without a name.
inline QList<PayClass> allClasses(const dbf::RowSet& a9) {
    ListOptions o;
    o.namedOnly = false;
    return classes(a9, o);
}
// The name of a class, empty when the code has no row (or the row no name).
QString className(const dbf::RowSet& a9, QStringView code);

} // namespace lorq::master::payclass
