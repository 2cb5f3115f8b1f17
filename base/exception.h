#pragma once

#include <stdexcept>
#include <string>

namespace vz {

// The one error type of the program. Its text (UTF-8) is what the error box shows, followed
// by a full stop; handlers that catch it show it and carry on.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    const std::string& Message() const noexcept { return message_; }

private:
    std::string message_ = what();
};

}  // namespace vz
