#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace lorq::dbf {
class Table;
} // namespace lorq::dbf

namespace lorq::master::standards_edit {

// Which standard the pay standards screen edits: the current amounts or the previous
// standard's (the a2 fields prefixed 原).
enum class Year { Current, Previous };

// One choice of the category list, in the order the screen offers them.
struct Category {
    QString caption;          // as shown: "警消"
    QString code;             // a2.區分: "警"
    QStringList viewCaptions; // the two views' captions; empty for a category of one view
};
const QList<Category>& categories();
const Category* findCategory(QStringView code);

// One column of a view: an a2 field under its header caption.
struct Column {
    QString field;
    QString caption;
};

// One view of the pay standards: the rows of a category it lists, its key column and its
// amount columns.
struct View {
    QString category;         // a2.區分
    int number = 0;           // 1 or 2; 0 for a category of one view
    Year year = Year::Current;
    Column key;               // 薪額 or 職務
    QList<Column> amounts;
    bool allRows = true;      // every row of the category, or only those whose key is not blank
    bool addsRows = false;    // the clerk types new keys in a blank row after the last one
    QStringList amountFields() const;
};

// The view of a category and year; nullopt when the category has no view of that number
// (number 0 for the categories of one view).
std::optional<View> view(QStringView category, int number, Year year);

// The a2 rows a view lists, in stored order.
QList<int> listedRows(const dbf::Table& a2, const View& v);

// Writes the scratch table at `path` (replacing it): the key column and the view's amount
// columns, with the fields' a2 shapes, one row per listed row. Returns the a2 row behind
// each scratch row.
QList<int> fillScratch(const dbf::Table& a2, const View& v, const QString& path);

// The a2 row a grid row writes into: the row it was listed from while its key is still that
// row's key; otherwise the first row of the category, in stored order, whose trimmed key
// equals the trimmed key. A blank key that is not the key of the row it was listed from
// finds no row. -1 when none.
int targetRow(const dbf::Table& a2, const View& v, const QString& key, int listedFrom);

// Whether a key typed in the key column of an adding view already belongs to a row of the
// category other than the one the grid row was listed from. Such a key is refused: the grid
// row would otherwise write its amounts (0 for a row just typed) over that row's.
bool keyTaken(const dbf::Table& a2, const View& v, const QString& key, int listedFrom);

// Whether a new key can become a row of the view: always for the views that append, and
// for 工 posts while some 工 row has no post.
bool canAddRow(const dbf::Table& a2, const View& v);

struct WriteResult {
    enum class Outcome {
        Written,         // the amounts went into an existing row
        NoRow,           // no row has the key: nothing written
        Added,           // a new key became a row (appended, or a 工 row without a post)
        NoFreeWorkerRow, // a new 工 post, but every 工 row already holds a post: nothing stored
    };
    Outcome outcome = Outcome::NoRow;
    int row = -1; // the a2 row written
};

// Writes one row of the scratch table back into a2: every amount column of the view goes
// into the a2 field of the same name, and a 職 row of the current standard then carries its
// post as its grade key while its 月支 is not 0. When no row has the key and the clerk left
// the key cell of a view that adds rows, the key becomes a row first: a new 職 post, 教 post
// or 保 grade is appended at the end of the table, a new 工 post goes into the first 工 row
// without a post. `listedFrom` is the a2 row the scratch row was listed from, -1 for a row
// the clerk typed. Throws lorq::Error when a2 refuses a value (nothing of the row written).
WriteResult writeBack(dbf::Table& a2, const View& v, const dbf::Table& scratch, int scratchRow, int listedFrom,
                      bool keyLeft);

// Removes every a2 row whose 月支 + 專業 + 主管 is 0 and packs the table (which must be
// held exclusively). Returns the number of rows removed.
int removeRowsWithoutPay(dbf::Table& a2);

} // namespace lorq::master::standards_edit
