#pragma once
// What every fuzz target shares. A target is one file that defines LLVMFuzzerTestOneInput; it is
// linked with libFuzzer in the fuzzing build and with replay_main.cpp in every other build, so
// that its crash corpus and seeds run as ordinary tests.
//
// A target returns normally for inputs the program rejects with an AtrError; any other outcome
// that the program must never show (another exception, a broken promise of the code) ends the
// run through fuzzFailure, which aborts so that libFuzzer keeps the input.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <span>
#include <string>
#include <utility>

#include "fs/atr_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace atr::fuzz {

[[noreturn]] void fuzzFailure(const std::string& what);

// Runs `step`; an AtrError is the program's answer to bad input and returns false, anything
// else is a failure.
template <typename Step>
bool runStep(const char* name, Step&& step) {
    try {
        std::forward<Step>(step)();
        return true;
    } catch (const AtrError&) {
        return false;
    } catch (const std::exception& error) {
        fuzzFailure(std::string(name) + ": not an AtrError: " + error.what());
    }
}

// Whether the disks that the engines' successful changes leave are judged (still recognised,
// listed, the added file read back, the consistency checker content). On by default; the
// environment variable VORKA_FUZZ_CHECKS=0 turns it off, so that the rest can be fuzzed while
// such findings wait for their fix.
bool writesJudged();

// A directory of this process for the targets that must go through host files (the NoDOS
// builder and the settings reader read paths); in memory where the host offers that.
const std::filesystem::path& scratchDirectory();
void writeScratchFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace atr::fuzz
