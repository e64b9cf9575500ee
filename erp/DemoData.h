#pragma once

#include "erp/DemoOptions.h"

#include <cstdint>

namespace kovra {

class RowSink;

// The demo rows, deterministic for the same titles, seed and options (reference date included),
// written into the sink table by table, then sink.finish(). The credential tables take fresh
// salts each time. The tables exist already; keys are written explicitly except the settlements'
// and the collection instructions', which take the next generated key in writing order.
DemoSummary generateDemoData(RowSink& sink, long long titles, std::uint64_t seed,
                             const DemoOptions& options);

// Options ready for generateDemoData: the demo password is options.demoPassword, or
// KOVRA_DEMO_PASSWORD when that is empty; throws std::runtime_error without either, or for a
// negative count.
DemoOptions resolveDemoOptions(const DemoOptions& options, long long titles);

} // namespace kovra
