#pragma once
#include "bonus/yearend.h"
#include <QStringList>

namespace lorq::dbf {
class Table;
}

// The year-end bonus work over the ledger c4 of one income year: computing every staff
// member, the displayed persons or one person, the detail edits, clearing the year and the
// clean-up when the screen is left. Messages and questions are the screen's.
namespace lorq::bonus {

class YearEndWork {
public:
    struct Tables {
        dbf::Table* a1 = nullptr;
        dbf::Table* a2 = nullptr;
        dbf::Table* b1 = nullptr;
        dbf::Table* b4 = nullptr;
        dbf::Table* c4 = nullptr; // held exclusively
    };
    explicit YearEndWork(const Tables& tables);

    // The ledger of the installation, held exclusively; made at its present layout when missing.
    static dbf::Table openLedger();

    // Picks the income year and payment month and builds the insured-here list.
    void setPeriod(const QString& year, const QString& month);
    const QString& year() const { return m_year; }
    const QString& month() const { return m_month; }
    const InsuredHere& insured() const { return m_insured; }

    int findRow(const QString& no) const; // the person's row of the income year, or -1
    bool yearHasRows() const;
    // The payment month of the year's first row, empty without rows.
    QString storedMonth() const;

    // Every staff member with a name, a grade and a monthly pay class, afresh.
    void computeAll();
    void clearYear();
    // The displayed persons, each with the unit's multiple, keeping their months.
    void computeDisplayed(const QStringList& staffNumbers);
    // One person with twelve months of each and the unit's multiple.
    void computePerson(const QString& no);
    // The detail boxes typed: the parts, multiple, months and deduction as typed, totalled again.
    struct Typed {
        Decimal base, professional, supervisory, multiple, months, supervisoryMonths, deduction;
    };
    void editPerson(const QString& no, const Typed& typed);
    // 稅, 扣 or 補保 typed alone into an existing row; false without a row.
    bool storeOnly(const QString& no, const QString& field, const Decimal& value);
    // Rows whose 金額 + 應稅 is 0 go (every year), rows without a payment month get "01".
    void sweep();

private:
    StaffRef staffOf(const QString& no);
    int addRow(const QString& no, bool withMonths, bool supervisoryTwelve, bool withPaymentMonth = true);

    Tables t;
    QString m_year, m_month;
    InsuredHere m_insured;
    dbf::RowSet m_staff;
};

} // namespace lorq::bonus
