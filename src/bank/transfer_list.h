#pragma once
#include "bank/media.h"
#include "platform/dbf/query.h"
#include <QList>
#include <QString>
#include <QStringList>

// The transfer list: the payments of one pay month netted per person for the staff of one
// bank, postal service or farmers' association, handed to that institution's media writer.
namespace lorq::bank {

enum class Kind { Salary = 1, Preferential = 2, Spare = 3 }; // "薪資轉帳", "優惠", "備用"
enum class FilterMode { Unit, Person, Class };              // "單位", "個人", "類別"

// An entry of the chosen-items list: its caption and the hidden transfer item code (B4, C3,
// C61, C62, C4, C8, C7, C5, or B3 for a non-fixed payable item of that name).
struct ChosenItem {
    QString caption;
    QString code;
};
// An entry of the filter list: a unit name, a staff number or a pay class code as `key`.
struct FilterEntry {
    QString caption;
    QString key;
};

struct Choice {
    QString year;  // ROC year without blanks
    QString month; // "01" to "12"
    QList<ChosenItem> items;
    QStringList deductions;
    FilterMode mode = FilterMode::Unit;
    QList<FilterEntry> filter;
    QString monthKey() const { return year + month; }
    bool hasLists() const { return !items.isEmpty() || !deductions.isEmpty(); }
};

// The tables the gathering reads, loaded once per build (a ledger that does not exist yet
// reads empty).
struct Sources {
    dbf::RowSet b1, b3, b4, a6, a7, a9, c3, c4, c5, c6, c7, c8;
    int deductionsPerMonth = 0; // a1.非扣
    int order = 1;              // a1.序
    static Sources load();      // the tables of the installation root
};

// The offered items of a month, in the order of the captions.
QList<ChosenItem> offeredItems(const Sources& s, const QString& year, const QString& month);
// The distinct payable item names of the month and the deduction names (of the month when
// a1.非扣 is 1, of every month when 0), in the byte order of their Big5 form.
QStringList payableNames(const Sources& s, const QString& monthKey);
QStringList deductionNames(const Sources& s, const QString& monthKey);

// The transfer item rows 轉存: no, 項, 金額 (signed), filtered, without rows of 0.
dbf::RowSet itemRows(const Sources& s, const Choice& c);

// Whether a person's bank field and account of a kind belong to the institution of `key`.
bool belongs(QStringView bankField, QStringView account, QStringView key);

// The transfer detail 轉存_明細 of each button (Part shapes): file run, preferential build,
// totals button, group deposit slip, item list, bank list.
dbf::RowSet fileDetail(const Sources& s, const Choice& c, Kind kind, const QString& key);
dbf::RowSet preferentialDetail(const Sources& s, const Choice& c, const QString& key);
dbf::RowSet totalsDetail(const Sources& s, const Choice& c, Kind kind, const QString& key);
dbf::RowSet slipDetail(const Sources& s, const Choice& c, Kind kind, const QString& key, bool fullIds);
dbf::RowSet itemList(const Sources& s, const Choice& c);
dbf::RowSet bankList(const Sources& s, const Choice& c);

// The transfer totals row: the number of detail rows and the sum of their amounts.
media::Totals totalsOf(const dbf::RowSet& detail);
// The totals row as the scratch table 轉存_總額 holds it; the printed lists add the profile.
struct TotalsRow {
    media::Totals totals;
    QString bankKey, bankName, code, account, memo;
    QDate date;
};
dbf::RowSet totalsTable(const TotalsRow& row, bool printed);

// The payees of a detail in its order, as the writers read them.
QList<media::Payee> payeesOf(const dbf::RowSet& detail);

// ID numbers masked on the deposit slip: the first five characters and "*****".
QString maskedId(const QString& id);

// The display period of the item build: "113 年 12 月".
QString displayPeriod(const QString& year, const QString& month);

} // namespace lorq::bank
