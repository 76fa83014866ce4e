// -raw on NoDOS disks whose loading picture, menu and intro the tests lay out themselves: the
// loader, the picture and every stream stay whole.
#include <gtest/gtest.h>

#include "app/commands.h"
#include "fs/boot/nodos_files.h"
#include "nodos/nodos_disk_fixture.h"
#include "support/fake_command_line.h"
#include "support/pattern_bytes.h"
#include "support/xex_builder.h"

namespace atr::test {
namespace {

constexpr std::uint32_t firstStreamSector = 4;  // behind the 3 boot sectors of the default loader

void putStream(DiskImage& image, std::uint32_t sector, const Bytes& stream) {
    for (std::size_t i = 0; i < stream.size(); ++i)
        image.sector(sector + i / 128)[i % 128] = stream[i];
}

// A program stream: the loader's RUN preset, then the program, then the end mark.
Bytes programStream(std::uint8_t value) {
    Bytes stream = XexBuilder().run(0x2000).marker().segment(0x2000, {value}).bytes();
    stream.insert(stream.end(), {0, 0, 0, 0});
    return stream;
}

// The menu stream in sectors 4-5 (with an intro before the menu program when asked), and two
// programs in sectors 8 and 10, on the boot sectors of a real single-program disk.
DiskImage menuDisk(bool withIntro) {
    DiskImage image = buildDisk(XexBuilder().segment(0x2000, patternBytes(2000, 1)).bytes()).image;
    for (std::uint32_t n = firstStreamSector; n <= 30; ++n)
        std::fill(image.sector(n).begin(), image.sector(n).end(), 0);
    Bytes table(160, 0);
    std::copy_n("MENU", 4, table.begin() + 3);
    table[12] = 2;  // programs
    table[13] = 8;  // their first sectors
    table[14] = 10;
    std::copy_n("GAME.XEX", 8, table.begin() + 33);
    XexBuilder stream;
    stream.run(0x0700);
    if (withIntro)
        stream.marker().segment(0x3000, {0x60}).segment(0x02E0, {0x00, 0x07, 0x00, 0x30});
    Bytes bytes = stream.marker().segment(0x0700, table).raw({0, 0, 0, 0}).bytes();
    putStream(image, firstStreamSector, bytes);
    putStream(image, 8, programStream(1));
    putStream(image, 10, programStream(2));
    return image;
}

class RawOnNoDos : public FakeImageTest {
protected:
    HandlerOutput write(const DiskImage& image, std::uint32_t first, std::size_t length) {
        commandLine.image = image;
        writeBytes(dir / "data.bin", patternBytes(length, 5));
        return capture([&] { writeRawSectors(commandLine, (dir / "data.bin").string(), first); });
    }
};

TEST_F(RawOnNoDos, LoaderAndLoadingPictureAreRefused) {
    DiskImage plain = menuDisk(false);
    DiskImage withPicture = plain;
    std::copy_n("NoDOS screen", 12, withPicture.sector(11).begin() + 64);
    const std::string loader = "-raw: sectors 1-3 hold the NoDOS loader";
    const std::string picture = "-raw: sectors 1-11 hold the NoDOS loader and the loading screen";
    EXPECT_EQ(write(plain, 1, 10).thrown, loader);
    EXPECT_EQ(write(plain, 3, 10).thrown, loader);
    EXPECT_EQ(write(withPicture, 3, 10).thrown, picture);
    EXPECT_EQ(write(withPicture, 11, 10).thrown, picture);
    EXPECT_FALSE(commandLine.modified);
}

TEST_F(RawOnNoDos, MenuIntroAndProgramsAreFiles) {
    struct Case {
        bool withIntro;
        std::uint32_t first;
        std::size_t length;
        std::string thrown;
    };
    const Case cases[] = {
        {false, 4, 1, "-raw: sectors 4-4 would overwrite MENU.XEX (sectors 4-5)"},
        {true, 5, 1, "-raw: sectors 5-5 would overwrite INTRO.XEX (sectors 4-5)"},
        {true, 6, 300, "-raw: sectors 6-8 would overwrite GAME.XEX (sectors 8-8)"},
        {false, 9, 129, "-raw: sectors 9-10 would overwrite PROGRAM2.XEX (sectors 10-10)"},
        {false, 6, 256, ""},  // the gap before the first program
        {true, 9, 128, ""},
        {false, 11, 5000, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " " + std::to_string(c.length));
        const DiskImage before = menuDisk(c.withIntro);
        const HandlerOutput result = write(before, c.first, c.length);
        EXPECT_EQ(result.thrown, c.thrown);
        EXPECT_EQ(result.err, "");
        if (!c.thrown.empty()) {
            EXPECT_EQ(commandLine.image.data, before.data);
            continue;
        }
        EXPECT_EQ(result.out.rfind("Wrote ", 0), 0u) << result.out;
        EXPECT_EQ(readNoDosFiles(commandLine.image).size(), c.withIntro ? 4u : 3u);
    }
}

}  // namespace
}  // namespace atr::test
