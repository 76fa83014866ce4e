// Which names a DOS cannot use: bytes no DOS takes are problems, characters other tools write but
// this DOS may not take are notes, and a DOS that is not known only gets notes.
#include "fs/name_rules.h"

#include <gtest/gtest.h>

namespace atr::test {
namespace {

const NameRules atariDos{"Atari DOS 2", "", true, true};
const NameRules myDos{"MyDOS", "_", false, true};
const NameRules unknownDos{"Atari DOS 2", "", true, false};

struct Case {
    const char* fields;  // 8 + 3 bytes
    const NameRules* rules;
    const char* message;  // "" for no finding
    bool note;
};

TEST(NameRules, ProblemsNotesAndNothing) {
    const Case cases[] = {
        {"GAME    COM", &atariDos, "", false},
        {"A1      BAS", &atariDos, "", false},
        {"GAME    1  ", &atariDos, "", false},  // a digit may begin the extension
        {"GAME_1  COM", &myDos, "", false},
        {"1GAME   COM", &myDos, "", false},
        {"GAME_1  COM", &atariDos, "X has a name Atari DOS 2 may not accept: \"_\"", true},
        {"1GAME   COM", &atariDos, "X has a name Atari DOS 2 may not accept: a digit first", true},
        {"Game    COM", &myDos, "X has a name MyDOS may not accept: \"a\"", true},
        {"GAME@   COM", &myDos, "X has a name MyDOS may not accept: \"@\"", true},
        {"GAME    C-M", &myDos, "X has a name MyDOS may not accept: \"-\"", true},
        {"GAME\xC1   COM", &myDos, "X has a name MyDOS may not accept: byte $C1", true},
        {"GA ME   COM", &myDos, "X has a name DOS cannot use: a space inside", false},
        {" GAME   COM", &myDos, "X has a name DOS cannot use: a space inside", false},
        {"GAME    C M", &myDos, "X has a name DOS cannot use: a space inside", false},
        {"        COM", &myDos, "X has a name DOS cannot use: no name", false},
        {"GA\x1BME   COM", &myDos, "X has a name DOS cannot use: byte $1B", false},
        {"GAME\x9B   COM", &myDos, "X has a name DOS cannot use: byte $9B", false},
        {"GAME    C\0M", &myDos, "X has a name DOS cannot use: byte $00", false},
        {"GA?E    COM", &myDos, "X has a name DOS cannot use: \"?\"", false},
        {"GAME    C.M", &myDos, "X has a name DOS cannot use: \".\"", false},
        // A problem outranks a note in the same name.
        {"1G*ME   COM", &atariDos, "X has a name DOS cannot use: \"*\"", false},
        {"GA?E    COM", &unknownDos, "X has a name the DOS of this disk may not accept: \"?\"",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.fields);
        const std::optional<Finding> found = nameFinding("X", bytes, bytes + 8, *c.rules);
        if (*c.message == '\0') {
            EXPECT_FALSE(found.has_value()) << found->message;
            continue;
        }
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->kind, "name");
        EXPECT_EQ(found->place, "X");
        EXPECT_EQ(found->message, c.message);
        EXPECT_EQ(found->note, c.note);
    }
}

}  // namespace
}  // namespace atr::test
