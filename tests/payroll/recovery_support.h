/*
 * Seeds one payroll month for three people and gives tests a RecoveryWork built over the open
 * tables. SetUp opens the existing a1, creates b1, b4 and b5, then writes a b1 record and a b4 row
 * for each entry of recoveryStaff(), leaving b5 without rows. A test drives the work object and
 * reads rows back through fixedRow(), so both sides share the same table members.
 */
#pragma once
// An installation with a few staff records, their fixed-pay rows of one month and an empty
// recovery table. The amounts are test inputs, chosen so that every reclaimed field can be
// told apart from the others.
#include "data/schema.h"
#include "payroll/fixed_pay_row.h"
#include "payroll/fixed_pay_table.h"
#include "payroll/recovery.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "support/fixture.h"
#include <memory>

namespace lorq::payroll::test {

inline constexpr const char* kRecoveryMonth = "11404"; // April: 30 days

struct RecoveryStaff {
    const char* no;
    const char* name;
    const char* payClass;
    const char* title;
};

inline const QList<RecoveryStaff>& recoveryStaff() {
    static const QList<RecoveryStaff> staff = {
        {"00001", "王大明", "1", "科員"},
        {"00002", "李小華", "2", "技士"},
        {"00003", "陳美玲", "1", "組長"},
    };
    return staff;
}

// The fixed-pay row of a staff number; each person's amounts differ by a step of `n`.
inline FixedPayRow recoveryFixedRow(const QString& no, int n) {
    FixedPayRow r;
    r.年月 = QString::fromUtf8(kRecoveryMonth);
    r.no = no;
    r.月支薪額 = 30000 + n;
    r.專業加給 = 20000 + n;
    r.主管加給 = 4000 + n;
    r.地域加給 = 1500 + n;
    r.技術 = 1200 + n;
    r.警勤 = 900 + n;
    r.所得 = 52000 + n;
    r.稅 = 700 + n;
    r.公自 = 1300 + n;
    r.勞自 = 600 + n;
    r.健自 = 800 + n;
    r.退自 = 2100 + n;
    r.自提勞退 = 500 + n;
    r.自提儲金 = 450 + n;
    r.補助公保 = 1900 + n;
    r.補助勞保 = 2300 + n;
    r.補助健保 = 2500 + n;
    r.補助退撫 = 4200 + n;
    r.公提勞退 = 1800 + n;
    r.公提儲金 = 950 + n;
    // From here on the amounts do not depend on n and are equal for all three people.
    r.保額 = 40000;
    r.健額 = 40100;
    r.補充保費 = 77;
    r.福利互助 = 120;
    return r;
}

class RecoveryFixture : public lorq::test::RootFixture {
protected:
    void SetUp() override {
        RootFixture::SetUp();
        a1 = dbf::Table::open(root::table(QStringLiteral("dbf/a1")), dbf::OpenMode::Exclusive);
        setEmployerShown(true);
        b1 = dbf::Table::create(root::table(QStringLiteral("dbf/b1")), data::schema(u"b1").fields);
        b4 = dbf::Table::create(root::table(QStringLiteral("dbf/b4")), data::schema(u"b4").fields);
        b5 = dbf::Table::create(root::table(QStringLiteral("dbf/b5")), data::schema(u"b5").fields);
        // Grows by one per person, so 月支薪額 is 30000 for 00001, 30001 for 00002 and 30002 for
        // 00003, and a row written to the wrong person shows up.
        int n = 0;
        for (const RecoveryStaff& s : recoveryStaff()) {
            b1.append({{QStringLiteral("no"), QString::fromUtf8(s.no)},
                       {QStringLiteral("姓名"), QString::fromUtf8(s.name)},
                       {QStringLiteral("支薪"), QString::fromUtf8(s.payClass)},
                       {QStringLiteral("職稱"), QString::fromUtf8(s.title)}});
            FixedPayTable(b4).append(recoveryFixedRow(QString::fromUtf8(s.no), n++));
        }
        work = std::make_unique<RecoveryWork>(a1, b1, b4, b5);
    }
    void TearDown() override {
        // The work object goes first because it was built over the tables closed on the next line.
        work.reset();
        for (dbf::Table* t : {&a1, &b1, &b4, &b5}) t->close();
        RootFixture::TearDown();
    }

    // Needs a1 open with at least one visible row, so SetUp calls it right after opening the
    // table.
    void setEmployerShown(bool on) { a1.setNumber(a1.visibleRows().first(), u"政", Decimal(on ? 1 : 0)); }
    FixedPayRow fixedRow(const QString& no) {
        return FixedPayTable(b4).read(FixedPayTable(b4).find(QString::fromUtf8(kRecoveryMonth), no));
    }
    QString month() const { return QString::fromUtf8(kRecoveryMonth); }

    dbf::Table a1, b1, b4, b5;
    // Declared after the tables, so it is also destroyed before them.
    std::unique_ptr<RecoveryWork> work;
};

} // namespace lorq::payroll::test
