// Every command that changes a disk, run on a copy of each corpus disk that a DOS reads: a DOS 2
// family or SpartaDOS disk the checker finds consistent stays consistent, and on every disk the
// live files that a command leaves alone read as before.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "app/commands.h"
#include "fs/dos2/dos2_fs.h"
#include "fs/factory.h"
#include "support/dos2_check.h"
#include "support/run_vorka.h"
#include "support/sparta_check.h"
#include "support/temp_dir.h"

namespace atr::test {
namespace {

std::vector<std::string> problemsOf(const FileSystem& fs) {
    if (const auto* dos2 = dynamic_cast<const Dos2Fs*>(&fs)) return checkDos2(*dos2);
    if (fs.dosName().rfind("SpartaDOS", 0) == 0) return checkSpartaDisk(*fs.image);
    return {};  // no checker for the other DOSes: their files are still compared
}

// A DOS 2 file whose sectors the free map calls free (a file left open, a tool's slip) is not
// protected from the next allocation: keeping those sectors is the engines' ownership check, not
// a reading rule, so such files are not compared.
bool mapCallsSectorsFree(const FileSystem& fs, const DirEntry& entry) {
    const auto* dos2 = dynamic_cast<const Dos2Fs*>(&fs);
    if (dos2 == nullptr) return false;
    for (const bool wide : {false, true}) {
        for (std::uint32_t s : dos2->walkChain(entry.firstSector, wide).sectors) {
            if (dos2->isFree(s)) return true;
        }
    }
    return false;
}

// The contents of the live files that occur once by their path.
std::map<std::string, Bytes> readableFiles(const FileSystem& fs) {
    std::map<std::string, int> seen;
    const auto entries = fs.listDirectory(false);
    for (const DirEntry& entry : entries)
        ++seen[entry.path];
    std::map<std::string, Bytes> files;
    for (const DirEntry& entry : entries) {
        if (entry.isDirectory || entry.isDamaged || seen[entry.path] > 1) continue;
        if (mapCallsSectorsFree(fs, entry)) continue;
        try {
            files[entry.path] = fs.readFile(entry);
        } catch (const AtrError&) {
        }
    }
    return files;
}

std::string firstPlainFile(const FileSystem& fs) {
    for (const DirEntry& entry : fs.listDirectory(false)) {
        const bool inRoot = entry.path.find('\\') == std::string::npos;
        if (inRoot && !entry.isDirectory && !entry.isLocked && !entry.isDamaged) return entry.path;
    }
    return "";
}

struct Command {
    const char* name;
    std::function<void(CommandLine&, const std::string& firstFile)> run;
};

class CorpusCommands : public ::testing::Test {
protected:
    void runOnEveryDisk(const Command& command) {
        const auto corpus = corpusDirectory();
        if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
        writeBytes(dir / "new.tst", Bytes(3000, 0x5A));
        for (const auto& file : std::filesystem::recursive_directory_iterator(corpus)) {
            const auto extension = file.path().extension();
            if (extension == ".atr" || extension == ".xfd") runOnDisk(command, file.path());
        }
    }

private:
    void runOnDisk(const Command& command, const std::filesystem::path& path) {
        CommandLine commandLine;
        commandLine.imagePath = path;
        commandLine.image.loadFile(path);
        try {
            commandLine.fileSystem = openFileSystem(commandLine.image);
        } catch (const AtrError&) {
            return;  // no DOS this tool reads
        }
        FileSystem& fs = *commandLine.fileSystem;
        SCOPED_TRACE(path.filename().string() + ", " + command.name);
        commandLine.imageLoaded = true;
        const bool consistent = problemsOf(fs).empty();
        const auto before = readableFiles(fs);
        const Bytes original = commandLine.image.data;
        const std::string firstFile = firstPlainFile(fs);

        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        std::string refusal;
        try {
            command.run(commandLine, firstFile);
        } catch (const AtrError& error) {
            refusal = error.what();
        }
        ::testing::internal::GetCapturedStdout();
        ::testing::internal::GetCapturedStderr();
        // A refusal that ends the run leaves the image as it was, as does a read-only DOS.
        if (!refusal.empty() || fs.isReadOnly()) {
            EXPECT_EQ(commandLine.image.data, original) << refusal;
        }

        if (consistent) {
            const auto problems = problemsOf(fs);
            EXPECT_TRUE(problems.empty()) << problems.front();
        }
        const auto after = readableFiles(fs);
        for (const auto& [filePath, contents] : before) {
            const auto found = after.find(filePath);
            if (found != after.end()) {
                EXPECT_EQ(found->second, contents) << filePath;
            }
        }
        // The image reads back as the same DOS once saved.
        DiskImage saved;
        saved.loadBytes(commandLine.image.toBytes(), "saved.atr");
        EXPECT_EQ(openFileSystem(saved)->dosName(), fs.dosName());
    }

    TempDir dir;

protected:
    std::string hostFile() const { return (dir / "new.tst").string(); }
};

TEST_F(CorpusCommands, Add) {
    runOnEveryDisk({"-a", [&](CommandLine& c, const std::string&) { addFiles(c, hostFile()); }});
}

TEST_F(CorpusCommands, DeleteOneFile) {
    runOnEveryDisk({"-d", [](CommandLine& c, const std::string& first) {
                        if (!first.empty()) deleteFiles(c, first);
                    }});
}

TEST_F(CorpusCommands, DeleteEverythingThenUndelete) {
    runOnEveryDisk({"-d *.* -u *.*", [](CommandLine& c, const std::string&) {
                        deleteFiles(c, "*.*");
                        undeleteFiles(c, "*.*");
                    }});
}

TEST_F(CorpusCommands, Rename) {
    runOnEveryDisk({"-m", [](CommandLine& c, const std::string& first) {
                        if (!first.empty()) renameFiles(c, first, "RENAMED.TST");
                    }});
}

TEST_F(CorpusCommands, Autorun) {
    runOnEveryDisk({"-r", [](CommandLine& c, const std::string& first) {
                        if (!first.empty()) setAutorun(c, first, -1);
                    }});
}

TEST_F(CorpusCommands, MakeDirectory) {
    runOnEveryDisk(
        {"-k", [](CommandLine& c, const std::string&) { makeDirectoryPath(c, "NEWDIR\\SUB"); }});
}

}  // namespace
}  // namespace atr::test
