#pragma once

#include <QString>
#include <QStringView>
#include <vector>

namespace pendrec::db {

enum class TokenKind {
    Space,
    Comment,     // -- to end of line, or /* ... */
    String,      // '...' with '' inside
    QuotedName,  // "..." with "" inside
    Number,      // 12, 1.5, .5, 1e3
    Name,        // an identifier, with its dotted parts: KOVRA_FIN.PKG.ROUTINE, VT.CODIGO
    Placeholder, // ?N
    Symbol,      // operators and punctuation; ||, <=, >=, <>, !=, ^=, := are one token
};

struct Token {
    TokenKind kind;
    int pos;
    int len;
};

// Splits SQL text into tokens; concatenating the tokens gives back the text exactly.
// Unterminated strings and comments run to the end of the text.
class SqlTokenizer {
public:
    static std::vector<Token> tokenize(QStringView text);
    static bool isSignificant(const Token& t) {
        return t.kind != TokenKind::Space && t.kind != TokenKind::Comment;
    }
};

} // namespace pendrec::db
