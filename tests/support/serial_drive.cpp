/*
 * Plays a disk drive on the serial bus: a frame comes in, is checked and logged, and the whole
 * reply comes back as one byte string. answer() does not judge the speed itself, so the caller
 * asks listensAt() first. Damaged checksums are counted down in the drive's own copy of the
 * options, so its replies depend on earlier ones.
 */
#include "support/serial_drive.h"

namespace atr::test {

namespace {

// Command frame: device, command, sector (2 bytes), checksum.
constexpr std::size_t frameBytes = 5;
constexpr std::uint8_t driveOne = 0x31, readCommand = 0x52;
constexpr std::uint8_t ack = 'A', nak = 'N', complete = 'C';

}  // namespace

SerialDrive::SerialDrive(const DiskImage& disk, SerialDriveOptions options)
    : disk_(disk), options_(std::move(options)) {}

std::uint8_t SerialDrive::checksum(const std::uint8_t* bytes, std::size_t count) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        sum += bytes[i];
        // Adds the carry back at each step: 0xFF + 0x02 = 0x101 becomes 0x01 + 1 = 0x02.
        sum = (sum & 0xFF) + (sum >> 8);
    }
    return static_cast<std::uint8_t>(sum);
}

bool SerialDrive::listensAt(std::uint16_t divisor) const {
    return divisor == standardDivisor || (options_.highSpeed && divisor == options_.highSpeedIndex);
}

std::vector<std::uint8_t> SerialDrive::answer(const std::vector<std::uint8_t>& frame,
                                              std::uint16_t divisor) {
    // The size is tested first, as the other tests index into the frame. Frames dropped here do
    // not appear in commands().
    if (frame.size() != frameBytes || frame[0] != driveOne ||
        checksum(frame.data(), frameBytes - 1) != frame[frameBytes - 1]) {
        return {};
    }
    // The sector number comes low byte first: 0x68, 0x01 is sector 360.
    SerialCommand command{frame[1], static_cast<std::uint16_t>(frame[2] | frame[3] << 8), divisor,
                          false};
    const bool readable = command.command == readCommand && command.sector >= 1 &&
                          command.sector <= disk_.sectorCount && disk_.sectorSize == 128;
    command.answered = readable;
    // Logged before the refusal, so commands() also shows requests that got a NAK.
    commands_.push_back(command);
    if (!readable) return {nak};
    std::vector<std::uint8_t> bytes = {ack, complete};
    const auto sector = disk_.sector(command.sector);
    bytes.insert(bytes.end(), sector.begin(), sector.end());
    std::uint8_t sum = checksum(sector.data(), sector.size());
    const auto bad = options_.badChecksums.find(command.sector);
    // Counts down at high speed only: with a count of 2, the first two fast answers are damaged
    // and the third is good, while answers at standard speed use nothing up.
    if (divisor != standardDivisor && bad != options_.badChecksums.end() && bad->second > 0) {
        --bad->second;
        // XOR with a non-zero value changes every possible sum, so the checksum is sure to be
        // wrong.
        sum = static_cast<std::uint8_t>(sum ^ 0x5A);
    }
    bytes.push_back(sum);
    return bytes;
}

}  // namespace atr::test
