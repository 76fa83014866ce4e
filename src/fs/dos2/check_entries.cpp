// Names of live entries that the DOS of a DOS 2 family disk cannot use. Atari DOS takes A-Z
// and 0-9, a letter first; MyDOS and the DOSes built on it take "_" too and names that begin
// with a digit. A disk whose boot sectors are another DOS's has only notes: its DOS may take
// more.
#include "fs/dos2/dos2_fs.h"
#include "fs/name_rules.h"

namespace atr {

void Dos2Fs::addNameFindings(std::vector<Finding>& findings) const {
    const bool atariDos =
        !isFreeDos && (variant_ == Dos2Variant::Dos1 || variant_ == Dos2Variant::Dos2 ||
                       variant_ == Dos2Variant::Dos25);
    NameRules rules{dosName(), atariDos ? "" : "_", atariDos, knowsDosConventions()};
    if (variant_ == Dos2Variant::UnknownVtoc) rules.dosKnown = false;
    for (const DirEntry& entry : listDirectory(false)) {
        const std::uint8_t* raw = entryAt(entry.dirLocation, entry.entryIndex);
        if (auto finding = nameFinding(entry.path, raw + 5, raw + 13, rules)) {
            findings.push_back(std::move(*finding));
        }
    }
}

}  // namespace atr
