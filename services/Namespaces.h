#pragma once

// Namespaces of the freight platform's contracts, by role. The platform's own values (services
// and domain data contracts, enumerations) are placeholders until its published contracts are
// at hand: change them here only. The port-type, array and stream namespaces are the service
// runtime's standard ones.

namespace pendrec::services::ns {

// Default namespace of the port types: the four interfaces and their wrapper elements.
inline constexpr const char kPortType[] = "http://tempuri.org/";
// The services' own data contracts: operation results, return envelopes and pages.
inline constexpr const char kServices[] = "urn:freight-platform:contract-pending:services";
// The domain model's data contracts. The platform spreads them over one namespace per area;
// until the contracts say which type lives where, they share this one.
inline constexpr const char kDomain[] = "urn:freight-platform:contract-pending:domain";
// The domain model's enumerations.
inline constexpr const char kEnumerations[] = "urn:freight-platform:contract-pending:enumerations";
// Arrays of simple values (ArrayOfstring, ArrayOfint).
inline constexpr const char kArrays[] = "http://schemas.microsoft.com/2003/10/Serialization/Arrays";
// The stream contract's message namespace (StreamBody).
inline constexpr const char kMessage[] = "http://schemas.microsoft.com/Message";

} // namespace pendrec::services::ns
