// The manual page: it names every switch the program knows, and groff reads it without a
// warning.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "app/dispatch.h"
#include "support/run_vorka.h"
#include "support/temp_dir.h"

namespace atr::test {
namespace {

std::filesystem::path manPage() {
    return testsDirectory().parent_path() / "doc" / "vorka.1";
}

// A line in bold that begins with the switch, as the tag of its entry: ".BI \-e file".
bool namesSwitch(const std::string& page, const std::string& name) {
    std::istringstream lines(page);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t dash = line.find(" \\-" + name);
        if (line.rfind(".B", 0) != 0 || dash == std::string::npos || dash > 3) continue;
        const std::size_t after = dash + 3 + name.size();
        if (after == line.size() || !std::isalnum(static_cast<unsigned char>(line[after]))) {
            return true;
        }
    }
    return false;
}

TEST(ManPage, NamesEverySwitch) {
    const std::string page = readText(manPage());
    ASSERT_FALSE(page.empty());
    std::vector<std::string> names = switchNames();
    names.insert(names.end(), {"w", "s", "h"});
    for (const std::string& name : names)
        EXPECT_TRUE(namesSwitch(page, name)) << "-" + name;
    EXPECT_FALSE(namesSwitch(page, "q"));
}

TEST(ManPage, GroffReadsItWithoutWarnings) {
#ifdef _WIN32
    GTEST_SKIP() << "groff runs on the build machine; the Linux suite checks the page";
#else
    if (std::system("groff -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "groff not installed";
    const std::string command = "groff -man -ww -z '" + manPage().string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        output += buffer;
    EXPECT_EQ(::pclose(pipe), 0);
    EXPECT_EQ(output, "");
#endif
}

}  // namespace
}  // namespace atr::test
