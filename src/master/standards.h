#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace lorq::dbf {
class RowSet;
class Table;
} // namespace lorq::dbf

namespace lorq::master {

// One row of the pay standard table a2, its keys trimmed of blanks. Amounts are whole
// dollars; an amount not set is 0.
struct StandardRow {
    QString category; // 區分
    QString grade;    // 薪額: pay point, grade or level; empty in a post-only row
    QString post;     // 職務: rank, post grade, post or level; empty in a grade-only row

    int64_t basePay = 0;                // 月支 (also the base of the pension fund contribution)
    int64_t professional = 0;           // 專業
    int64_t professionalCredit = 0;     // 專業分 (教 grade with education credits)
    int64_t supervisory = 0;            // 主管
    int64_t supervisoryTaxFree = 0;     // 主管免稅
    int64_t civilInsured = 0;           // 公保 (軍 rows: the military insured amount)
    int64_t labourInsured = 0;          // 勞保
    int64_t healthInsured = 0;          // 健保 (the column is the bracket list)
    int64_t mutualAid = 0;              // 互助
    int64_t policeMutualAid = 0;        // 警助
    int64_t technical = 0;              // 技術
    int64_t danger = 0;                 // 警勤
    int64_t prevBasePay = 0;            // 原月支
    int64_t prevProfessional = 0;       // 原專業
    int64_t prevProfessionalCredit = 0; // 原專業分
    int64_t prevSupervisory = 0;        // 原主管

    // Stored row number in the table it was read from (0 first), -1 for a row built in code.
    int record = -1;

    // The amount of an a2 field by its name ("月支", "原主管", ...); lorq::Error for a name
    // that is not an amount field of a2.
    int64_t amount(QStringView field) const;
    // Whether the row keeps its place when the pay standards screen is left: rows whose
    // 月支 + 專業 + 主管 is 0 are removed there.
    bool carriesPay() const { return basePay + professional + supervisory != 0; }
};

// Amounts of the base-pay lookup (staff keys 區月 and 月支 against 薪額).
struct BasePay {
    bool found = false;
    int64_t pay = 0;             // 月支
    int64_t previous = 0;        // 原月支
    int64_t mutualAid = 0;       // 互助
    int64_t policeMutualAid = 0; // 警助
    int64_t civilInsured = 0;    // 公保
    int64_t pensionBase() const { return pay; }
};

// A professional allowance (專業 / 原專業, or 專業分 / 原專業分 for a 教 grade with credits).
struct Allowance {
    bool found = false;
    int64_t amount = 0;
    int64_t previous = 0;
};

// The supervisory allowance of a post.
struct Supervisory {
    bool found = false;
    int64_t amount = 0;   // 主管
    int64_t previous = 0; // 原主管
    int64_t taxFree = 0;  // 主管免稅
};

// Which rows give the civil-service insured amounts offered for a code.
enum class InsuredScope {
    Civil,    // every category but 軍
    Military, // 軍 rows only
    All,      // every row
};

// The pay standards, in stored order. Every lookup of a2 by a staff key goes through here:
// a row matches a category and key when its 區分 equals the category and its key field,
// trimmed, equals the trimmed key exactly ("800" does not answer "80" or "8000"); the first
// matching row in stored order answers; an empty key matches no row; no match gives 0.
class PayStandards {
public:
    PayStandards() = default;
    explicit PayStandards(QList<StandardRow> rows);
    // Rows as loaded (missing amount fields read 0). Record numbers are the positions.
    static PayStandards fromRows(const dbf::RowSet& rows);
    // The visible rows of an open a2, with their stored record numbers.
    static PayStandards fromTable(const dbf::Table& table);
    // Opens the installation's dbf/a2 shared and reads it.
    static PayStandards load();

    const QList<StandardRow>& rows() const { return m_rows; }
    bool isEmpty() const { return m_rows.isEmpty(); }

