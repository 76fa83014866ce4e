/*
 * Hands out two directories whose paths the build supplies as macros.
 */
#include "support/run_vorka.h"

namespace atr::test {

std::filesystem::path testsDirectory() {
    return VORKA_TESTS_DIR;
}

std::filesystem::path corpusDirectory() {
    return VORKA_CORPUS;
}

}  // namespace atr::test
