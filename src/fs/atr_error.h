#pragma once
#include <stdexcept>
#include <string>

namespace atr {

// The one failure type of the image and file-system layers; its message is shown to the user
// exactly as built.
class AtrError : public std::runtime_error {
public:
    explicit AtrError(const std::string& message) : std::runtime_error(message) {}
};

// "disk full": no room for a file's sectors. Adding files stops at the first one.
class DiskFullError : public AtrError {
public:
    DiskFullError() : AtrError("disk full") {}
};

}  // namespace atr
