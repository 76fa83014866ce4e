// XFD, DCM and PRO images as a user meets them: they list and extract like their ATR form, -to
// writes that ATR form, XFD images are written back as XFD, and the others are read-only.
#include <algorithm>
#include <filesystem>
#include <map>

#include "fs/dos2/dos2_test_util.h"
#include "support/atx_builder.h"
#include "support/cas_builder.h"
#include "support/dcm_builder.h"
#include "support/image_run.h"
#include "support/pattern_bytes.h"
#include "support/pro_builder.h"

namespace atr::test {
namespace {

// Writes one in-memory disk in several image formats and runs the program on each, taking the ATR
// form as the reference. expectSameAsAtr compares two runs per image: the listing with its errors
// and exit code, and the tree of extracted files. It needs the ATR saved first. The remaining
// tests compare converted or changed images byte by byte, and check the messages where a format
// cannot be written, read or fully converted.
class FormatsRun : public ImageRunTest {
protected:
    // What a listing shows, without its first line (which names the image).
    std::string listingBody(const std::filesystem::path& image) {
        const RunResult result = runVorka({image.string(), "-l"}, dir.path());
        // The cut keeps the line feed and all after it; output without a line feed counts as
        // empty. Errors and exit code are appended, so a form that lists alike but warns
        // differently still fails the comparison.
        const std::size_t lineEnd = result.out.find('\n');
        return (lineEnd == std::string::npos ? "" : result.out.substr(lineEnd)) + result.err +
               std::to_string(result.exitCode);
    }
    // The files that extracting everything writes, with their bytes.
    std::map<std::string, Bytes> extracted(const std::filesystem::path& image,
                                           const std::string& folder) {
        // The run's result is not looked at here: a run that writes nothing gives an empty map,
        // which the caller has to judge.
        runVorka({image.string(), "-o=" + folder, "-e", "*.*"}, dir.path());
        std::map<std::string, Bytes> files;
        // The directory iterator throws on a folder that does not exist.
        if (!std::filesystem::exists(dir / folder)) return files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / folder)) {
            if (!entry.is_regular_file()) continue;
            // Keys are relative to the output folder, so trees extracted into differently named
            // folders compare equal. Directories themselves are not recorded.
            files[std::filesystem::relative(entry.path(), dir / folder).string()] =
                readBytes(entry.path());
        }
        return files;
    }
    void expectSameAsAtr(const std::string& name, const std::string& atrName = "a.atr") {
        SCOPED_TRACE(name);
        EXPECT_EQ(listingBody(dir / name), listingBody(dir / atrName));
        const auto files = extracted(dir / name, name + ".out");
        // Two runs that both wrote nothing would compare equal, so at least one file is required.
        EXPECT_FALSE(files.empty());
        EXPECT_EQ(files, extracted(dir / atrName, atrName + ".out"));
    }
};

// The sizes cover a partly filled and a full last sector: at 125 data bytes per 128-byte sector,
// 700 bytes take five sectors and 75 bytes of a sixth, and 4000 bytes fill exactly 32. Only MyDOS
// gets a subdirectory.
Dos2Builder sampleDisk(Dos2Variant variant, std::uint16_t sectorSize = 128) {
    Dos2Builder disk(variant, sectorSize);
    disk.addFile("README.TXT", Bytes(700, 'r'));
    disk.addFile("DATA.BIN", patternBytes(4000, 9));
    if (variant == Dos2Variant::MyDos) {
        disk.addDirectory("GAMES");
        disk.addFile("GAMES\\PAC.XEX", patternBytes(1500, 4));
    }
    return disk;
}

// A double-density XFD that keeps sectors 1-3 in full 256-byte slots.
Bytes fullSlotXfd(const DiskImage& image) {
    // Zero-filled first, because sectors 1-3 of a double-density image hold just 128 bytes and
    // leave the second half of their slots untouched.
    Bytes slots(std::size_t{image.sectorCount} * 256, 0);
    for (std::uint32_t n = 1; n <= image.sectorCount; ++n) {
        const auto sector = image.sector(n);
        // Sector numbers start at 1 while slots start at 0: sector 4 goes to byte 768 here, but to
        // byte 384 where the boot sectors are stored short.
        std::copy(sector.begin(), sector.end(), slots.begin() + std::ptrdiff_t{n - 1} * 256);
    }
    return slots;
}

