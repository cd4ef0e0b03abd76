#pragma once
#include <QString>
#include <stdexcept>

namespace lorq {

// Every failure that a clerk must be told about travels as an Error whose message is
// already in the system's own words, ready for a message box.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};

} // namespace lorq
