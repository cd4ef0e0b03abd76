#pragma once
// Shared inputs of the fixed-pay computation tests.
//
// Rates and amounts that the shared statutory data gives are taken from it: the 114 pay
// points of civil servants (the 113 amounts as the previous standard), the 114 health
// insured-amount brackets, the labour and health insurance rates and shares, the minimum
// wage, the pension fund rate and shares, the civil-service insurance rates, and the income
// tax values. The others (regional allowance levels, dues, police and other categories'
// amounts, the employer share of the health premium for civil codes) are test inputs chosen
// to exercise the rules; they are not standards.
#include "master/standards.h"
#include "payroll/fixed_pay.h"
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace lorq::payroll::test {

inline Decimal dec(const char* text) { return Decimal::fromString(QString::fromUtf8(text)); }

// The unit record of the tests.
inline UnitRates unitRates() {
    UnitRates u;
    u.校名 = QStringLiteral("測試單位");
    u.上 = 0;
    u.警 = 1;
    u.警_比 = 1;
    u.助 = 1;
    u.助_比 = 1;
    u.地 = 3000; // test input
    u.地上 = dec("0.2");
    u.地2 = 4000; // test input
    u.地上2 = dec("0.3");
    u.地3 = 5000; // test input
    u.地上3 = dec("0.4");
    u.撫 = 1;
    u.撫_倍 = 2;
    u.撫_比 = dec("0.15");
    u.撫_自 = dec("0.35");
    u.勞退 = dec("0.06");
    u.勞退舊 = dec("0.08");
    u.離儲 = dec("0.07");
    u.公_比 = dec("0.0722");
    u.公年_比 = dec("0.0889");
    u.公年_比A = dec("0.1564");
    u.公年_比F = dec("0.1633");
    u.公年_比L = dec("0.1032");
    u.公_自 = dec("0.35");
    u.公_單 = dec("0.65");
    u.再自 = dec("0.675");
    u.再補 = dec("0.325");
    u.勞_比 = dec("0.115");
    u.勞_就 = dec("0.01");
    u.勞_自 = dec("0.2");
    u.勞_單 = dec("0.7");
    u.職_比 = dec("0.0021");
    u.保下 = 28590;
    u.健_比率 = 1;
    u.健_比 = dec("0.0517");
    u.公_健自 = dec("0.3");
    u.公_健單 = dec("0.7"); // test input
    u.勞_健單 = dec("0.6");
    u.健_口 = dec("0.56");
    u.健_上 = 4;
    u.補保_比 = dec("0.0211");
    u.稅 = 1;
    u.主稅 = 1;
    u.地稅 = 1;
    u.技稅 = 1;
    u.警稅 = 1;
    u.稅_免額 = 97000;
    u.稅_標準 = 262000;
    u.稅_特別 = 218000;
    u.稅_b1 = 590000;
    u.稅_a2 = 590001;
    u.稅_b2 = 1330000;
    u.稅_a3 = 1330001;
    u.稅_b3 = 2660000;
    u.稅_a4 = 2660001;
    u.稅_b4 = 4980000;
    u.稅_a5 = 4980001;
    u.稅_c1 = dec("0.05");
    u.稅_c2 = dec("0.12");
    u.稅_c3 = dec("0.20");
    u.稅_c4 = dec("0.30");
    u.稅_c5 = dec("0.40");
    u.稅_d1 = 0;
    u.稅_d2 = 41300;
    u.稅_d3 = 147700;
    u.稅_d4 = 413700;
    u.稅_d5 = 911700;
    u.稅_比 = dec("0.05");
    return u;
}

// The 114 health insured-amount brackets, lowest first.
inline const std::vector<int64_t>& healthBrackets() {
    static const std::vector<int64_t> b = {
        28590,  28800,  30300,  31800,  33300,  34800,  36300,  38200,  40100,  42000,  43900,  45800,
        48200,  50600,  53000,  55400,  57800,  60800,  63800,  66800,  69800,  72800,  76500,  80200,
        83900,  87600,  92100,  96600,  101100, 105600, 110100, 115500, 120900, 126300, 131700, 137100,
        142500, 147900, 150000, 156400, 162800, 169200, 175600, 182000, 189500, 197000, 204500, 212000,
        219500, 228200, 236900, 245600, 254300, 263000, 273000, 283000, 293000, 303000, 313000};
    return b;
}

inline master::StandardRow gradeRow(const char* category, const char* grade, int64_t pay, int64_t previous) {
    master::StandardRow r;
    r.category = QString::fromUtf8(category);
    r.grade = QString::fromUtf8(grade);
    r.basePay = pay;
    r.prevBasePay = previous;
    return r;
}

inline master::StandardRow postRow(const char* category, const char* post) {
    master::StandardRow r;
    r.category = QString::fromUtf8(category);
    r.post = QString::fromUtf8(post);
    return r;
}

// The pay standards of the tests. The 健保 column of the rows, in stored order, is the
// bracket list.
inline master::PayStandards standards() {
    QList<master::StandardRow> rows;
    // Civil servants: pay points with the 114 and 113 amounts; the insured amount is the
    // base pay.
    for (auto [point, pay, previous] : std::initializer_list<std::tuple<const char*, int64_t, int64_t>>{
             {"800", 63570, 61660}, {"590", 44970, 43620}, {"505", 38460, 37310}, {"190", 15000, 14560}}) {
        auto r = gradeRow("公", point, pay, previous);
        r.civilInsured = pay;
        r.mutualAid = 500; // test input
        rows << r;
    }
    {
        auto r = postRow("公", "委5"); // 114 and 113 professional allowance; 113 supervisory
        r.professional = 22730;
        r.prevProfessional = 22060;
        r.supervisory = 4190;
        rows << r;
        r = postRow("公", "簡13"); // 113 professional; 114 and 113 supervisory
        r.professional = 43350;
        r.supervisory = 33730;
        r.prevSupervisory = 32740;
        rows << r;
    }
    // Teachers: a 114 point; the research allowance without credits is the 114 amount.
    {
        auto r = gradeRow("教", "550", 49560, 48080);
        r.professional = 35780;
        r.prevProfessional = 34740;   // test input
        r.professionalCredit = 36780; // test input
        r.prevProfessionalCredit = 35740; // test input
        rows << r;
        r = postRow("教", "主任"); // test input
        r.supervisory = 4190;
        rows << r;
    }
    // Police: a grade with police mutual aid, and a post with its technical and danger
    // allowances (test inputs).
    {
        auto r = gradeRow("警", "505", 38460, 37310);
        r.civilInsured = 38460;
        r.mutualAid = 500;
        r.policeMutualAid = 300;
        rows << r;
        r = postRow("警", "警正四");
        r.professional = 22730;
        r.technical = 4190;
        r.danger = 7520;
        rows << r;
    }
    // Military, employees, workers, medical staff, posts, preschool staff (test inputs
    // borrowed from the civil-service amounts).
    {
        auto r = gradeRow("軍", "少校一", 38460, 37310);
        r.civilInsured = 38460;
        rows << r;
        r = gradeRow("員", "280", 21220, 20590);
        r.professional = 20870;
        rows << r;
        r = gradeRow("工", "190", 15000, 14560);
        r.post = QStringLiteral("技工");
        r.professional = 4190;
        rows << r;
        r = postRow("醫", "師一");
        r.professional = 43350;
        rows << r;
        r = gradeRow("職", "專員", 36160, 35080);
        r.post = QStringLiteral("專員");
        r.professional = 22730;
        r.civilInsured = 36160;
        rows << r;
        r = gradeRow("保", "1", 29270, 28390);
        rows << r;
    }
    // The bracket list: the 健保 column from the first row down.
    const auto& b = healthBrackets();
    for (size_t i = 0; i < b.size(); ++i) {
        if (int(i) >= rows.size()) rows << master::StandardRow{};
        rows[int(i)].healthInsured = b[i];
    }
    return master::PayStandards(rows);
}

// A staff record paid in full: every multiplier 1, one health head, level 1, table method.
inline StaffRecord staffRecord() {
    StaffRecord s;
    s.no = QStringLiteral("00001");
    s.姓名 = QStringLiteral("測試");
    s.支薪 = QStringLiteral("1");
    s.月支比 = 1;
    s.專業比 = 1;
    s.主管比 = 1;
    s.保比 = 1;
    s.健保口 = 1;
    s.地加級別 = 1;
    s.地 = 1; // no regional allowance unless a case asks for it
    s.扣方 = 1;
    return s;
}

// One case of a table: how it differs from the shared inputs, and the amounts it must give
// (fields not named are not checked).
struct Scenario {
    UnitRates unit = unitRates();
    StaffRecord staff = staffRecord();
    std::optional<InsuredOverride> override;
    PayMonth month{114, 3};
};

struct Case {
    const char* why;
    std::function<void(Scenario&)> arrange;
    std::vector<std::pair<const char*, int64_t>> expect;
};

inline PersonInputs inputsOf(const Scenario& s, const master::PayStandards& a2) {
    return {s.unit, a2, s.staff, s.override ? &*s.override : nullptr};
}

inline void expectAmounts(const FixedPayRow& row, const Case& c) {
    for (const auto& [field, value] : c.expect)
        EXPECT_EQ(row.amount(QString::fromUtf8(field)), value) << c.why << ": " << field;
}

} // namespace lorq::payroll::test
