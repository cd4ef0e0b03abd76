#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>

namespace lorq::dbf {
class Table;
}

// An amount written out in the financial capital numerals of a statement ("壹萬貳仟參佰肆拾伍元整").
namespace lorq::reports::numerals {

// The numeral table: the text of each number from 0 to 99 (0 "零", 10 to 19 with a leading 拾
// and no 壹, 23 "貳拾參"). A number the table lacks reads empty.
class NumeralTable {
public:
    NumeralTable(); // the built-in numerals, the same rows that the scratch table 轉換 ships with
    // The rows of 轉換: number a1, text a2 (trimmed). Rows outside 0..99 are ignored.
    static NumeralTable fromTable(const dbf::Table& table);
    // The text of n, empty when the table has none.
    QString text(int n) const;
    void set(int n, const QString& text);
    // The digit 1..9 alone (the text of n for n < 10).
    QString digit(int d) const { return text(d); }

private:
    QStringList m_texts; // 100 entries
};

// The built-in numeral of each number 0..99, as 轉換 holds them.
QString builtinText(int n);

// The amount in capital numerals, ending in "元整": 12,345 壹萬貳仟參佰肆拾伍元整; 10,500
// 壹萬零伍佰元整; 123,456 拾貳萬參仟肆佰伍拾陸元整; 0 元整. From a million on, the count of
// ten-thousands is written digit by digit with its units, a zero between two digits read
// once as 零 (1,000,000 壹佰萬元整, 1,050,000 壹佰零伍萬元整, 1,100,000 壹佰壹拾萬元整), and a
// zero run between the ten-thousands and the rest likewise (1,000,500 壹佰萬零伍佰元整).
// A count of ten-thousands of 10,000 and more (a hundred million) goes on with 億 in the
// same way. A negative amount is written with 負 in front.
QString capitalAmount(int64_t amount, const NumeralTable& table = NumeralTable());

} // namespace lorq::reports::numerals
