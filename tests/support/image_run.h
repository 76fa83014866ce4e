#pragma once
// End-to-end runs on DOS 2 family images made with Dos2Builder: the image file is written into
// a TempDir, vorka runs there, and the file is read back with the engine to see what changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/dos2_builder.h"
#include "support/run_vorka.h"
#include "support/temp_dir.h"

namespace atr::test {

class ImageRunTest : public ::testing::Test {
protected:
    void save(const Dos2Builder& disk, const std::string& name = "a.atr") {
        writeBytes(dir / name, disk.atrBytes());
    }
    RunResult run(const std::vector<std::string>& arguments) {
        return runVorka(arguments, dir.path());
    }
    Bytes imageBytes(const std::string& name = "a.atr") const { return readBytes(dir / name); }

    // Paths of the live entries of a saved image, a directory's with a trailing "\".
    std::vector<std::string> livePaths(const std::string& name = "a.atr") const;
    Bytes fileBytes(const std::string& entryPath, const std::string& name = "a.atr") const;
    // Problems that the DOS 2 consistency checker finds in a saved image.
    std::vector<std::string> problems(const std::string& name = "a.atr") const;

    TempDir dir;
};

}  // namespace atr::test
