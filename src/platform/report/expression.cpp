/*
 * Turns expression text into an Expr tree in one pass from left to right, without backtracking.
 * parse() alternates between a term from parseTerm() and a '+', while m_i stands just past what
 * has been consumed. When a term is wrong, fail() keeps the reason in m_error and parse() hands it
 * to the caller. Names are taken as written; whether the data has them is settled later, when the
 * report is built.
 */
#include "platform/report/expression.h"

namespace lorq::report {

namespace {

// The excluded characters are the syntax. Anything else, digits and '-' included, belongs to a
// name, so a-b is one name and not a subtraction.
bool isNameChar(QChar c) {
    if (c.isSpace()) return false;
    switch (c.unicode()) {
    case '+': case '(': case ')': case '"': case '$': case ',': case '|': case '.':
        return false;
    default:
        return true;
    }
}

class Parser {
public:
    explicit Parser(QStringView s) : m_s(s) {}

    std::optional<Expr> parse(QString* error) {
        QList<Expr> parts;
        for (;;) {
            skip();
            // A term is required at the start and after each '+', so an empty source and "a +"
            // both fail here.
            auto term = parseTerm();
            if (!term) {
                *error = m_error;
                return std::nullopt;
            }
            parts.append(std::move(*term));
            skip();
            if (m_i >= m_s.size()) break;
            if (m_s[m_i] != u'+') {
                *error = QStringLiteral("「%1」之後應為 + 或結束").arg(m_s.left(m_i).toString());
                return std::nullopt;
            }
            ++m_i;
        }
        // A lone term is returned bare, so a Join holds at least two parts and its reader may take
        // the first without a test.
        if (parts.size() == 1) return parts.first();
        Expr e;
        e.kind = Expr::Kind::Join;
        e.parts = std::move(parts);
        return e;
    }

private:
    void skip() {
        while (m_i < m_s.size() && m_s[m_i].isSpace()) ++m_i;
    }
    QString name() {
        qsizetype start = m_i;
        while (m_i < m_s.size() && isNameChar(m_s[m_i])) ++m_i;
        return m_s.mid(start, m_i - start).toString();
    }
    std::optional<Expr> fail(const QString& why) {
        m_error = why;
        return std::nullopt;
    }

    std::optional<Expr> parseTerm() {
        if (m_i >= m_s.size()) return fail(QStringLiteral("缺少運算元"));
        QChar c = m_s[m_i];
        Expr e;
        if (c == u'"') {
            // The next quote closes the literal; there is no escape, so a literal cannot contain a
            // double quote.
            qsizetype close = m_s.indexOf(u'"', m_i + 1);
            if (close < 0) return fail(QStringLiteral("引號沒有結束"));
            e.kind = Expr::Kind::Literal;
            e.text = m_s.mid(m_i + 1, close - m_i - 1).toString();
            m_i = close + 1;
            return e;
        }
        if (c == u'$') {
            ++m_i;
            e.kind = Expr::Kind::RunValue;
            e.text = name();
            if (e.text.isEmpty()) return fail(QStringLiteral("$ 之後缺少名稱"));
            return e;
        }
        QString n = name();
        if (n.isEmpty()) return fail(QStringLiteral("無法辨識「%1」").arg(m_s.mid(m_i).toString()));
        // Blanks may stand before '.' or '(' but not after the '.', where name() would come back
        // empty.
        skip();
        if (m_i < m_s.size() && m_s[m_i] == u'.') {
            ++m_i;
            QString f = name();
            if (f.isEmpty()) return fail(QStringLiteral("「%1.」之後缺少欄位名稱").arg(n));
            e.kind = Expr::Kind::RecordField;
            e.record = n;
            e.text = f;
            return e;
        }
        if (m_i < m_s.size() && m_s[m_i] == u'(') {
            ++m_i;
            skip();
            QString arg = name();
            skip();
            if (m_i >= m_s.size() || m_s[m_i] != u')') return fail(QStringLiteral("%1( 缺少 )").arg(n));
            ++m_i;
            // Function names ignore letter case; the argument keeps its own for the field lookup.
            QString fn = n.toLower();
            if (fn == u"sum") {
                if (arg.isEmpty()) return fail(QStringLiteral("sum() 需要欄位名稱"));
                e.kind = Expr::Kind::Sum;
                e.text = arg;
                return e;
            }
            if (!arg.isEmpty()) return fail(QStringLiteral("%1() 不接受引數").arg(n));
            if (fn == u"count") e.kind = Expr::Kind::Count;
            else if (fn == u"page") e.kind = Expr::Kind::Page;
            else if (fn == u"copy") e.kind = Expr::Kind::Copy;
            else return fail(QStringLiteral("沒有函數 %1()").arg(n));
            return e;
        }
        e.kind = Expr::Kind::Field;
        e.text = n;
        return e;
    }

    QStringView m_s;
    qsizetype m_i = 0;
    QString m_error;
};

} // namespace

std::optional<Expr> parseExpression(QStringView source, QString* error) {
    QString dummy;
    // A null error is allowed: the reason then goes to a local string.
    return Parser(source).parse(error ? error : &dummy);
}

} // namespace lorq::report
