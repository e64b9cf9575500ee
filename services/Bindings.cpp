/*
 * Gathers the four contract tables, which are only declared here, into one constant array of
 * pointers that callers see as a span.
 */
#include "services/BindingContract.h"

namespace pendrec::services {

extern const BindingContract kICargas;
extern const BindingContract kINFe;
extern const BindingContract kIMDFe;
extern const BindingContract kICTe;

namespace {

constexpr const BindingContract* kContracts[] = {&kICargas, &kINFe, &kIMDFe, &kICTe};

} // namespace

std::span<const BindingContract* const> bindingContracts() {
    return kContracts;
}

} // namespace pendrec::services
