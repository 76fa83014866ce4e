#pragma once
// The menu program (resources/6502/menu.s) and the intro hook (intro_hook.s) as the builder puts
// them into the menu stream: the assembled bytes with the values filled in.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/bytes.h"
#include "nodos/loader_page.h"
#include "nodos/loader_resource.h"

namespace atr {

// The menu's parameter block, at the start of the program.
namespace menu_block {
inline constexpr std::size_t signature = 3;       // "MENU"
inline constexpr std::size_t loaderEntry = 7;     // word
inline constexpr std::size_t sectorVariable = 9;  // word
inline constexpr std::size_t stackPointer = 11;   // byte
inline constexpr std::size_t count = 12;          // 1-10
inline constexpr std::size_t sectorLow = 13;      // ten low bytes
inline constexpr std::size_t sectorHigh = 23;     // ten high bytes
inline constexpr std::size_t names = 33;          // ten names of 12 bytes
inline constexpr std::size_t nameBytes = 12;
inline constexpr std::size_t tableBytes = 153;       // what the disk reader looks at
inline constexpr std::size_t spinnerOperand = 153;   // word, 0 = none
inline constexpr std::size_t progressRoutine = 155;  // word, 0 = none
}  // namespace menu_block

inline constexpr std::uint32_t menuAddress = 0x0700;

// The menu program for these programs' 8.3 names with its screen behind it, as it loads at
// $0700; the loader's values and the sectors are filled in later. Fails with "NoDOS menu
// resource missing" when the assembled program lacks its block.
Bytes makeMenuProgram(const std::vector<std::string>& names, const Bytes& screen);
// The same check on any bytes: the block is there and carries MENU.
void checkMenuResource(std::span<const std::uint8_t> resource);

// Fills the loader's entry, sector variable, stack pointer and display addresses and the
// programs' first sectors into the menu program at `menuOffset` in the stream.
void fillMenuProgram(Bytes& stream, std::size_t menuOffset, const LoaderInfo& loader,
                     std::uint32_t loaderPage, const std::vector<std::uint32_t>& firstSectors);

// Where the intro hook lies: an intro that loads there cannot have it.
AddressRange introHookRange();
// The hook's segment and INIT segment, pointed at the loader's way back.
Bytes introHookSegments(const LoaderInfo& loader);
// The INIT segment behind the intro that puts DOSVEC back.
Bytes introHookRestoreSegment();

}  // namespace atr
