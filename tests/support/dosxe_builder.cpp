/*
 * Formats a DOS XE image and fills it through 256-byte clusters, whatever the sector size. Changes
 * read a cluster into memory, patch it and write it back, so each step sees the one before.
 * Allocation goes strictly upwards from the cluster after the root and brings the map and free
 * counter in cluster 4 up to date. Files and directories take their clusters first and are entered
 * in the parent directory last, so a full parent throws when the clusters are already taken.
 */
#include "support/dosxe_builder.h"

#include <algorithm>
#include <stdexcept>

namespace atr::test {

namespace {

constexpr std::size_t entrySize = 49;

void putWord(Bytes& bytes, std::size_t at, std::uint32_t value) {
    putLe16(&bytes[at], value);
}

}  // namespace

// Sector 1: +0 $58, +1 3, +7 1840, +24 total clusters, +29 root cluster, +34 "R",
// +46 sector size high byte first. Cluster 4: +2 total clusters, +4 free clusters, +6 the
// allocation map (bit 0x80 >> k % 8 of byte k / 8 set when cluster k is free).
DosXeBuilder::DosXeBuilder(std::uint16_t sectorSize, std::uint32_t sectorCount)
    : image_(makeBlankImage(sectorSize, sectorCount)),
      totalClusters_(sectorSize == 256 ? sectorCount : sectorCount / 2) {
    auto boot = image_.sector(1);
    boot[0] = 0x58;
    boot[1] = 3;
    putLe16(&boot[7], 1840);
    putLe16(&boot[24], totalClusters_);
    boot[29] = rootCluster;
    boot[34] = 0x52;
    boot[46] = static_cast<std::uint8_t>(sectorSize >> 8);
    boot[47] = static_cast<std::uint8_t>(sectorSize & 0xFF);
    Bytes header = cluster(4);
    putWord(header, 2, totalClusters_);
    writeCluster(4, header);
    // Clusters 0 to 5 stay marked used. A disk of 720 sectors of 128 bytes has 360 clusters, so 6
    // to 359 become free and the counter starts at 354.
    for (std::uint32_t k = nextCluster_; k < totalClusters_; ++k)
        setFree(k, true);
    setFreeClusters();
}

Bytes DosXeBuilder::cluster(std::uint32_t k) const {
    Bytes bytes;
    // With 128-byte sectors cluster k is sectors 2k and 2k + 1, so cluster 4 is sectors 8 and 9;
    // with 256-byte sectors it is sector k.
    const std::uint32_t first = image_.sectorSize == 128 ? 2 * k : k;
    const std::uint32_t last = image_.sectorSize == 128 ? first + 1 : first;
    for (std::uint32_t n = first; n <= last; ++n) {
        const auto sector = image_.sector(n);
        bytes.insert(bytes.end(), sector.begin(), sector.end());
    }
    // Callers index up to byte 255, so a shorter result is filled up with zeros.
    bytes.resize(256, 0);
    return bytes;
}

// The bytes must cover all sectors of the cluster, since each sector is copied in full.
void DosXeBuilder::writeCluster(std::uint32_t k, const Bytes& bytes) {
    const std::uint32_t first = image_.sectorSize == 128 ? 2 * k : k;
    const std::uint32_t last = image_.sectorSize == 128 ? first + 1 : first;
    std::size_t at = 0;
    for (std::uint32_t n = first; n <= last; ++n) {
        auto sector = image_.sector(n);
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), sector.size(), sector.begin());
        at += sector.size();
    }
}

void DosXeBuilder::setFreeClusters() {
    // Counts from the allocation position, not from the map. Each allocation comes through here,
    // so a value set by setFreeCounter lasts only until the next one.
    setFreeCounter(totalClusters_ - nextCluster_);
}

void DosXeBuilder::setFreeCounter(std::uint32_t clusters) {
    Bytes header = cluster(4);
    putWord(header, 4, clusters);
    writeCluster(4, header);
}

void DosXeBuilder::setFree(std::uint32_t k, bool free) {
    Bytes header = cluster(4);
    // The highest bit is the lowest cluster: k = 10 is bit 0x20 of header byte 7. The map starts
    // at byte 6 of a 256-byte cluster, so k must stay below 2000.
    const auto bit = static_cast<std::uint8_t>(0x80 >> (k % 8));
    header[6 + k / 8] =
        static_cast<std::uint8_t>(free ? header[6 + k / 8] | bit : header[6 + k / 8] & ~bit);
    writeCluster(4, header);
}

std::uint32_t DosXeBuilder::allocateCluster() {
    if (nextCluster_ >= totalClusters_) throw std::runtime_error("DOS XE fixture is full");
    // The map is not consulted: a cluster that a test marked used by hand is still handed out when
    // its turn comes.
    const std::uint32_t k = nextCluster_++;
    setFree(k, false);
    setFreeClusters();
    return k;
}

