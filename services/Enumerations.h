#pragma once

// The enumerations of the freight platform's contracts, shared by the four bindings. Each
// binding registers its own copy of those it uses.

#include <span>
#include <string_view>

namespace pendrec::services {

struct EnumerationEntry {
    const char* name;
    // Members in contract order, separated by blanks; empty while waiting for the published
    // contract.
    const char* members;
};

std::span<const EnumerationEntry> enumerationCatalogue();
const EnumerationEntry* findEnumeration(std::string_view name);

} // namespace pendrec::services
