#include "erp/PasswordHash.h"
#include "erp/pg/KovraErpPg.h"

#include <libpq-fe.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace kovra {

namespace {

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

std::vector<unsigned char> fromHex(const std::string& hex) {
    auto nibble = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::vector<unsigned char> out;
    if (hex.size() % 2 != 0)
        return {};
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return {};
        out.push_back(static_cast<unsigned char>(hi << 4 | lo));
    }
    return out;
}

// One statement with text parameters; the first value of its result, or the server's message.
std::string call(pg_conn* conn, const char* sql, const std::string& a, const std::string& b) {
    const char* values[] = {a.c_str(), b.c_str()};
    const Result r(PQexecParams(conn, sql, 2, nullptr, values, nullptr, nullptr, 0), &PQclear);
    if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
        const char* primary = r ? PQresultErrorField(r.get(), PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        throw std::runtime_error(primary ? primary : PQerrorMessage(conn));
    }
    return PQntuples(r.get()) > 0 && !PQgetisnull(r.get(), 0, 0) ? PQgetvalue(r.get(), 0, 0)
                                                                 : std::string();
}

void prove(pg_conn* conn, const char* kind, const char* sql, const std::string& name,
           const std::string& password) {
    const std::string challenge = call(conn, "SELECT sys.desafio($1, $2)", kind, name);
    call(conn, sql, name, challengeAnswer(challenge, password));
}

} // namespace

std::string challengeAnswer(const std::string& challenge, const std::string& password) {
    const auto first = challenge.find(':');
    const auto second = challenge.find(':', first == std::string::npos ? first : first + 1);
    if (first == std::string::npos || second == std::string::npos)
        throw std::runtime_error("the server's login challenge is malformed");
    const std::string salt = challenge.substr(0, first);
    const unsigned long iterations = std::stoul(challenge.substr(first + 1, second - first - 1));
    const std::vector<unsigned char> key =
        fromHex(PasswordHash::derive(password, salt, static_cast<unsigned>(iterations)));
    const std::vector<unsigned char> nonce = fromHex(challenge.substr(second + 1));
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (nonce.empty() || !HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), nonce.data(),
                               nonce.size(), mac, &length))
        throw std::runtime_error("the server's login challenge is malformed");
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[mac[i] >> 4];
        out += hex[mac[i] & 15];
    }
    return out;
}

void erpLogin(pg_conn* conn, const std::string& user, const std::string& password) {
    prove(conn, "USUARIO", "SELECT sys.login($1, $2)", user, password);
}

void erpSetRole(pg_conn* conn, const std::string& role, const std::string& password) {
    prove(conn, "ROLE", "SELECT sys.set_role($1, $2)", role, password);
}

} // namespace kovra
