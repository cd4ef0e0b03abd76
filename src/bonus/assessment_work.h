#pragma once
#include "bonus/assessment.h"
#include "platform/dbf/query.h"
#include <QString>
#include <QStringList>

namespace lorq::dbf {
class Table;
}

// The year's assessment work over the ledger c6 of one payment month and the candidate
// list 考 of the assessment screen: listing the candidates with their proposed grades,
// computing, recomputing and removing their rows, the write-back of the new grades and the
// sweep when the screen is left. The screen is a thin layer over this.
namespace lorq::bonus {

enum class DisplayOption { Surname, PayClass, Unit, Title };

class AssessmentWork {
public:
    struct Tables {
        dbf::Table* a1 = nullptr;
        dbf::Table* a2 = nullptr;
        dbf::Table* a6 = nullptr;
        dbf::Table* a7 = nullptr;
        dbf::Table* a9 = nullptr;
        dbf::Table* b1 = nullptr;
        dbf::Table* b2 = nullptr;
        dbf::Table* c6 = nullptr;         // held exclusively
        dbf::Table* candidates = nullptr; // 考, held exclusively
    };
    explicit AssessmentWork(const Tables& tables);

    // The ledger c6 of the installation, held exclusively; a new installation gets it empty
    // at its present layout.
    static dbf::Table openLedger();
    // The candidate list's fields.
    static QList<dbf::FieldDef> candidateFields();

    void setMonth(const QString& monthKey) { m_month = monthKey; }
    const QString& month() const { return m_month; }
    Rounding rounding = Rounding::Round;
    bool newGrade = true; // the default grade "新額"; false for "原額"

    // ---- Ledger rows of the month -------------------------------------------------------
    int findRow(const QString& no) const; // -1 when the person has no row of the month
    bool monthHasRows() const;
    // Sets the bonus and difference switches of the unit record from the month's rows.
    void takeSwitchesFromMonth();
    // The row with no key and no staff number that the detail panel shows while no person is
    // chosen; made when missing.
    int panelRow();

    // ---- Candidate list ---------------------------------------------------------------
    void clearCandidates();
    QStringList entries(DisplayOption option) const;
    // Lists the staff with a base-pay category matching the entry, in name order, each with
    // the default proposal (or the month's row).
    void listCandidates(DisplayOption option, const QString& entry);
    // Lists the month's rows with their staff records.
    void listMonth();
    void markAll(bool marked);
    void toggleMark(int candidate);

    // ---- Operations -------------------------------------------------------------------
    // Every listed person: the row of the month made afresh (a typed advance 借 and deduction
    // 扣 are kept) for a multiple or months above 0, removed otherwise.
    void computeListed();
    // The person's row of the month, made (not computed) from the list when there is none.
    int choose(int candidate);
    // Computes a row with the grades, multiple, months and tax-free share it holds.
    void computeRow(int row);
    // Totals a row with the amounts it holds (after a panel edit or a rounding change) and
    // copies 倍, 月 and 獎金 into the person's list row.
    void retotal(int row);
    // The grid's actions on a listed person, each followed by its recompute.
    void keepGrade(int candidate);
    void climbGrade(int candidate);
    void setMultiple(int candidate, const Decimal& multiple);
    void setMonths(int candidate, const Decimal& months);
    // Brings a listed person's row up to date after a list edit.
    void recomputeListed(int candidate);
    // Removes the chosen person's row; the list row keeps no multiple, months or bonus.
    void removeChosen(const QString& no);
    void clearListed();
    void clearMonth();
    // Writes every row's grade after into its staff record; returns the rows written.
    int writeBack();
    // When the screen is left: rows without a staff number and rows of any month with
    // nothing payable go, and the ledger is compacted.
    void sweep();

    // The person's staff record, loaded afresh.
    StaffRef staffOf(const QString& no);

private:
    void applyDefault(int candidate);
    void copyToList(int row);
    int appendRow(int candidate);
    void removeRows(const QList<int>& rows);
    int candidateOf(const QString& no) const;

    Tables t;
    QString m_month;
    dbf::RowSet m_staff; // the last staff records loaded
};

} // namespace lorq::bonus
