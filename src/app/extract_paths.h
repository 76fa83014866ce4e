#pragma once
// Where extraction puts an in-image entry on the host, and the letter-case collision rule.
#include <set>
#include <string>
#include <vector>

#include "platform/host_path.h"

namespace atr {

// The host levels of entryPath below the output directory: the part up to baseDirectory is
// dropped, each remaining "\" level is one host level, escaped as extractionHostPath says; empty
// levels are left out.
std::vector<host::Path> extractionLevels(const std::string& entryPath,
                                         const std::string& baseDirectory);

// The first `count` levels below `base`, joined with the host separator.
host::Path joinHostLevels(const host::Path& base, const std::vector<host::Path>& levels,
                          std::size_t count);

// The host path of entryPath below outputDirectory. The part up to baseDirectory is dropped;
// each remaining "\" level becomes a host directory. A level of dots only has each dot written
// as "%2E", so no name on the disk can reach outside the output directory.
host::Path extractionHostPath(const host::Path& outputDirectory, const std::string& entryPath,
                              const std::string& baseDirectory);

// Claims hostPath in `written` (lower-cased paths of this run). When another letter case of it
// was written before, returns the first free NAME_2.EXT, NAME_3.EXT, ... instead.
host::Path claimHostPath(std::set<host::Path>& written, const host::Path& hostPath);

}  // namespace atr
