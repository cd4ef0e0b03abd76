/*
 * Describes the columns of a DBF table and converts a cell's value between its possible kinds. A
 * FieldDef gives a column's name, type and size, while a Value carries the content of one cell.
 * asText and asNumber accept a Value of whichever kind and fall back to empty text or zero, so a
 * caller needs no test of the kind first.
 */
#pragma once
#include "platform/core/decimal.h"
#include <QDate>
#include <QDateTime>
#include <QString>
#include <variant>

namespace lorq::dbf {

// The values are the type letters that DBF field descriptors use, so a cast turns one into the
// other.
enum class FieldType : char {
    Character = 'C',
    Numeric = 'N',
    Float = 'F',
    Date = 'D',
    Logical = 'L',
    Memo = 'M',
    Integer = 'I',
    Currency = 'Y',
    DateTime = 'T',
    Double = 'B',
};

struct FieldDef {
    QString name;
    FieldType type = FieldType::Character;
    int width = 10;
    int decimals = 0;

    static FieldDef text(const QString& name, int width) { return {name, FieldType::Character, width, 0}; }
    static FieldDef number(const QString& name, int width, int decimals = 0) { return {name, FieldType::Numeric, width, decimals}; }
    // A number of the store's default width (10, no decimals).
    static FieldDef number(const QString& name) { return {name, FieldType::Numeric, 10, 0}; }
    static FieldDef date(const QString& name) { return {name, FieldType::Date, 8, 0}; }
    static FieldDef logical(const QString& name) { return {name, FieldType::Logical, 1, 0}; }
    // The width covers only the 4-byte reference kept in the record; the text itself lies in the
    // memo file.
    static FieldDef memo(const QString& name) { return {name, FieldType::Memo, 4, 0}; }

    bool isText() const { return type == FieldType::Character || type == FieldType::Memo; }
    bool isNumber() const {
        return type == FieldType::Numeric || type == FieldType::Float || type == FieldType::Integer ||
               type == FieldType::Currency || type == FieldType::Double;
    }
    // The name is compared too, with letter case: "QTY" and "qty" make unequal definitions.
    bool operator==(const FieldDef&) const = default;
};

// One field's value as the rules see it. Text and memo fields hold QString (not trimmed),
// number fields a Decimal, D a QDate (null when blank), L a bool, T a QDateTime.
using Value = std::variant<std::monostate, QString, Decimal, QDate, bool, QDateTime>;

// A date becomes eight digits, 5 March 2024 giving "20240305", and a null date gives empty text.
inline QString asText(const Value& v) {
    if (auto s = std::get_if<QString>(&v)) return *s;
    if (auto d = std::get_if<Decimal>(&v)) return d->toString();
    if (auto d = std::get_if<QDate>(&v)) return d->isValid() ? d->toString(QStringLiteral("yyyyMMdd")) : QString();
    if (auto b = std::get_if<bool>(&v)) return *b ? QStringLiteral("T") : QStringLiteral("F");
    return QString();
}
// Text that does not parse counts as 0, so the result cannot tell a blank from a real zero.
inline Decimal asNumber(const Value& v) {
    if (auto d = std::get_if<Decimal>(&v)) return *d;
    if (auto s = std::get_if<QString>(&v)) return Decimal::parse(*s).value_or(Decimal());
    if (auto b = std::get_if<bool>(&v)) return *b ? 1 : 0;
    return Decimal();
}

} // namespace lorq::dbf