TEST_F(FormatsRun, ImagesListAndExtractLikeTheirAtrForm) {
    Dos2Builder sd = sampleDisk(Dos2Variant::MyDos);
    save(sd);
    // An XFD is the bare sector data without the ATR's 16-byte header.
    writeBytes(dir / "a.xfd", sd.image().data);
    writeBytes(dir / "a.dcm", DcmBuilder::pack(sd.image()));
    writeBytes(dir / "a.pro", ProBuilder(sd.image()).build());
    for (const char* name : {"a.xfd", "a.dcm", "a.pro"})
        expectSameAsAtr(name);

    Dos2Builder ed = sampleDisk(Dos2Variant::Dos25);
    save(ed, "ed.atr");
    writeBytes(dir / "ed.xfd", ed.image().data);
    writeBytes(dir / "ed.dcm", DcmBuilder::pack(ed.image()));
    for (const char* name : {"ed.xfd", "ed.dcm"})
        expectSameAsAtr(name, "ed.atr");

    Dos2Builder dd = sampleDisk(Dos2Variant::MyDos, 256);
    save(dd, "dd.atr");
    writeBytes(dir / "dd.xfd", dd.image().data);
    // The same 720 sectors in both double-density layouts: 183936 bytes with short boot sectors,
    // 184320 with full slots. Both have to read like the one ATR.
    writeBytes(dir / "ddfull.xfd", fullSlotXfd(dd.image()));
    writeBytes(dir / "dd.dcm", DcmBuilder::pack(dd.image()));
    for (const char* name : {"dd.xfd", "ddfull.xfd", "dd.dcm"})
        expectSameAsAtr(name, "dd.atr");
}

TEST_F(FormatsRun, ToWritesTheAtrForm) {
    Dos2Builder sd = sampleDisk(Dos2Variant::Dos2);
    writeBytes(dir / "a.xfd", sd.image().data);
    writeBytes(dir / "a.dcm", DcmBuilder::pack(sd.image()));
    writeBytes(dir / "a.pro", ProBuilder(sd.image()).build());
    for (const std::string name : {"a.xfd", "a.dcm", "a.pro"}) {
        // The whole source name stays in the target, as in a.dcm.atr, because -to refuses a file
        // that exists and the three results would otherwise collide.
        const RunResult result = run({name, "-to=" + name + ".atr"});
        EXPECT_EQ(result.out, "Wrote " + name + ".atr: 720 sectors x 128 bytes (SD)\n");
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(imageBytes(name + ".atr"), sd.atrBytes()) << name;
    }
    // A disk without any known file system converts as well.
    writeBytes(dir / "raw.xfd", patternBytes(92160));
    const RunResult raw = run({"raw.xfd", "-to=raw.atr"});
    EXPECT_EQ(raw.exitCode, 0) << raw.err;
    const Bytes rawAtr = imageBytes("raw.atr");
    // 92160 bytes are 720 sectors of 128. The size is asserted because the next line steps 16
    // bytes past the header.
    ASSERT_EQ(rawAtr.size(), 16u + 92160);
    EXPECT_EQ(Bytes(rawAtr.begin() + 16, rawAtr.end()), patternBytes(92160));
    // A double-density XFD with full 256-byte boot slots becomes the usual ATR layout.
    Dos2Builder dd = sampleDisk(Dos2Variant::MyDos, 256);
    writeBytes(dir / "dd.xfd", fullSlotXfd(dd.image()));
    const RunResult dd2 = run({"dd.xfd", "-to=dd"});  // the name gets ".atr"
    EXPECT_EQ(dd2.out, "Wrote dd.atr: 720 sectors x 256 bytes (DD)\n");
    // The 384 padding bytes of the three boot slots must be gone for this to match.
    EXPECT_EQ(imageBytes("dd.atr"), dd.atrBytes());
}

