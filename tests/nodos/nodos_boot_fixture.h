#pragma once
// Boots NoDOS disks in the Atari model and checks what every boot must show: each INIT routine
// called when exactly the segments up to its INIT segment have arrived, and at the run address
// every segment in memory.
#include <memory>

#include "nodos/nodos_disk_fixture.h"
#include "support/atari_model.h"

namespace atr::test {

struct BootResult {
    BuiltDisk disk;
    std::unique_ptr<AtariModel> model;
    BootOutcome outcome;
};

// Boots `disk`, built from `xex`, to the run address and checks what every boot must show. With
// `skipInits` the INIT routines return at once instead of running (for programs whose INIT code
// needs more of the machine than the model has), and the boot stops where the loader jumps
// through RUNAD.
BootResult boot(BuiltDisk disk, const Bytes& xex, const ModelOptions& modelOptions = {},
                bool skipInits = false);

BootResult buildAndBoot(const Bytes& xex, const NoDosOptions& options,
                        const ModelOptions& modelOptions = {});

// Where the loader jumps through RUNAD (JMP ($02E0)) at the end mark.
std::uint16_t runJumpAddress(const BuiltDisk& disk);

}  // namespace atr::test
