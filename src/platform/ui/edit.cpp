/*
 * Holds a line edit to a byte width or a number shape, and turns typed text into numbers and back.
 * A number passes three stages: the validator asks accepts() on each edit, regroup() then puts the
 * separators in, and losing focus rewrites the text through read() and format() before left() is
 * emitted. All three parsing paths share split(), so they agree on what a number looks like. An
 * Edit starts as a text box; setNumberMask() switches it to numbers and nothing here switches it
 * back.
 */
#include "platform/ui/edit.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include <QFocusEvent>
#include <QKeyEvent>
#include <QValidator>

namespace lorq::ui {

namespace {

// The parts of a number as typed: sign, whole digits, point, decimals. Separators are
// dropped; anything else makes the text no number.
struct Typed {
    // Set once the whole text was scanned; an early return leaves it false with the parts half
    // filled.
    bool ok = false;
    bool negative = false;
    QString whole;
    bool point = false;
    QString fraction;
};

// Blank text or a lone sign is ok with no digits, so that a clerk can start with "-"; read() takes
// such text as 0.
Typed split(QStringView text) {
    Typed t;
    QStringView s = text.trimmed();
    int i = 0;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) {
        t.negative = s[i] == u'-';
        ++i;
    }
    for (; i < s.size(); ++i) {
        QChar c = s[i];
        if (c == u',') {
            if (t.point) return t; // no separators among the decimals
            continue;
        }
        if (c == u'.') {
            if (t.point) return t;
            t.point = true;
            continue;
        }
        if (c < u'0' || c > u'9') return t;
        (t.point ? t.fraction : t.whole).append(c);
    }
    t.ok = true;
    return t;
}

// Whole digits that count against the mask: leading zeros do not.
int significant(const QString& whole) {
    // "007" counts as one digit and "000" as none.
    int i = 0;
    while (i < whole.size() && whole[i] == u'0') ++i;
    return int(whole.size()) - i;
}

// Takes bare digits: a sign would count as a place and turn "-123456" into "-,123,456".
QString groupDigits(const QString& digits) {
    QString out;
    int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out.append(u',');
        out.append(digits[i]);
    }
    return out;
}

class NumberValidator : public QValidator {
public:
    explicit NumberValidator(const Edit* edit) : QValidator(const_cast<Edit*>(edit)), m_edit(edit) {}
    // The answer is never Intermediate, so a keystroke that breaks the shape is refused at once.
    // The mask is fetched from the box each time, so a new mask needs no new validator.
    State validate(QString& input, int&) const override {
        return m_edit->mask().accepts(input) ? Acceptable : Invalid;
    }

private:
    const Edit* m_edit;
};

class TextValidator : public QValidator {
public:
    // Points at the box's own flag, so that setUpperCase() works after the validator is made.
    TextValidator(const Edit* edit, const bool* upper)
        : QValidator(const_cast<Edit*>(edit)), m_edit(edit), m_upper(upper) {}
    State validate(QString& input, int&) const override {
        if (*m_upper) input = input.toUpper();
        int max = m_edit->maxBytes();
        if (max > 0 && big5::width(input) > max) return Invalid;
        return Acceptable;
    }

private:
    const Edit* m_edit;
    const bool* m_upper;
};

} // namespace

NumberMask NumberMask::of(QStringView pattern) {
    NumberMask m;
    m.digits = 0;
    m.decimals = 0;
    bool point = false;
    for (QChar c : pattern) {
        if (c == u'#' || c == u'9') {
            // "#,###.##" gives 4 digits and 2 decimals; a '9' counts like a '#'.
            ++(point ? m.decimals : m.digits);
        } else if (c == u',' && !point) {
            m.grouped = true;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            throw Error(QStringLiteral("輸入格式「%1」無法使用").arg(pattern.toString()));
        }
    }
    return m;
}

NumberMask NumberMask::forField(int width, int decimals) {
    NumberMask m;
    m.decimals = decimals;
    // The point takes a place of the width: N(8,2) leaves 8 - 3 = 5 whole digits. At least one is
    // kept.
    m.digits = std::max(1, width - (decimals > 0 ? decimals + 1 : 0));
    return m;
}

QString NumberMask::format(const Decimal& value, bool blankZero) const {
    if (blankZero && value.isZero()) return QString();
    QString plain = decimals >= 0 ? value.withScale(decimals).toString(decimals) : value.normalized().toString();
    if (!grouped) return plain;
    // The sign comes off before grouping and goes back on after it.
    bool negative = plain.startsWith(u'-');
    if (negative) plain.remove(0, 1);
    int dot = int(plain.indexOf(u'.'));
    QString whole = dot < 0 ? plain : plain.left(dot);
    QString rest = dot < 0 ? QString() : plain.mid(dot);
    return (negative ? QStringLiteral("-") : QString()) + groupDigits(whole) + rest;
}

