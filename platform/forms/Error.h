#pragma once

#include <QString>
#include <stdexcept>

namespace pendrec::forms {

// An error raised by the library itself with a message for the user (what() is UTF-8).
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message)
        : std::runtime_error(message.toUtf8().toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

} // namespace pendrec::forms
