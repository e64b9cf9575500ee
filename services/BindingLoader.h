#pragma once

// Registers a binding's contract table with the SOAP runtime's two registries: the interface,
// then its operations, then its types. Every binding calls it from its own start-up, so the
// registrations are done when the library has loaded.

#include "services/BindingContract.h"

#include <QStringList>

namespace pendrec::services {

class BindingLoader {
public:
    // Registers contract. A table naming a type it does not hold is a fault in the table: the
    // entry concerned is registered without that type and the fault is kept in problems().
    static bool registerBinding(const BindingContract& contract);

    // Table faults met so far (empty when every table is sound).
    static const QStringList& problems();
};

} // namespace pendrec::services
