#pragma once
// Drive 1 as it answers command frames that a program sends over POKEY itself: a read command
// gets ACK, COMPLETE and the sector's data frame, any other command a NAK. A drive with high
// speed takes frames at the standard speed and at its high-speed index and answers at the speed
// of the frame; any other speed is noise to it. (SIO calls through the OS are answered by the
// Atari model directly.)
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "image/disk_image.h"

namespace atr::test {

struct SerialDriveOptions {
    bool highSpeed = false;  // answers SIO command $3F with highSpeedIndex
    std::uint8_t highSpeedIndex = 0x10;
    // Data frames at high speed whose checksum is wrong: sector -> how many answers, the first
    // ones, are damaged.
    std::map<std::uint16_t, int> badChecksums;
};

// A command frame the drive received.
struct SerialCommand {
    std::uint8_t command = 0;
    std::uint16_t sector = 0;
    std::uint16_t divisor = 0;  // the POKEY divisor it came at
    bool answered = false;
};

class SerialDrive {
public:
    static constexpr std::uint16_t standardDivisor = 0x28;  // 19200 bit/s

    SerialDrive(const DiskImage& disk, SerialDriveOptions options);

    // Whether the drive hears bytes sent at `divisor`.
    bool listensAt(std::uint16_t divisor) const;
    // The drive's answer to a frame of five bytes that came at `divisor`: ACK (or NAK), then
    // for a read COMPLETE, the 128 bytes and their checksum. Empty when the frame is not for
    // drive 1 or its checksum is wrong: the drive stays silent.
    std::vector<std::uint8_t> answer(const std::vector<std::uint8_t>& frame, std::uint16_t divisor);

    const std::vector<SerialCommand>& commands() const { return commands_; }
    const SerialDriveOptions& options() const { return options_; }

    // SIO's checksum: the sum of the bytes with every carry added back.
    static std::uint8_t checksum(const std::uint8_t* bytes, std::size_t count);

private:
    const DiskImage& disk_;
    SerialDriveOptions options_;
    std::vector<SerialCommand> commands_;
};

}  // namespace atr::test
