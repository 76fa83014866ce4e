#pragma once
// A CommandLine whose image is open on a FakeFs, for calling handlers directly and capturing
// what they print.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/command_line.h"
#include "support/error_of.h"
#include "support/fake_fs.h"
#include "support/temp_dir.h"

namespace atr::test {

struct HandlerOutput {
    std::string out;
    std::string err;
    std::string thrown;  // message of an AtrError that escaped the handler, "" when none
};

class FakeImageTest : public ::testing::Test {
protected:
    FakeImageTest() {
        commandLine.imagePath = "test.atr";
        commandLine.image = makeBlankImage(128, 720);
        auto engine = std::make_unique<FakeFs>(commandLine.image);
        fake = engine.get();
        commandLine.fileSystem = std::move(engine);
        commandLine.imageLoaded = true;
    }

    HandlerOutput capture(const std::function<void()>& handler) {
        HandlerOutput output;
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const std::string error = errorOf(handler);
        output.thrown = error == "no error" ? "" : error;
        output.out = ::testing::internal::GetCapturedStdout();
        output.err = ::testing::internal::GetCapturedStderr();
        return output;
    }

    CommandLine commandLine;
    FakeFs* fake = nullptr;
    TempDir dir;
};

}  // namespace atr::test