std::optional<Decimal> NumberMask::read(QStringView text) const {
    Typed t = split(text);
    if (!t.ok) return std::nullopt;
    if (digits >= 0 && significant(t.whole) > digits) return std::nullopt;
    // Trailing zeros do not count against the decimals: "1.500" reads as 1.5 under a one-decimal
    // mask.
    QString fraction = t.fraction;
    while (fraction.endsWith(u'0')) fraction.chop(1);
    if (decimals >= 0 && fraction.size() > decimals) return std::nullopt;
    if (t.whole.isEmpty() && fraction.isEmpty()) return Decimal();
    // Supplies the whole part when only decimals were typed: "-.5" is parsed as "-0.5".
    QString plain = (t.negative ? QStringLiteral("-") : QString()) + (t.whole.isEmpty() ? QStringLiteral("0") : t.whole);
    if (!fraction.isEmpty()) plain += u'.' + fraction;
    return Decimal::parse(plain);
}

bool NumberMask::accepts(QStringView text) const {
    Typed t = split(text);
    if (!t.ok) return false;
    if (t.point && decimals == 0) return false;
    if (digits >= 0 && significant(t.whole) > digits) return false;
    // Stricter than read(): decimals count as typed, zeros included, so "1.50" is refused under a
    // one-decimal mask.
    if (decimals >= 0 && t.fraction.size() > decimals) return false;
    return true;
}

Edit::Edit(QWidget* parent) : QLineEdit(parent) {
    setValidator(new TextValidator(this, &m_upper));
    // textEdited comes from the clerk's edits and not from setText(), so regroup() does not call
    // itself.
    connect(this, &QLineEdit::textEdited, this, &Edit::regroup);
}

void Edit::setMaxBytes(int bytes) { m_maxBytes = std::max(0, bytes); }

void Edit::setNumberMask(const NumberMask& mask, bool blankZero) {
    // Read under the old mask before it is replaced, then shown again in the new shape.
    std::optional<Decimal> current = m_number ? number() : std::nullopt;
    m_mask = mask;
    m_blankZero = blankZero;
    if (!m_number) {
        // Set before setInputMethod(), which picks the number hint by it.
        m_number = true;
        setValidator(new NumberValidator(this));
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setInputMethod(false);
    }
    if (current) setNumber(*current);
}

void Edit::setNumber(const Decimal& value) { setText(m_mask.format(value, m_blankZero)); }

void Edit::setInputMethod(bool on) {
    setAttribute(Qt::WA_InputMethodEnabled, on);
    setInputMethodHints(on ? Qt::ImhNone : (m_number ? Qt::ImhFormattedNumbersOnly : Qt::ImhLatinOnly));
}

bool Edit::inputMethod() const { return testAttribute(Qt::WA_InputMethodEnabled); }

// Thousands separators follow the digits while the clerk types, the cursor staying after
// the same digit.
void Edit::regroup(const QString& typed) {
    if (!m_number || !m_mask.grouped) return;
    Typed t = split(typed);
    if (!t.ok) return;
    int cursor = cursorPosition();
    // For "1,9234" with the cursor after the 9 this is 2, which puts the cursor after the 9 in
    // "19,234".
    int before = 0; // characters other than separators before the cursor
    for (int i = 0; i < cursor && i < typed.size(); ++i)
        if (typed[i] != u',') ++before;
    QString lead = typed.trimmed().startsWith(u'-') ? QStringLiteral("-") : (typed.trimmed().startsWith(u'+') ? QStringLiteral("+") : QString());
    QString out = lead + groupDigits(t.whole) + (t.point ? u'.' + t.fraction : QString());
    // Setting equal text would still move the cursor to the end.
    if (out == typed) return;
    int at = 0;
    for (int seen = 0; at < out.size() && seen < before; ++at)
        if (out[at] != u',') ++seen;
    setText(out);
    setCursorPosition(at);
}

void Edit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // A popup (the input method's candidates, a context menu) does not leave the box.
    if (event->reason() == Qt::PopupFocusReason) return;
    if (m_number) {
        // Text that does not read as a number stays as typed.
        if (auto v = number()) setNumber(*v);
    }
    // Comes last, so listeners read the rewritten text.
    emit left();
}

void Edit::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // Enter leaves the box, as in the forms: never a dialog's default button.
        focusNextChild();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace lorq::ui