TEST_F(FormatsRun, ToIncludesEarlierChangesAndNeverOverwrites) {
    save(sampleDisk(Dos2Variant::Dos2));
    writeBytes(dir / "NEW.BIN", Bytes(50, 7));
    // Switches act in the order given: -to copies the disk while NEW.BIN is on it, and the later
    // -d changes only a.atr.
    const RunResult changed = run({"a.atr", "-a", "NEW.BIN", "-to=copy.atr", "-d", "NEW.BIN"});
    EXPECT_EQ(changed.exitCode, 0);
    EXPECT_EQ(fileBytes("NEW.BIN", "copy.atr"), Bytes(50, 7));
    EXPECT_EQ(livePaths("a.atr"), (std::vector<std::string>{"README.TXT", "DATA.BIN"}));
    EXPECT_EQ(livePaths("copy.atr").size(), 3u);

    const Bytes before = imageBytes("copy.atr");
    // The refused -to also ends the run: -l comes after it and prints nothing.
    const RunResult exists = run({"a.atr", "-to=copy.atr", "-l"});
    EXPECT_EQ(exists.out, "");
    EXPECT_EQ(exists.err, "Error: file already exists: copy.atr\n");
    EXPECT_EQ(exists.exitCode, 1);
    EXPECT_EQ(imageBytes("copy.atr"), before);

    // No value, an empty value and a folder without a file name all count as a missing name.
    for (const char* bare : {"-to", "-to=", "-to=sub/"}) {
        const RunResult missing = run({"a.atr", bare});
        EXPECT_EQ(missing.err, "Error: -to=FILE.atr: the name of the new ATR file is missing\n");
        EXPECT_EQ(missing.exitCode, 1);
    }
    writeBytes(dir / "t.cas", CasBuilder().file(Bytes(300, 1)).build());
    const RunResult tape = run({"t.cas", "-to=t.atr"});
    EXPECT_EQ(tape.err, "Error: a cassette tape holds no disk to write\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "t.atr"));
    // -t is not taken as a short form of -to.
    EXPECT_EQ(run({"a.atr", "-t=x.atr"}).err, "Error: unknown switch -t\n");
}

TEST_F(FormatsRun, ToWarnsWhatCopyProtectionIsDropped) {
    // Sectors 5 and 6 are the only numbers present, so 720 - 2 = 718 are missing. The second copy
    // of 5 is the duplicate. Only sector 6 has no copy with status 0, which agrees with the single
    // read error.
    writeBytes(
        dir / "p.atx",
        AtxBuilder(0)
            .addTrack(0, {{5, 0x10, Bytes(128, 1)}, {5, 0, Bytes(128, 2)}, {6, 8, Bytes(128, 3)}})
            .build());
    const RunResult atx = run({"p.atx", "-to=p.atr"});
    EXPECT_EQ(atx.out, "Wrote p.atr: 720 sectors x 128 bytes (SD)\n");
    EXPECT_EQ(atx.err,
              "Warning: copy protection dropped, an ATR cannot hold it: 1 sector(s) with read "
              "errors, 718 missing sector(s), 1 duplicate sector(s)\n");
    EXPECT_EQ(atx.exitCode, 0);

    // Both phantoms count, as extra copies beside sector 17 itself. Kinds of loss that do not
    // occur are left out of the message.
    writeBytes(dir / "p.pro",
               ProBuilder().phantom(17, Bytes(128, 4)).phantom(17, Bytes(128, 5)).build());
    const RunResult pro = run({"p.pro", "-to=pro.atr"});
    EXPECT_EQ(pro.err,
              "Warning: copy protection dropped, an ATR cannot hold it: 2 duplicate sector(s)\n");
}

TEST_F(FormatsRun, XfdImagesAreWrittenBackAsXfd) {
    writeBytes(dir / "a.xfd", sampleDisk(Dos2Variant::Dos2).image().data);
    writeBytes(dir / "NEW.BIN", Bytes(300, 3));
    writeBytes(dir / "raw.bin", Bytes(128, 0xAB));
    // Sector 700 lies far above the few dozen sectors the files need, so the raw write and the
    // added file do not meet. Its bytes start at 699 * 128.
    const RunResult result = run({"a.xfd", "-a", "NEW.BIN", "-raw=raw.bin@700"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const Bytes saved = imageBytes("a.xfd");
    // Still exactly 720 * 128 bytes: saving has added no ATR header.
    ASSERT_EQ(saved.size(), 92160u);
    EXPECT_EQ(Bytes(saved.begin() + 699 * 128, saved.begin() + 700 * 128), Bytes(128, 0xAB));
    EXPECT_EQ(fileBytes("NEW.BIN", "a.xfd"), Bytes(300, 3));
    EXPECT_TRUE(problems("a.xfd").empty());
}

TEST_F(FormatsRun, DcmAndProImagesAreReadOnly) {
    Dos2Builder disk = sampleDisk(Dos2Variant::Dos2);
    writeBytes(dir / "a.dcm", DcmBuilder::pack(disk.image()));
    writeBytes(dir / "a.pro", ProBuilder(disk.image()).build());
    for (const std::string name : {"a.dcm", "a.pro"}) {
        const Bytes before = imageBytes(name);
        // -d fails at the save, hence the second line of the message, whereas -raw is refused with
        // a message of its own.
        const RunResult result = run({name, "-d", "README.TXT"});
        const std::string kind = name == "a.dcm" ? "DCM" : "PRO";
        EXPECT_EQ(result.err,
                  "Error: " + kind + " images are read-only\nChanges were not saved.\n");
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(imageBytes(name), before);
        // The data file named here exists, so the error can only come from the image being
        // read-only.
        EXPECT_EQ(run({name, "-raw=a.dcm@5"}).err, "Error: -raw: the image is read only\n");
    }
}

TEST_F(FormatsRun, DamagedImagesGiveAClearError) {
    // Each file fails for a different reason: a block type that DCM does not know, 200 zero bytes
    // without a PRO header, and a length of 7 * 128 + 104 bytes.
    writeBytes(dir / "bad.dcm", DcmBuilder(0).pass(1, true).block(0x9C, {}).endPass().build());
    writeBytes(dir / "bad.pro", Bytes(200, 0));
    writeBytes(dir / "bad.xfd", Bytes(1000, 0));
    const struct {
        const char* name;
        const char* error;
    } cases[] = {
        {"bad.dcm", "Error: damaged DCM file: unknown block type $9C\n"},
        {"bad.pro", "Error: not a PRO image\n"},
        {"bad.xfd", "Error: XFD image of 1000 bytes: not a whole number of 128-byte sectors\n"},
    };
    for (const auto& c : cases) {
        const RunResult result = run({c.name, "-l"});
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.error);
        EXPECT_EQ(result.exitCode, 1);
    }
}

// The corpus's raw images: read in place, converted with -to, both forms list and extract alike.
TEST_F(FormatsRun, CorpusXfdImagesMatchTheirConversion) {
    const auto folder = corpusDirectory() / "xfd";
    if (!std::filesystem::exists(folder)) GTEST_SKIP() << "corpus not available";
    int images = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".xfd") continue;
        ++images;
        const std::string atr = entry.path().stem().string() + ".atr";
        SCOPED_TRACE(atr);
        // File names in one folder with the same extension have different stems, so no conversion
        // meets an existing ATR. A failed one ends the test, as the comparisons below need its
        // result.
        const RunResult converted = run({entry.path().string(), "-to=" + atr});
        ASSERT_EQ(converted.exitCode, 0) << converted.err;
        EXPECT_EQ(listingBody(entry.path()), listingBody(dir / atr));
        EXPECT_EQ(extracted(entry.path(), atr + ".x"), extracted(dir / atr, atr + ".a"));
    }
    // A folder without any .xfd file would otherwise pass without testing anything.
    EXPECT_GE(images, 1);
}

}  // namespace
}  // namespace atr::test
