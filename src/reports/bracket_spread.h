#pragma once
#include "platform/dbf/query.h"
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

// The bracket spread: persons and their contributions counted over up to fifty brackets of an
// insured amount or a contribution base, with the totals in column 51. Its two scratch tables
// under `sql` are 退_1 (one row: each bracket's heading and the standard amounts of one person
// in it) and 退_2 (one row per group of persons: counts and sums per bracket).
namespace lorq::reports::spread {

inline constexpr int kBrackets = 50;
inline constexpr int kTotal = 51; // the column of the totals

// The standard amounts of one person in a bracket: the whole contribution and its employee
// and employer shares.
struct Standard {
    int64_t heading = 0; // the insured amount or contribution base
    int64_t whole = 0;
    int64_t employee = 0;
    int64_t employer = 0;
};

// One person to be counted: the amount matched against the bracket list and the person's
// contributions.
struct Person {
    int64_t amount = 0;
    int64_t whole = 0;
    int64_t employee = 0;
    int64_t employer = 0;
};

// The counts and sums of one group; index 1..50 are the brackets, 51 the totals (0 unused).
struct Counts {
    QString label; // the group's pay-standard category, blank without groups
    std::array<int64_t, kTotal + 1> persons{};
    std::array<int64_t, kTotal + 1> whole{};
    std::array<int64_t, kTotal + 1> employee{};
    std::array<int64_t, kTotal + 1> employer{};

    bool anyCounted() const { return persons[kTotal] > 0; }
};

// The bracket of an amount: the first entry of the list equal to it (1-based), or nothing
// when no entry is equal or the first equal one lies beyond the fiftieth.
std::optional<int> bracketOf(const QList<int64_t>& brackets, int64_t amount);

// Counts the persons, in order, into the brackets: a person whose amount has no bracket is
// not counted at all, totals included.
void count(Counts& counts, const QList<int64_t>& brackets, const Person& person);
Counts spread(const QList<int64_t>& brackets, const QList<Person>& persons, const QString& label = QString());

// What a group's row of 退_2 carries besides the counts: the total of the group's change
// records and the amount to pay in capital numerals (the pension-fund statement and the
// back-pay statement fill them; other writers leave them empty).
struct Statement {
    int64_t changes = 0;
    QString amountText;
};

// The field lists the tables are made with when the scratch folder has none that fits.
QList<dbf::FieldDef> standardFields(); // 退_1: a1..a50, b1..b50, c1..c50, d1..d50
QList<dbf::FieldDef> countFields();    // 退_2: a (label), a1..a51, b1..b51, c1..c51, d1..d51, 異動額, 大寫
inline const QString kChangesField = QStringLiteral("異動額");
inline const QString kAmountTextField = QStringLiteral("大寫");

// Empties 退_1 and writes its one row: the standards of the first fifty entries (further
// entries are not written). `path` is the table (default: 退_1 in the scratch folder).
void writeStandards(const QList<Standard>& standards, const QString& path = QString());
// Empties 退_2 and writes one row per group, in order. With `statement`, each row's change
// total and amount text go beside its counts (one Statement per group).
void writeCounts(const QList<Counts>& groups, const QList<Statement>& statements = {}, const QString& path = QString());

// The rows as the layouts read them (one row; the counts of a group as in 退_2).
dbf::RowSet standardRow(const QList<Standard>& standards);
dbf::RowSet countRows(const QList<Counts>& groups, const QList<Statement>& statements = {});

QString standardsPath(); // sql/退_1
QString countsPath();    // sql/退_2

} // namespace lorq::reports::spread
