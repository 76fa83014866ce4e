// -r as a user runs it: slot choice, refused files, runs that end, and what the image keeps.
#include <algorithm>
#include <tuple>

#include "support/image_run.h"
#include "support/sparta_builder.h"

namespace atr::test {
namespace {

// Starts with the parenthesis that closes the DOS name: a test puts "DOS on this disk (" and the
// name in front of it.
const std::string noAutorunTail =
    ") has no autorun by extension (MyDOS and FreeDOS .ARn, WolfDOS .WRn)\n";

Bytes textBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

class AutorunRun : public ImageRunTest {
protected:
    // A MyDOS disk: the given root files, then GAMES with a file and an autorun name of its own,
    // and a deleted OLD.AR1; neither of the last two holds a slot of the root.
    void saveMyDos(const std::vector<std::string>& rootFiles) {
        // Slots 0 and 1 are the bait: S.AR0 is in a subdirectory and OLD.AR1 is deleted, so a slot
        // search that counted either would pick the wrong number for the root.
        Dos2Builder disk(Dos2Variant::MyDos);
        for (const std::string& name : rootFiles)
            disk.addFile(name, Bytes(10, 7));
        disk.addDirectory("GAMES");
        disk.addFile("GAMES\\X.COM", Bytes{1});
        disk.addFile("GAMES\\S.AR0", Bytes{2});
        disk.addFile("OLD.AR1", Bytes{3});
        disk.deleteEntry("OLD.AR1");
        save(disk);
    }
    // Keeps the live paths without a backslash. A directory's path ends in one, so GAMES itself
    // drops out along with its files.
    std::vector<std::string> rootPaths() const {
        std::vector<std::string> paths = livePaths();
        std::erase_if(paths, [](const std::string& p) { return p.find('\\') != p.npos; });
        return paths;
    }
};

// The usage example, and the same on the WolfDOS row, whose disks take WolfDOS's names.
TEST_F(AutorunRun, UsageExampleOnANewImage) {
    writeBytes(dir / "GAME.COM", Bytes(100, 9));
    for (const auto& [row, autorunName, dosName] :
         {std::tuple{"mydos455", "GAME.AR0", "MyDOS"}, {"wolfdos", "GAME.WR0", "WolfDOS"}}) {
        SCOPED_TRACE(row);
        // The image of the previous row has to go, or the run would open it instead of creating
        // one from this row's template.
        std::filesystem::remove(dir / "new.atr");
        // The commands run in the order given: -r finds GAME.COM because -a has already put it on
        // the disk in the same run.
        const RunResult result =
            run({"new.atr", std::string("-c=") + row, "-a", "GAME.COM", "-r", "GAME.COM"});
        EXPECT_EQ(result.out, std::string("Created new.atr from template ") + row +
                                  "\nadd GAME.COM -> GAME.COM (100 bytes)\n"
                                  "autorun GAME.COM -> " +
                                  autorunName + "\n");
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(fileBytes(autorunName, "new.atr"), Bytes(100, 9));
        // A second run opens the saved file, so the DOS name and the autorun note are read back
        // from the image and not from the first run's memory.
        const RunResult listing = run({"new.atr", "-l"});
        EXPECT_NE(listing.out.find(std::string("DOS  : ") + dosName + ","), std::string::npos);
        EXPECT_NE(listing.out.find(std::string("  ") + autorunName + "  [autorun 0]\n"),
                  std::string::npos)
            << listing.out;
        EXPECT_TRUE(problems("new.atr").empty());
    }
}

TEST_F(AutorunRun, SlotsAndRefusedFiles) {
    // One run on a fresh MyDOS disk: the files in its root, the arguments behind the image name,
    // the two output texts and the root paths afterwards, in directory order.
    struct Case {
        std::vector<std::string> rootFiles;
        std::vector<std::string> arguments;
        std::string out;
        std::string err;
        std::vector<std::string> rootAfter;
    };
    // Without a number, -r takes the lowest free slot: with X.AR0 present, A.COM gets 1 and B.COM
    // gets 2. The text abc is no number and acts the same way. With a number, the slot goes up by
    // one per name and a used slot is an error, not skipped: from 3, B.COM needs 4, which Y.AR4
    // holds. A missing file uses up its number too, so after 3 and the failed 4, C.COM gets 5.
    const Case cases[] = {
        {{"A.COM"}, {"-r=5", "a.com"}, "autorun A.COM -> A.AR5\n", "", {"A.AR5"}},
        {{"A.COM"}, {"-r=abc", "A.COM"}, "autorun A.COM -> A.AR0\n", "", {"A.AR0"}},
        // Slots in GAMES and of deleted files are not the root's.
        {{"README"}, {"-r", "README"}, "autorun README -> README.AR0\n", "", {"README.AR0"}},
        {{"X.AR0", "A.COM", "B.COM"},
         {"-r", "A.COM", "B.COM"},
         "autorun A.COM -> A.AR1\nautorun B.COM -> B.AR2\n",
         "",
         {"X.AR0", "A.AR1", "B.AR2"}},
        {{"A.COM", "B.COM"},
         {"-r=3", "A.COM", "B.COM"},
         "autorun A.COM -> A.AR3\nautorun B.COM -> B.AR4\n",
         "",
         {"A.AR3", "B.AR4"}},
        {{"A.COM", "B.COM", "Y.AR4"},
         {"-r=3", "A.COM", "B.COM"},
         "autorun A.COM -> A.AR3\n",
         "Error: autorun slot 4 is already used\n",
         {"A.AR3", "B.COM", "Y.AR4"}},
        // A file keeps a slot it already holds.
        {{"GAME.AR3"}, {"-r=3", "GAME.AR3"}, "autorun GAME.AR3 -> GAME.AR3\n", "", {"GAME.AR3"}},
        // The slot counter goes on after a failed file.
        {{"A.COM", "C.COM"},
         {"-r=3", "A.COM", "B.COM", "C.COM"},
         "autorun A.COM -> A.AR3\nautorun C.COM -> C.AR5\n",
         "Error: file not found: B.COM\n",
         {"A.AR3", "C.AR5"}},
        {{"A.COM", "B.COM"},
         {"-r=9", "A.COM", "B.COM"},
         "autorun A.COM -> A.AR9\n",
         "Error: autorun slot 10 does not exist (0-9): B.COM\n",
         {"A.AR9", "B.COM"}},
        {{"A.COM", "B.COM"},
         {"-r", "*.COM", "GAMES\\X.COM", "games", "-p=GAMES", "-r", "X.COM"},
         "",
         "Error: -r needs one file per name: *.COM\n"
         "Error: autorun file must be in the root directory: GAMES\\X.COM\n"
         "Error: autorun file must be in the root directory: GAMES\n"
         "Error: autorun file must be in the root directory: GAMES\\X.COM\n",
         {"A.COM", "B.COM"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"a.atr"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        SCOPED_TRACE(::testing::PrintToString(arguments));
        // Each case needs a new disk, as the renames of the case before would already hold slots.
        saveMyDos(c.rootFiles);
        const Bytes before = imageBytes();
        const RunResult result = run(arguments);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        // One refused name is enough for exit code 1, even when other names were renamed and
        // saved.
        EXPECT_EQ(result.exitCode, c.err.empty() ? 0 : 1);
        EXPECT_EQ(rootPaths(), c.rootAfter);
        // When no file was renamed, the image must be the same byte for byte, not just list the
        // same names.
        if (c.out.empty()) {
            EXPECT_EQ(imageBytes(), before);
        }
        EXPECT_TRUE(problems().empty());
    }
}

TEST_F(AutorunRun, ExtensionOfEachDos) {
    // The letters of the new extension depend on two places: the text of DOS.SYS and, without that
    // file, the text in boot sector 2. newName is what GAME.COM must become in slot 0.
    struct Case {
        const char* what;
        Dos2Variant variant;
        std::string dosSys;  // empty: no DOS.SYS
        std::string bootText;
        const char* newName;
    };
    // The extension is recognized inside other text, hence the x characters around the patterns.
    // The last case sets the two sources against each other: DOS.SYS names AR, the boot sector
    // names WR, and DOS.SYS wins.
    const Case cases[] = {
        {"WolfDOS", Dos2Variant::MyDos, "x*.WR0x", "", "GAME.WR0"},
        {"MyDOS", Dos2Variant::MyDos, "x*.AR0x", "", "GAME.AR0"},
        {"FreeDOS", Dos2Variant::Dos2, "", "????????AR0 FreeDOS", "GAME.AR0"},
        // Without DOS.SYS: the pattern our WolfDOS boot sectors name, else MyDOS's.
        {"WolfDOS volume", Dos2Variant::MyDos, "", "????????WR0", "GAME.WR0"},
        {"MyDOS volume", Dos2Variant::MyDos, "", "", "GAME.AR0"},
        {"MyDOS's DOS.SYS on a WolfDOS volume", Dos2Variant::MyDos, "x*.AR0x", "????????WR0",
         "GAME.AR0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dos2Builder disk(c.variant);
        disk.addFile("GAME.COM", Bytes(10, 1));
        if (!c.dosSys.empty()) disk.addFile("DOS.SYS", textBytes(c.dosSys));
        // Overwrites the start of boot sector 2 with the text; an empty text leaves the sector as
        // the builder made it.
        std::copy(c.bootText.begin(), c.bootText.end(), disk.sector(2).begin());
        save(disk);
        // The listing runs after the rename in the same run, so it has to show the new name with
        // its slot.
        const RunResult result = run({"a.atr", "-r", "GAME.COM", "-l"});
        EXPECT_EQ(result.out.rfind("autorun GAME.COM -> " + std::string(c.newName) + "\n", 0), 0u)
            << result.out;
        EXPECT_NE(result.out.find(std::string(c.newName) + "  [autorun 0]"), std::string::npos);
        EXPECT_EQ(result.exitCode, 0);
    }
}

TEST_F(AutorunRun, FailuresThatEndTheRunSaveNothing) {
    struct Case {
        const char* what;
        Bytes image;
        std::string err;
    };
    Dos2Builder dos25(Dos2Variant::Dos25);
    SpartaBuilder sparta;
    Dos2Builder full(Dos2Variant::MyDos);
    // This variant gives a disk that opens but refuses changes.
    Dos2Builder readOnly(Dos2Variant::UnknownVtoc);
    // The loop takes the three disks of one builder type; the SpartaDOS builder is a type of its
    // own and gets the same file below.
    for (Dos2Builder* disk : {&dos25, &full, &readOnly})
        disk->addFile("GAME.COM", Bytes(10, 1));
    sparta.addFile("GAME.COM", Bytes(10, 1));
    // Fills slots 0 to 9, so an automatic choice finds none free.
    for (int slot = 0; slot <= 9; ++slot)
        full.addFile("F.AR" + std::to_string(slot), Bytes{1});
    // The pattern in DOS.SYS gives this disk an autorun extension, so that a missing one is not
    // what stops the run.
    readOnly.addFile("DOS.SYS", textBytes("*.AR0"));
    const std::string notSaved = "Changes were not saved.\n";
    // The read-only case has no line about unsaved changes: the disk refused NEW.COM as well, so
    // there was nothing to lose.
    const Case cases[] = {
        {"DOS 2.5", dos25.atrBytes(),
         "Error: DOS on this disk (Atari DOS 2.5 (enhanced density)" + noAutorunTail + notSaved},
        {"SpartaDOS", sparta.atrBytes(),
         "Error: DOS on this disk (SpartaDOS 2.x/3.x file system" + noAutorunTail + notSaved},
        {"all slots", full.atrBytes(), "Error: all autorun slots 0-9 are used\n" + notSaved},
        // The engine's refusal of the rename ends the run too.
        {"read-only engine", readOnly.atrBytes(),
         "Error: NEW.COM: unknown VTOC format, the disk is read-only\n"
         "Error: unknown VTOC format, the disk is read-only\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(dir / "a.atr", c.image);
        writeBytes(dir / "NEW.COM", Bytes(5, 5));
        // On the writable disks -a makes a change first, which the failing -r must then discard.
        // The -l at the end must not run.
        const RunResult result = run({"a.atr", "-a", "NEW.COM", "-r", "GAME.COM", "-l"});
        // Catches a rename line as well as a listing that ran after the failure, since a listing
        // of the full disk would print autorun notes.
        EXPECT_EQ(result.out.find("autorun"), std::string::npos) << result.out;
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.exitCode, 1);
        // Compares with the bytes written before the run, so the file added by -a must not have
        // reached the disk image.
        EXPECT_EQ(imageBytes(), c.image);
    }
}

}  // namespace
}  // namespace atr::test
