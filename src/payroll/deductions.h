#pragma once
#include "payroll/amount_import.h"
#include "platform/dbf/query.h"
#include "platform/core/big5.h"
#include "platform/dbf/table.h"
#include <QList>
#include <QString>
#include <QStringList>

// The non-fixed deductions: rows of item class 2 in `b3`, one per working key, item and
// person, holding only the deducted amount. The deduction mode `a1.非扣` decides the
// working key: in standing mode it is empty (a standing deduction that every month takes),
// in per-month mode it is the month key of the chosen month.
namespace lorq::payroll::deductions {

enum class Mode { Standing, PerMonth };
// The mode set in the unit record: 1 per month, anything else standing.
Mode modeOf(const dbf::Table& a1);

// The working key: the year text followed by the month text, each trimmed.
QString workingKey(const QString& year, const QString& month);

// ---- Rows of one item under one working key -------------------------------------------------

// A person's amount, as a person table and the grids carry it.
struct Person {
    QString no;
    QString name;
    qint64 amount = 0;
};

class Ledger {
public:
    // `item` is trimmed; the key is used as given (already trimmed).
    Ledger(dbf::Table& b3, QString key, const QString& item);

    const QString& key() const { return m_key; }
    const QString& item() const { return m_item; }

    // The person's row under the working key, or -1.
    int find(const QString& no) const;
    // The person's row, appended (key, item, class, staff number) when missing.
    int rowOf(const QString& no);
    // Stores the amount in the person's row (found or appended); returns it as stored.
    qint64 setAmount(const QString& no, qint64 amount);
    // The amounts of the item's rows under the working key for the persons given (0 for a
    // person without a row): the loading of a person list.
    void loadAmounts(QList<Person>& persons) const;
    // The same amount for every person ("讀入預設").
    void setAll(const QList<Person>& persons, qint64 amount);
    // Deletes the item's rows under the working key of the persons given, then packs.
    void removeRows(const QList<Person>& persons);
    // Every person with a non-zero row of the item under the working key, joined to the
    // staff record (rows without one are left out), in name order ("核對已有").
    QList<Person> existing(const dbf::Table& b1) const;
    // Replaces the item's rows under `targetKey` by one row per person with the person's
    // amount (zero amounts too), then packs.
    void copyTo(const QString& targetKey, const QList<Person>& persons);

private:
    dbf::Table& m_b3;
    QString m_key;
    QString m_item;
};

// The screen's work on one item under the working key: the person list in name order with
// its amounts, its pages, its total, the grid edits and the operations on the list. Choosing
// another item keeps the list (the default load and the deletion then act on it under the
// new item) but leaves nothing to copy until the list's amounts are read for the new item:
// the listed amounts belong to the previous item.
class Work {
public:
    // Persons per page: after a list is loaded the pages end at 27, 54 and 84 persons, after
    // the check of the stored rows at 28, 56 and 84; the fourth page takes the rest.
    static constexpr int kLoadPages[3] = {27, 54, 84};
    static constexpr int kCheckPages[3] = {28, 56, 84};
    static constexpr int kPages = 4;

    Work(dbf::Table& b3, const dbf::Table& b1);

    void setKey(const QString& key) { m_key = text::trim(key); }
    const QString& key() const { return m_key; }
    void chooseItem(const QString& item);
    void clearItem();
    const QString& item() const { return m_item; }
    bool hasItem() const { return !m_item.isEmpty(); }
    Ledger ledger() const { return Ledger(m_b3, m_key, m_item); }

    // A new list of staff (number and name; the amounts are read): in name order, with the
    // item's amounts under the working key, paged as loaded.
    void listPersons(QList<Person> staff);
    // The amounts read again for the persons listed, paged as loaded.
    void reload();
    // The persons with a non-zero row of the item under the working key, paged as checked.
    void checkExisting();
    const QList<Person>& persons() const { return m_persons; }
    qint64 total() const;

    // The pages: empty ones until a list is loaded or checked.
    void emptyPages() { m_pageStart.clear(); }
    bool paged() const { return !m_pageStart.isEmpty(); }
    QList<Person> page(int page) const;
    // The person shown on a row of a page, -1 when none.
    int personOf(int page, int row) const;

    // The grid: the amount typed (0 included), or a click on the name: an amount above 0
    // becomes 0, otherwise the row takes the default amount when that is above 0. The row
    // is found or appended; the amount as stored is returned.
    qint64 typeAmount(int person, qint64 amount);
    qint64 clickName(int person, qint64 defaultAmount);

    // "讀入預設": every listed person gets the amount, 0 included, then the amounts are read.
    void loadDefault(qint64 amount);
    // "刪除所列": the listed persons' rows go, then the amounts are read.
    void deleteListed();
    // Whether the listed amounts are the chosen item's, so that they may be copied.
    bool canCopy() const { return hasItem() && m_listItem == m_item; }
    // Replaces the item's rows under the target key by the listed amounts; false and
    // nothing written when the list may not be copied.
    bool copyTo(const QString& targetKey);

private:
    void pageAt(const int (&bounds)[3]);

    dbf::Table& m_b3;
    const dbf::Table& m_b1;
    QString m_key;
    QString m_item;
    QString m_listItem; // the item whose amounts the list shows
    QList<Person> m_persons;
    QList<int> m_pageStart; // the first person of each page
};

// Deletes every row of `b3` whose amount is 0, of any class and key, and packs: what the
// screen does when the clerk leaves it.
void sweep(dbf::Table& b3);

// ---- CSV import ---------------------------------------------------------------------------

// Reads the item's amounts from a chosen file, matched by name or by national ID: replaces
// the item's rows (per-month mode those under the working key, standing mode those under
// every key), adds up the lines of one person into one row under the working key, reports
// the counts and the unread lines as the shared import does.
AmountImportResult importFile(const QString& path, bool matchById, dbf::Table& b3, const dbf::Table& b1, Mode mode,
                              const QString& key, const QString& item);

// ---- Outputs: the four shapes of the scratch table `非固` ------------------------------------

struct Sources {
    const dbf::Table& b3;
    const dbf::Table& b1;
    const dbf::Table& a6;
    const dbf::Table& a7;
};

// The record register: the item's non-zero rows under the working key, with unit and title
// joined, in unit order, title order and name.
dbf::RowSet registerRows(const Sources& s, const QString& key, const QString& item);
// The deduction certificate: one row per person over the item's non-zero rows under every
// key, amounts summed, IDs masked; unit joined; in unit order and name.
dbf::RowSet certificateRows(const Sources& s, const QString& item);
// The export under the fixed file name: the register's rows with the unit's name and
// business number of the unit record.
dbf::RowSet fixedExportRows(const Sources& s, const dbf::Table& a1, const QString& key, const QString& item);
// The export to a chosen file: per-month mode the item's rows under the working key,
// standing mode the rows under every key; unit joined; in unit order and name.
dbf::RowSet chosenExportRows(const Sources& s, Mode mode, const QString& key, const QString& item);

// The certificate's national ID: characters 1 to 3, "****", characters 8 to 10; an empty
// ID stays empty.
QString maskedId(const QString& id);

} // namespace lorq::payroll::deductions
