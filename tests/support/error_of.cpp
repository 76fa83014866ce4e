/*
 * Runs an action and returns its AtrError message; other exception types pass through.
 */
#include "support/error_of.h"

#include "fs/atr_error.h"

namespace atr::test {

std::string errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const AtrError& error) {
        return error.what();
    }
    return "no error";
}

}  // namespace atr::test
