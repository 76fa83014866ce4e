#pragma once
// The Atari 8.3 names under which a NoDOS disk keeps its programs.
#include <string>
#include <vector>

namespace atr {

// The name for host file `fileName` (without directories), unique among `taken` (compared as
// built: upper case), e.g. "game.xex" -> "GAME.XEX", a second one "GAME2.XEX".
std::string programAtariName(const std::string& fileName, const std::vector<std::string>& taken);

}  // namespace atr
