#pragma once
// Whether the DOS of a disk can use the name of a directory entry: names hold A-Z and 0-9, and
// each DOS adds a few characters of its own. A byte that no DOS takes in a name (a space inside
// it, a control byte, punctuation that ends or widens a name when typed, an empty name) is a
// problem; lower-case letters, "-", "@", "_" and bytes from $80 up, which other tools (this one
// too) write but this DOS may not accept, are only noted.
#include <cstdint>
#include <optional>
#include <string>

#include "fs/consistency.h"

namespace atr {

struct NameRules {
    std::string dos;           // as notes name it: "Atari DOS 2"
    std::string extras;        // characters besides A-Z and 0-9 that the DOS takes: "_"
    bool letterFirst = false;  // a name must begin with a letter
    bool dosKnown = true;      // false: the DOS is not known, every finding is a note
};

// The "name" finding for the 8-byte name and 3-byte extension fields of the entry at `path`.
std::optional<Finding> nameFinding(const std::string& path, const std::uint8_t* name8,
                                   const std::uint8_t* ext3, const NameRules& rules);

}  // namespace atr
