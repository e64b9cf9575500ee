#pragma once

// What the demo data is made of, for either engine: the options that shape it and the counts it
// wrote.

#include <string>

namespace kovra {

struct DemoOptions {
    // Clear role password for KOVRA_USER; only its salted hash is stored. Empty: no password is
    // stored and every SET ROLE fails.
    std::string rolePassword;
    // The demo login; every demo user gets this password (stored hashed). The password has no
    // built-in value: it is a deployment setting (KOVRA_DEMO_PASSWORD).
    std::string demoUser = "DEMO";
    std::string demoPassword;
    bool unifiedChartOfAccounts = true; // KOVRA.CONFIG_KOVRA.PLANO_CONTAS_UNIFICADO 1 or 0
    std::string referenceDate;          // "YYYY-MM-DD" the data is centred on; empty: today
    std::string documentLabel;          // NOMENCLATURA_REGISTRO_EXTERIOR; empty: null
    bool overwrite = false;             // replace an existing file

    // KOVRA_ROLE_PASSWORD, KOVRA_DEMO_USER and KOVRA_DEMO_PASSWORD; an unset user stays "DEMO",
    // unset passwords stay empty.
    static DemoOptions fromEnvironment();
};

struct DemoSummary {
    long long titles = 0;
    long long settlements = 0;
    long long instructions = 0;
    long long customers = 0;
};

} // namespace kovra
