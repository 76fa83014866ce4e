// The autorun convention a disk gets: from its DOS.SYS, or for a MyDOS volume without one, the
// WolfDOS convention when its boot sectors name WolfDOS's pattern and the MyDOS one otherwise.
#include <gtest/gtest.h>

#include "fs/factory.h"
#include "support/dos2_builder.h"
#include "support/sparta_builder.h"

namespace atr::test {
namespace {

Bytes text(const std::string& value) {
    return Bytes(value.begin(), value.end());
}

TEST(Dos2Probe, AutorunFromDosSysOrTheMyDosDefault) {
    struct Case {
        Dos2Variant variant;
        const char* dosSys;  // nullptr: no DOS.SYS on the disk
        const char* extension;
        const char* dosName;
    };
    const Case cases[] = {
        {Dos2Variant::MyDos, nullptr, "AR", "MyDOS"},
        {Dos2Variant::MyDos, "runs D:*.AR0 at boot", "AR", "MyDOS"},
        {Dos2Variant::MyDos, "runs D:*WR0 at boot", "WR", "WolfDOS"},
        {Dos2Variant::MyDos, "knows no autorun", "", "MyDOS"},
        {Dos2Variant::Dos25, nullptr, "", "Atari DOS 2.5 (enhanced density)"},
        {Dos2Variant::Dos2, "*.AR0", "AR", "Atari DOS 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dosName) + " " + (c.dosSys ? c.dosSys : "-"));
        Dos2Builder disk(c.variant);
        disk.addFile("GAME.COM", Bytes(10, 1));
        if (c.dosSys != nullptr) disk.addFile("DOS.SYS", text(c.dosSys));
        const auto fs = openFileSystem(disk.image());
        EXPECT_EQ(fs->autorunExtension, c.extension);
        EXPECT_EQ(fs->dosName(), c.dosName);
    }
}

// The DOS.SYS rule is the factory's, whatever engine reads the disk; only the MyDOS default is
// the DOS 2 family's own.
TEST(Dos2Probe, OtherDosesTakeTheConventionOfTheirDosSys) {
    SpartaBuilder withDosSys;
    withDosSys.addFile("DOS.SYS", text("runs D:*.AR0 at boot"));
    const auto fs = openFileSystem(withDosSys.image());
    EXPECT_EQ(fs->dosName().substr(0, 9), "SpartaDOS");
    EXPECT_EQ(fs->autorunExtension, "AR");
    SpartaBuilder without;
    EXPECT_EQ(openFileSystem(without.image())->autorunExtension, "");
}

}  // namespace
}  // namespace atr::test
