#pragma once
#include "platform/core/decimal.h"
#include <QLineEdit>
#include <optional>

namespace lorq::ui {

// The numeric entry shapes of the forms: '#' a digit, ',' a thousands separator, '.' the
// decimal point: "###,###" (six digits), "#,###,###", "#,###", "##.####", "##.#", "##".
// A leading minus sign takes no digit place. A null mask takes any number.
struct NumberMask {
    int digits = -1;    // whole-number digits; -1: no limit
    int decimals = -1;  // decimals; -1: no limit
    bool grouped = false;

    bool isNull() const { return digits < 0 && decimals < 0; }
    // Throws lorq::Error for a shape that is not made of '#', ',' and '.'.
    static NumberMask of(QStringView pattern);
    // A mask of a number field N(width, decimals): no separators.
    static NumberMask forField(int width, int decimals);

    // The number as the box shows it: grouped when the mask groups, with the mask's
    // decimals when it has a fixed count; empty for zero when `blankZero`.
    QString format(const Decimal& value, bool blankZero = false) const;
    // Reads what the clerk typed (separators allowed, blank reads 0); nullopt when the text
    // is not a number or has more digits than the mask allows.
    std::optional<Decimal> read(QStringView text) const;
    // Whether the text could still become a number of this shape while it is being typed.
    bool accepts(QStringView text) const;
};

// The line edit of the forms. A text box takes at most `maxBytes` bytes of Big5 (a Chinese
// character takes two), optionally in upper case; a number box takes the shape of its mask
// and shows its thousands separators while the clerk types. Enter leaves the box for the
// next control, as Tab does. The input method (Chinese entry) is switched on or off per box.
class Edit : public QLineEdit {
    Q_OBJECT
public:
    explicit Edit(QWidget* parent = nullptr);

    // Text mode (the default).
    void setMaxBytes(int bytes); // 0: no limit
    int maxBytes() const { return m_maxBytes; }
    void setUpperCase(bool on) { m_upper = on; }

    // Number mode.
    void setNumberMask(const NumberMask& mask, bool blankZero = false);
    bool isNumber() const { return m_number; }
    const NumberMask& mask() const { return m_mask; }
    bool blankZero() const { return m_blankZero; }
    std::optional<Decimal> number() const { return m_mask.read(text()); }
    void setNumber(const Decimal& value);

    void setInputMethod(bool on);
    bool inputMethod() const;

signals:
    // The clerk left the box (focus went elsewhere).
    void left();

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void regroup(const QString& typed);
    int m_maxBytes = 0;
    bool m_upper = false;
    bool m_number = false;
    bool m_blankZero = false;
    NumberMask m_mask;
};

} // namespace lorq::ui
