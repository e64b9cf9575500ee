// What a password costs a login: the PBKDF2-HMAC-SHA256 key a client derives to answer the
// server's challenge, at the count hashes had before (4,096) and at the one new hashes get
// (PasswordHash::defaultIterations(), 600,000 unless KOVRA_PASSWORD_ITERATIONS says otherwise).
// A pendrec-host run derives two keys (the login and the role), three at the login that makes a
// weaker hash anew.
#include "erp/PasswordHash.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

int main() {
    for (const unsigned iterations : {4096u, kovra::PasswordHash::defaultIterations()}) {
        const std::string text = "0123456789abcdef0123456789abcdef:" + std::to_string(iterations) +
                                 ":" + std::string(32, 'a');
        double best = 1e9;
        for (int run = 0; run < 5; ++run) {
            const auto start = std::chrono::steady_clock::now();
            kovra::PasswordHash::answerChallenge(text, "a-demo-password");
            best = std::min(
                best,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        std::printf("PBKDF2-HMAC-SHA256, %u iterations: %.1f ms a key (best of 5)\n", iterations,
                    best * 1000);
    }
}
