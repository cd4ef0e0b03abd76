#pragma once
#include <QList>
#include <QString>
#include <optional>

namespace lorq::report {

// The small expression language of the layouts (see layout.h).
struct Expr {
    enum class Kind {
        Literal,     // text: the literal
        Field,       // name: a field of the current row
        RecordField, // record.name: a field of a named record (a1.校名)
        RunValue,    // name: a value the screen sets ($印)
        Sum,         // name: sum of a field
        Count,
        Page,
        Copy,
        Join,        // parts joined with '+'
    };
    Kind kind = Kind::Literal;
    QString text;   // literal text, or the field / value name
    QString record; // RecordField: the record's name
    QList<Expr> parts;
};

// Parses an expression; on failure returns nothing and sets `error` to the reason.
std::optional<Expr> parseExpression(QStringView source, QString* error);

} // namespace lorq::report
