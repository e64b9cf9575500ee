#pragma once

// One binding's contract as a compact constant table, from which BindingLoader makes every
// registration. Names are separated by blanks. A type is named by its contract name: a simple
// type ("string", "int", "long", "boolean", "double", "decimal", "dateTime"), or a complex type,
// page, envelope, array, enumeration or "StreamBody" of the same binding.
//
// What the published contract has not given yet stays out of the table: a listed complex type
// without members, an operation without signature, a result left empty. Those entries are
// registered as waiting for the contract, and the published counts say how much is missing.

#include <span>

namespace pendrec::services {

struct Signature {
    const char* operation;
    const char* params; // "name:type name:type ..." in order
    const char* result; // the envelope type; empty while waiting for the contract
};

// Members of a listed complex type, where known: "name:type ..." in contract order.
struct TypeMembers {
    const char* type;
    const char* members;
};

// A generic instantiation: a page ("PaginacaoOf…", argument = item type) or a return envelope
// ("RetornoOf…", argument = the type of Objeto).
struct Instantiation {
    const char* name;
    const char* argument;
};

// Figures of the published contract.
struct PublishedCounts {
    int operations;
    int complexTypes;
    int arrays;
    int enumerations;
};

struct BindingContract {
    const char* interfaceName;
    const char* identifier;
    PublishedCounts published;
    const char* operations; // every operation, in the order of the interface
    std::span<const Signature> signatures;
    const char* complexTypes; // in the order of registration
    std::span<const TypeMembers> members;
    std::span<const Instantiation> pages;
    std::span<const Instantiation> envelopes;
    const char* arrays;       // item types; each array is "ArrayOf" + item
    const char* enumerations; // names from the enumeration catalogue
    bool streamBody;
};

// The four bindings, in the order they are listed.
std::span<const BindingContract* const> bindingContracts();

} // namespace pendrec::services
