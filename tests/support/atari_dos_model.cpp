// The parts of the Atari model that a DOS needs: the OS's boot in its own order, sectors read
// and written at the disk's sector size, and CIO handing a program's calls to the handler that a
// DOS put into HATABS.
#include "support/atari_model.h"

namespace atr::test {

namespace {

// SIO device control block and CIO blocks (Atari OS User's Manual).
constexpr std::uint16_t ddevic = 0x0300, dunit = 0x0301, dcomnd = 0x0302, dstats = 0x0303,
                        dbuf = 0x0304, dtimlo = 0x0306, dbyt = 0x0308, daux = 0x030A,
                        dsktim = 0x0246, dsctln = 0x02D5, dvstat = 0x02EA;
constexpr std::uint8_t diskTimeout = 0x0F, sioStatus = 0x53;
constexpr std::uint8_t sioRead = 0x52, sioWrite = 0x57, sioPut = 0x50, directionIn = 0x40,
                       directionOut = 0x80, statusDone = 0x01;
constexpr std::uint16_t dosvec = 0x0A, dosini = 0x0C, memtop = 0x02E5, memlo = 0x02E7;
constexpr std::uint16_t hatabs = 0x031A, iocbBase = 0x0340, ziocb = 0x20, icidno = 0x2E;
constexpr int hatabsEntries = 12, iocbZeroPageBytes = 12;
// IOCB fields and CIO commands and statuses.
constexpr int ichid = 0, icdno = 1, iccom = 2, icsta = 3, icbal = 4, icbll = 8;
constexpr std::uint8_t cioOpen = 0x03, cioGetRecord = 0x05, cioGetBytes = 0x07, cioPutRecord = 0x09,
                       cioPutBytes = 0x0B, cioClose = 0x0C, cioStatus = 0x0D, iocbFree = 0xFF,
                       alreadyOpen = 0x81, endOfLine = 0x9B;
// The handler's vector table: OPEN, CLOSE, GET, PUT, STATUS, SPECIAL (addresses minus one).
enum HandlerRoutine {
    handlerOpen,
    handlerClose,
    handlerGet,
    handlerPut,
    handlerStatus,
    handlerSpecial
};
// Code of our own in the OS ROM area that the boot continuation returns to (AtariModel::bootTail):
// BCS to a BRK (the BOOT ERROR), JSR to a JMP through DOSINI, JMP through DOSVEC.
constexpr std::uint16_t bootTail = AtariModel::bootTail, callDosini = bootTail + 8,
                        bootError = bootTail + 11;
static_assert(AtariModel::afterDosini == bootTail + 5 && AtariModel::dosiniCall == bootTail + 2);
constexpr std::uint16_t handlerReturn = 0xE4F0;
// The screen and display list lie above MEMTOP, as the OS leaves them with a 40-column screen.
constexpr std::uint16_t displayListBytes = 0x20;

}  // namespace

BootOutcome AtariModel::bootDosUntil(std::uint16_t stopAddress) {
    BootOutcome outcome;
    Memory& m = *memory_;
    const auto first = disk_.sector(1);
    const std::uint32_t bootSectors = first[1];
    bootLoadAddress_ = static_cast<std::uint16_t>(first[2] | (first[3] << 8));
    if (disk_.sectorCount < bootSectors || bootSectors == 0 ||
        bootLoadAddress_ + bootSectors * 128 > 0x10000) {
        outcome.failure = "boot sector 1 names no loadable boot sectors";
        return outcome;
    }
    for (std::uint32_t n = 1; n <= bootSectors; ++n) {
        const auto bytes = diskSector(n);
        std::copy_n(bytes.begin(), 128, m.begin() + bootLoadAddress_ + (n - 1) * 128);
    }
    m[dosini] = first[4];
    m[dosini + 1] = first[5];
    // The device control block as the OS's reads of the boot sectors leave it.
    m[ddevic] = 0x31;
    m[dunit] = 1;
    m[dcomnd] = sioRead;
    m[dstats] = statusDone;
    m[dtimlo] = diskTimeout;
    m[dbyt] = 128;
    m[dbyt + 1] = 0;
    m[daux] = static_cast<std::uint8_t>(bootSectors);
    m[daux + 1] = 0;
    m[dsktim] = diskTimeout;
    m[memlo] = 0x00;
    m[memlo + 1] = 0x07;
    const std::uint16_t top = static_cast<std::uint16_t>(screenAddress() - displayListBytes - 1);
    m[memtop] = static_cast<std::uint8_t>(top & 0xFF);
    m[memtop + 1] = static_cast<std::uint8_t>(top >> 8);
    const std::uint8_t tail[] = {0xB0,
                                 bootError - (bootTail + 2),
                                 0x20,
                                 callDosini & 0xFF,
                                 callDosini >> 8,
                                 0x6C,
                                 dosvec,
                                 0x00,
                                 0x6C,
                                 dosini,
                                 0x00,
                                 0x00};
    std::copy(std::begin(tail), std::end(tail), m.begin() + bootTail);
    cpu_.sp = 0xFF;
    cpu_.push((bootTail - 1) >> 8);
    cpu_.push((bootTail - 1) & 0xFF);
    cpu_.pc = static_cast<std::uint16_t>(bootLoadAddress_ + 6);
    outcome.reached = runUntil(stopAddress, outcome);
    char brk[32];
    std::snprintf(brk, sizeof brk, "BRK at $%04X", bootError);
    if (outcome.failure == brk) outcome.failure = "BOOT ERROR";
    return outcome;
}

BootOutcome AtariModel::warmStart() {
    constexpr std::uint16_t warmst = 0x08;
    memory_->at(warmst) = 1;
    cpu_.pc = dosiniCall;
    return continueUntil(afterDosini);
}

std::span<const std::uint8_t> AtariModel::diskSector(std::uint32_t n) const {
    const auto written = writtenSectors_.find(n);
    if (written != writtenSectors_.end()) return written->second;
    return disk_.sector(n);
}

DiskImage AtariModel::writtenDisk() const {
    DiskImage disk = disk_;
    for (const auto& [n, bytes] : writtenSectors_) {
        std::copy(bytes.begin(), bytes.end(), disk.sector(n).begin());
    }
    return disk;
}

// DSKINV, the OS's disk handler: the block for drive commands as the OS completes it (the XL OS
// takes the sector length from DSCTLN; the status goes to DVSTAT), then SIO.
void AtariModel::prepareDiskCall() {
    Memory& m = *memory_;
    const std::uint8_t command = m[dcomnd];
    const bool status = command == sioStatus;
    const bool out = command == sioWrite || command == sioPut;
    const std::uint16_t length = status ? 4 : m[dsctln] | m[dsctln + 1] << 8 ? word(dsctln) : 128;
    m[ddevic] = 0x31;
    m[dstats] = out ? directionOut : directionIn;
    m[dtimlo] = status ? 2 : m[dsktim];
    if (status) {
        m[dbuf] = dvstat & 0xFF;
        m[dbuf + 1] = dvstat >> 8;
    }
    m[dbyt] = static_cast<std::uint8_t>(length & 0xFF);
    m[dbyt + 1] = static_cast<std::uint8_t>(length >> 8);
}

// A read or write of drive 1 as a drive answers it: whole sectors of their own length, and the
// drive's status. Anything else is left to answerSio, which refuses it.
bool AtariModel::answerSectorTransfer() {
    Memory& m = *memory_;
    const std::uint8_t command = m[dcomnd];
    const std::uint16_t sectorNumber = word(daux);
    const std::uint16_t buffer = word(dbuf);
    if (command == sioStatus && m[ddevic] == 0x31 && m[dunit] == 1 && word(dbyt) == 4 &&
        m[dstats] == directionIn && buffer + 4 <= 0x10000) {
        // Drive status: 256-byte sectors (bit 5), enhanced density (bit 7), the format timeout.
        m[buffer] = static_cast<std::uint8_t>((disk_.sectorSize == 256 ? 0x20 : 0) |
                                              (disk_.sectorCount == 1040 ? 0x80 : 0));
        m[buffer + 1] = 0xFF;
        m[buffer + 2] = 0xE0;
        m[buffer + 3] = 0;
        m[dstats] = statusDone;
        cpu_.y = statusDone;
        cpu_.setZeroNegative(statusDone);
        sio_.push_back({command, buffer, sectorNumber, statusDone});
        return true;
    }
    const bool reads = command == sioRead && m[dstats] == directionIn;
    const bool writes = (command == sioWrite || command == sioPut) && m[dstats] == directionOut;
    if (m[ddevic] != 0x31 || m[dunit] != 1 || !(reads || writes) || sectorNumber < 1 ||
        sectorNumber > disk_.sectorCount || word(dbyt) != disk_.sectorLength(sectorNumber) ||
        buffer + word(dbyt) > 0x10000) {
        return false;
    }
    if (reads) {
        const auto bytes = diskSector(sectorNumber);
        std::copy(bytes.begin(), bytes.end(), m.begin() + buffer);
    } else {
        writtenSectors_[sectorNumber] = Bytes(m.begin() + buffer, m.begin() + buffer + word(dbyt));
    }
    m[dstats] = statusDone;
    cpu_.y = statusDone;
    cpu_.setZeroNegative(statusDone);
    sio_.push_back({command, buffer, sectorNumber, statusDone});
    return true;
}

int AtariModel::handlerOfDevice(std::uint8_t device) const {
    const Memory& m = *memory_;
    for (int entry = 0; entry < hatabsEntries * 3; entry += 3) {
        if (m[hatabs + entry] == 0) return -1;
        if (m[hatabs + entry] == device) return entry;
    }
    return -1;
}

// Calls one routine of a handler as CIO does, with X the IOCB number times 16 and A the byte to
// put; returns the status the routine leaves in Y.
std::uint8_t AtariModel::callHandler(int entry, int routine, std::string& failure) {
    const Memory& m = *memory_;
    const std::uint16_t table = word(static_cast<std::uint16_t>(hatabs + entry + 1));
    cpu_.push((handlerReturn - 1) >> 8);
    cpu_.push((handlerReturn - 1) & 0xFF);
    cpu_.x = m[icidno];
    cpu_.pc = static_cast<std::uint16_t>(word(static_cast<std::uint16_t>(table + 2 * routine)) + 1);
    BootOutcome inside;
    if (!runUntil(handlerReturn, inside)) failure = "in a handler: " + inside.failure;
    return cpu_.y;
}

// CIO for the devices of HATABS: OPEN finds the device there; the IOCB keeps it until CLOSE.
// GET and PUT call the handler byte by byte, as CIO does, up to the buffer's length, an end of
// line for records, or an error.
bool AtariModel::answerHandlerCall(std::string& failure) {
    Memory& m = *memory_;
    const std::uint8_t x = cpu_.x;
    if ((x & 0x0F) != 0 || x >= 0x80) return false;
    const int channel = x >> 4;
    const std::uint16_t iocb = static_cast<std::uint16_t>(iocbBase + x);
    const std::uint8_t command = m[iocb + iccom];
    const std::uint16_t buffer = word(static_cast<std::uint16_t>(iocb + icbal));
    int entry = handlerOfIocb_[channel];
    if (command == cioOpen) {
        const int device = handlerOfDevice(m[buffer]);
        if (device < 0) return false;
        if (entry >= 0) {
            cpu_.y = alreadyOpen;
            m[iocb + icsta] = alreadyOpen;
            cpu_.setZeroNegative(cpu_.y);
            return true;
        }
        entry = device;
        m[iocb + ichid] = static_cast<std::uint8_t>(entry);
        const std::uint8_t unit = m[buffer + 1];
        m[iocb + icdno] = unit >= '1' && unit <= '9' ? unit - '0' : 1;
    } else if (entry < 0) {
        return false;
    }
    std::copy_n(m.begin() + iocb, iocbZeroPageBytes, m.begin() + ziocb);
    m[icidno] = x;
    std::uint8_t status = 0;
    std::uint16_t done = 0;
    const std::uint16_t length = word(static_cast<std::uint16_t>(iocb + icbll));
    std::uint8_t byte = cpu_.a;
    switch (command) {
        case cioOpen:
            status = callHandler(entry, handlerOpen, failure);
            handlerOfIocb_[channel] = status < 0x80 ? entry : -1;
            if (status >= 0x80) m[iocb + ichid] = iocbFree;
            break;
        case cioClose:
            status = callHandler(entry, handlerClose, failure);
            handlerOfIocb_[channel] = -1;
            m[iocb + ichid] = iocbFree;
            break;
        case cioGetRecord:
        case cioGetBytes:
            do {
                status = callHandler(entry, handlerGet, failure);
                if (status >= 0x80 || !failure.empty()) break;
                byte = cpu_.a;
                if (length != 0) m[buffer + done] = byte;
                ++done;
            } while (done < length && !(command == cioGetRecord && byte == endOfLine));
            break;
        case cioPutRecord:
        case cioPutBytes:
            do {
                cpu_.a = length == 0 ? byte : m[buffer + done];
                status = callHandler(entry, handlerPut, failure);
                if (status >= 0x80 || !failure.empty()) break;
                ++done;
            } while (done < length &&
                     !(command == cioPutRecord && m[buffer + done - 1] == endOfLine));
            break;
        case cioStatus:
            status = callHandler(entry, handlerStatus, failure);
            break;
        default:
            status = callHandler(entry, handlerSpecial, failure);
            break;
    }
    if (command != cioOpen && command != cioClose && command != cioStatus && command < 0x0E &&
        length != 0) {
        m[iocb + icbll] = static_cast<std::uint8_t>(done & 0xFF);
        m[iocb + icbll + 1] = static_cast<std::uint8_t>(done >> 8);
    }
    m[iocb + icsta] = status;
    cpu_.a = byte;
    cpu_.x = x;
    cpu_.y = status;
    cpu_.setZeroNegative(status);
    cio_.push_back({static_cast<std::uint8_t>(channel), command, ""});
    return true;
}

}  // namespace atr::test
