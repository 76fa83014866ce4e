/*
 * Boots real DOS master images in the Atari model under several patched boot-sector settings and
 * prints where each run ends and the resulting MEMLO, for reading by eye since nothing is
 * asserted.
 */
#include <gtest/gtest.h>
#include <map>
#include "fs/factory.h"
#include "support/atari_model.h"
#include "support/run_vorka.h"
#include "support/temp_dir.h"
#include "templates/template_catalogue.h"
#include "templates/template_images.h"
namespace atr::test {
TEST(Scratch, RealDosInit) {
    const struct { const char* master; const char* row; } cases[] = {{"dos20s_master_sd.atr", "osa12"}, {"dos25_master_ed.atr", "dos25"}, {"dos20d_master_dd.atr", "dosxl230dd"}};
    for (const auto& c : cases) {
      // A negative first value keeps the master's own two bytes, giving a baseline to compare the
      // patched runs with.
      for (auto cfg : {std::pair<int,int>{-1,-1}, {1,1}, {3,3}, {0x0F, 2}, {0x83, 3}, {0x03, 3}, {0x01, 3}}) {
        // Reloaded on each pass so that one pair's patch cannot leak into the next, or into the
        // baseline.
        DiskImage master; master.loadFile(corpusDirectory() / "atr-dos2" / c.master);
        if (cfg.first >= 0) { master.sector(1)[10] = cfg.first; master.sector(1)[9] = cfg.second; }
        std::printf("cfg drives %02X buffers %d: ", master.sector(1)[10], master.sector(1)[9]);
        AtariModel model(master);
        std::map<std::uint16_t, int> pcs; std::uint64_t n = 0;
        model.beforeInstruction = [&](std::uint16_t pc) { if (++n > 1000000) pcs[pc]++; };
        ModelOptions o; 
        const BootOutcome b = model.bootDosUntil(0x1540);
        if (!b.reached) std::printf("%s boot %d %s\n", c.master, b.reached, b.failure.c_str());
        // Resumes the same model, so this stage depends on the state the boot left behind.
        const BootOutcome init = model.continueUntil(0xE4E5);
        // MEMLO is stored low byte first, so $02E8 is printed before $02E7: bytes 00 1D in memory
        // read as $1D00.
        std::printf("%s own boot: init %s %s, MEMLO $%02X%02X\n", c.master, init.reached ? "returned" : "failed", init.failure.c_str(), model.memory()[0x02E8], model.memory()[0x02E7]);

      }
    }
}
}