Bytes DosXeBuilder::entry(const std::string& name, const std::string& extension,
                          std::uint8_t flags) {
    Bytes bytes(entrySize, 0);
    bytes[0] = flags;
    std::fill_n(bytes.begin() + 1, 11, ' ');
    std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 8), bytes.begin() + 1);
    std::copy_n(extension.begin(), std::min<std::size_t>(extension.size(), 3), bytes.begin() + 9);
    return bytes;
}

std::uint32_t DosXeBuilder::addEntry(std::uint32_t directoryCluster, const Bytes& entry) {
    Bytes directory = cluster(directoryCluster);
    std::uint32_t slot = 0;
    // Five entries of 49 bytes fill bytes 0-244, clear of the link at 248. A zero flags byte marks
    // a free slot, so an entry added with flags 0 is overwritten by the next one. The link is not
    // followed; a full cluster throws.
    while (slot < 5 && directory[slot * entrySize] != 0)
        ++slot;
    if (slot == 5) throw std::runtime_error("DOS XE fixture directory cluster is full");
    std::copy(entry.begin(), entry.end(), directory.begin() + slot * entrySize);
    writeCluster(directoryCluster, directory);
    return slot;
}

// Entry: +12 full 250-byte clusters, +14 bytes in the last one, +19 map cluster words, +45 date.
std::uint32_t DosXeBuilder::addFile(std::uint32_t directoryCluster, const std::string& name,
                                    const std::string& extension, const Bytes& contents,
                                    std::uint8_t flags, std::uint16_t date) {
    const std::size_t dataClusters = (contents.size() + 249) / 250;
    std::vector<std::uint32_t> maps;
    // Each map cluster lists up to 125 data clusters and is allocated just before them: on a fresh
    // disk a 300-byte file gets map 6 and data 7 and 8.
    for (std::size_t done = 0; done < dataClusters; done += 125) {
        const std::uint32_t mapCluster = allocateCluster();
        maps.push_back(mapCluster);
        Bytes map(256, 0);
        for (std::size_t j = 0; j < 125 && done + j < dataClusters; ++j) {
            const std::uint32_t dataCluster = allocateCluster();
            putWord(map, 2 * j, dataCluster);
            // Bytes past the contents, including the last six of each cluster, hold 0xEE, so they
            // differ from zero fill when a reader returns too much.
            Bytes data(256, 0xEE);
            const std::size_t start = (done + j) * 250;
            const std::size_t length = std::min<std::size_t>(250, contents.size() - start);
            std::copy_n(contents.begin() + static_cast<std::ptrdiff_t>(start), length,
                        data.begin());
            writeCluster(dataCluster, data);
        }
        writeCluster(mapCluster, map);
    }
    // Twelve map words fill entry bytes 19-42, short of the date at 45; that allows 375000 bytes.
    if (maps.size() > 12) throw std::runtime_error("DOS XE fixture file is too long");
    Bytes raw = entry(name, extension, flags);
    // For 300 bytes this stores 1 full cluster and 50 bytes; for 500 it stores 2 and 0.
    putWord(raw, 12, static_cast<std::uint32_t>(contents.size() / 250));
    raw[14] = static_cast<std::uint8_t>(contents.size() % 250);
    for (std::size_t i = 0; i < maps.size(); ++i)
        putWord(raw, 19 + 2 * i, maps[i]);
    // The date goes in high byte first, unlike the words written by putWord.
    raw[45] = static_cast<std::uint8_t>(date >> 8);
    raw[46] = static_cast<std::uint8_t>(date & 0xFF);
    addEntry(directoryCluster, raw);
    return maps.empty() ? 0 : maps.front();
}

std::uint32_t DosXeBuilder::addDirectory(std::uint32_t directoryCluster, const std::string& name,
                                         std::uint8_t flags) {
    const std::uint32_t first = allocateCluster();
    Bytes raw = entry(name, "", flags);
    // For a directory this word points straight at its first directory cluster, with no map
    // cluster between.
    putWord(raw, 19, first);
    addEntry(directoryCluster, raw);
    return first;
}

std::uint32_t DosXeBuilder::extendDirectory(std::uint32_t lastCluster) {
    const std::uint32_t next = allocateCluster();
    linkDirectory(lastCluster, next);
    return next;
}

void DosXeBuilder::linkDirectory(std::uint32_t from, std::uint32_t to) {
    Bytes directory = cluster(from);
    putWord(directory, 248, to);
    writeCluster(from, directory);
}

}  // namespace atr::test
