#pragma once
// Where extraction puts an in-image entry on the host, and the letter-case collision rule.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace atr {

// The host levels of entryPath below the output directory: the part up to baseDirectory is
// dropped, each remaining "\" level is one host level, escaped as extractionHostPath says; empty
// levels are left out.
std::vector<std::string> extractionLevels(const std::string& entryPath,
                                          const std::string& baseDirectory);

// Host levels joined with the host separator.
std::string joinHostLevels(const std::vector<std::string>& levels, std::size_t count);

// The host path of entryPath below outputDirectory. The part up to baseDirectory is dropped;
// each remaining "\" level becomes a host directory. A level of dots only has each dot written
// as "%2E", so no name on the disk can reach outside the output directory.
std::filesystem::path extractionHostPath(const std::filesystem::path& outputDirectory,
                                         const std::string& entryPath,
                                         const std::string& baseDirectory);

// Claims hostPath in `written` (lower-cased paths of this run). When another letter case of it
// was written before, returns the first free NAME_2.EXT, NAME_3.EXT, ... instead.
std::filesystem::path claimHostPath(std::set<std::string>& written,
                                    const std::filesystem::path& hostPath);

}  // namespace atr