    // The first row of the category whose 薪額 (gradeRow) or 職務 (postRow) equals the key;
    // nullptr when none.
    const StandardRow* gradeRow(QStringView category, QStringView grade) const;
    const StandardRow* postRow(QStringView category, QStringView post) const;
    // The first row of the category whose trimmed 薪額 begins with the prefix ("800").
    const StandardRow* gradeRowBeginning(QStringView category, QStringView prefix) const;

    // Base pay: category 區月, key 月支 against 薪額.
    BasePay basePay(QStringView category, QStringView grade) const;
    // Professional allowance: category 區專, key 專業; `baseGrade` is the staff record's
    // 月支, which picks the 教 row. 員 matches 薪額; 公 職 工 醫 軍 警 match 職務; 教 takes
    // the 教 row whose 薪額 is baseGrade, with 專業分 when the key begins with 有; 保 and any
    // other category give 0.
    Allowance professional(QStringView category, QStringView key, QStringView baseGrade) const;
    // Supervisory allowance: category 區主, key 主管 against 職務.
    Supervisory supervisory(QStringView category, QStringView post) const;
    // Technical and danger allowances of a 警 post, as stored.
    int64_t technical(QStringView post) const;
    int64_t danger(QStringView post) const;

    // The grade one step up: the row stored immediately before the grade row, when it
    // belongs to the same category; nullptr when the grade has no row, is the first row,
    // or the row above is of another category.
    const StandardRow* gradeAbove(QStringView category, QStringView grade) const;

    // Lists for the pickers.
    QStringList grades(QStringView category) const;            // non-empty 薪額, stored order
    QStringList posts(QStringView category) const;             // non-empty 職務, stored order
    QStringList supervisoryPosts(QStringView category) const;  // posts with 主管 > 0, without 導師
    QStringList technicalPosts() const;                        // 警 posts with 技術 > 0
    QStringList dangerPosts() const;                           // 警 posts with 警勤 > 0
    QList<int64_t> civilInsuredAmounts(InsuredScope scope) const; // distinct 公保 > 0, highest first
    QList<int64_t> healthInsuredAmounts() const;                  // distinct 健保 > 0, lowest first

    // Reverse lookup of the staff conversion import: the first row of the category whose
    // amount field (月支, 專業, 主管, ...) equals the amount; nullptr when none.
    const StandardRow* firstWithAmount(QStringView category, QStringView field, int64_t amount) const;

    // The insured-amount bracket lookup over the 健保 column in stored order: at or below
    // the least 健保 above 0 gives that; at or above the greatest gives the greatest;
    // otherwise the 健保 of the first row, in stored order, whose 健保 reaches the amount.
    // 0 when no row has a 健保.
    int64_t insuredBracket(int64_t amount) const;
    // The bracket list as the lookup sees it: the non-zero 健保 values from the first row
    // down to the first row that holds the greatest value.
    QList<int64_t> bracketList() const;

private:
    // The lookups run for every person of every month, so the rows are indexed once: the
    // first stored row of each (category, key) pair, found by a hash of the pair with no copy
    // of the key, and the greatest 健保 of the rows up to each row for the bracket search.
    struct KeyedRow {
        size_t hash;
        QString category;
        QString key;
        int row;
    };
    // An open-addressed table of the first rows, twice as many cells as keys (a power of two):
    // a lookup is one hash of the keys and nearly always one cell.
    struct KeyIndex {
        std::vector<KeyedRow> rows;
        std::vector<int> cells; // -1 empty, else a position in rows
        size_t mask = 0;
    };
    static KeyIndex firstRows(const QList<StandardRow>& rows, QString StandardRow::*key);
    const StandardRow* find(const KeyIndex& index, QStringView category, QStringView key) const;

    QList<StandardRow> m_rows;
    KeyIndex m_byGrade, m_byPost;
    std::vector<int64_t> m_healthUpTo;
    int64_t m_lowestHealth = 0;
};

// The a2 field that names a row's grade and post, and every amount field, in table order.
QStringList standardAmountFields();

} // namespace lorq::master
