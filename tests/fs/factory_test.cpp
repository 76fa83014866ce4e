// Which engine the factory's order gives an image: tapes and NoDOS disks before any DOS, a raw
// view of ATX images that no DOS reads, and nothing for other unreadable images.
#include "fs/factory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "support/atx_builder.h"
#include "support/cas_builder.h"
#include "support/dos2_builder.h"
#include "support/error_of.h"

namespace atr::test {
namespace {

// An ATX file of a 720-sector single-density disk holding the sectors of `image`.
Bytes atxOf(const DiskImage& image) {
    constexpr std::uint8_t sectorsPerTrack = 18;
    AtxBuilder atx(0);
    for (std::uint8_t track = 0; track < 40; ++track) {
        std::vector<AtxSector> sectors;
        for (std::uint8_t n = 1; n <= sectorsPerTrack; ++n) {
            const auto bytes = image.sector(track * sectorsPerTrack + n);
            sectors.push_back({n, 0, Bytes(bytes.begin(), bytes.end())});
        }
        atx.addTrack(track, sectors);
    }
    return atx.build();
}

DiskImage dos2Disk(bool withFile) {
    Dos2Builder disk(Dos2Variant::Dos2);
    if (withFile) disk.addFile("GAME.COM", Bytes(300, 1));
    return disk.image();
}

// The DOS 2 disk with boot sectors that end in "NoDOS".
DiskImage noDosOverDos2() {
    DiskImage image = dos2Disk(true);
    image.sector(1)[0] = 0;
    image.sector(1)[1] = 3;
    std::memcpy(image.sector(3).data() + 123, "NoDOS", 5);
    return image;
}

std::string chosenDos(const Bytes& file) {
    DiskImage image;
    image.loadBytes(file);
    std::string dos;
    const std::string error = errorOf([&] { dos = openFileSystem(image)->dosName(); });
    return error == "no error" ? dos : error;
}

TEST(Factory, EngineOrder) {
    DiskImage tooSmall = makeBlankImage(128, 367);
    const DiskImage full = dos2Disk(true);
    std::copy_n(full.data.begin(), tooSmall.data.size(), tooSmall.data.begin());
    struct Case {
        const char* what;
        Bytes file;
        std::string dos;
    };
    const Case cases[] = {
        {"tape", CasBuilder().file(Bytes(10, 1)).build(), "Cassette tape"},
        {"NoDOS boot sectors on a DOS 2 disk", noDosOverDos2().toBytes(), "NoDOS"},
        {"DOS 2 disk", dos2Disk(true).toBytes(), "Atari DOS 2"},
        {"ATX of a DOS 2 disk", atxOf(dos2Disk(true)), "Atari DOS 2"},
        {"ATX of an empty DOS 2 disk", atxOf(dos2Disk(false)), "No file system (boot disk)"},
        {"ATX of a blank disk", atxOf(makeBlankImage(128, 720)), "No file system (boot disk)"},
        {"DOS 2 directory on 367 sectors", tooSmall.toBytes(), "unknown DOS format"},
        {"blank disk", makeBlankImage(128, 720).toBytes(), "unknown DOS format"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chosenDos(c.file).substr(0, c.dos.size()), c.dos) << c.what;
    }
}

}  // namespace
}  // namespace atr::test
