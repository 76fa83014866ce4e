#pragma once
// The directory loops the checks of both engines with subdirectories must name: below A\B, an
// entry LOOP that leads back to A\B itself, to A, or (one level up) to the root.
namespace atr::test {

struct LoopCase {
    const char* entry;
    const char* target;  // "" for the root
    const char* message;
};

inline constexpr LoopCase loopCases[] = {
    {"A\\B\\LOOP", "A\\B", "A\\B\\LOOP leads back to directory A\\B, which holds it"},
    {"A\\B\\LOOP", "A", "A\\B\\LOOP leads back to directory A, which holds it"},
    {"A\\LOOP", "", "A\\LOOP leads back to the root directory, which holds it"},
};

}  // namespace atr::test
