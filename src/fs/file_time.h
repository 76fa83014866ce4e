#pragma once
#include <cstdint>

namespace atr {

// A modification time in local time; a year of 0 or less means "no date".
struct fileTime {
    std::int32_t year = 0;
    std::int32_t month = 0;
    std::int32_t day = 0;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t second = 0;

    bool hasDate() const { return year > 0; }
    friend bool operator==(const fileTime&, const fileTime&) = default;
};

}  // namespace atr
