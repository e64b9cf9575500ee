/*
 * Cuts SQL text into tokens in one left-to-right pass. The branches look at the current character
 * and the one after it, find where the token ends and hand that end to a shared closure, which
 * records the token and moves the position on. Every character lands in exactly one token, blanks
 * and comments included, so callers can cut the original text by position and length.
 */
#include "platform/db/SqlTokenizer.h"

namespace pendrec::db {

namespace {

bool isNameStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_');
}
bool isNamePart(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') ||
           c == QLatin1Char('#');
}
bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Expects i on the opening quote and returns the index just past the closing one. A doubled quote
// is content, so both characters are skipped together: for 'a''b' the pair at 2 and 3 is passed
// over, the quote at 5 closes, and the result is 6.
int quoted(QStringView s, int i, QChar q) {
    const int n = int(s.size());
    ++i;
    while (i < n) {
        if (s.at(i) == q) {
            if (i + 1 < n && s.at(i + 1) == q) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return n;
}

} // namespace

std::vector<Token> SqlTokenizer::tokenize(QStringView s) {
    std::vector<Token> out;
    out.reserve(size_t(s.size() / 3) + 4);
    const int n = int(s.size());
    int i = 0;
    // Takes the end, not the length, and moves i there itself; a branch that also advanced i would
    // leave a gap between tokens.
    auto push = [&](TokenKind k, int end) {
        out.push_back(Token{k, i, end - i});
        i = end;
    };
    while (i < n) {
        const QChar c = s.at(i);
        // At the last character this is a null QChar, so the two-character tests below fail
        // without bounds checks of their own.
        const QChar next = i + 1 < n ? s.at(i + 1) : QChar();
        if (c.isSpace()) {
            int j = i + 1;
            while (j < n && s.at(j).isSpace())
                ++j;
            push(TokenKind::Space, j);
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            int j = i + 2;
            while (j < n && s.at(j) != QLatin1Char('\n'))
                ++j;
            push(TokenKind::Comment, j);
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const int close = int(s.indexOf(QLatin1String("*/"), i + 2));
            push(TokenKind::Comment, close < 0 ? n : close + 2);
        } else if (c == QLatin1Char('\'')) {
            push(TokenKind::String, quoted(s, i, c));
        } else if (c == QLatin1Char('"')) {
            push(TokenKind::QuotedName, quoted(s, i, c));
        } else if (isDigit(c) || (c == QLatin1Char('.') && isDigit(next))) {
            int j = i;
            while (j < n && isDigit(s.at(j)))
                ++j;
            if (j < n && s.at(j) == QLatin1Char('.')) {
                ++j;
                while (j < n && isDigit(s.at(j)))
                    ++j;
            }
            if (j < n && (s.at(j) == QLatin1Char('e') || s.at(j) == QLatin1Char('E'))) {
                int k = j + 1;
                if (k < n && (s.at(k) == QLatin1Char('+') || s.at(k) == QLatin1Char('-')))
                    ++k;
                // The exponent is taken only when a digit follows it: 1e+3 is one number, while
                // 12e gives the number 12 and then the name e.
                if (k < n && isDigit(s.at(k))) {
                    while (k < n && isDigit(s.at(k)))
                        ++k;
                    j = k;
                }
            }
            push(TokenKind::Number, j);
        } else if (isNameStart(c)) {
            int j = i + 1;
            for (;;) {
                while (j < n && isNamePart(s.at(j)))
                    ++j;
                // A dot followed by another plain name continues the dotted name.
                if (j + 1 < n && s.at(j) == QLatin1Char('.') && isNameStart(s.at(j + 1))) {
                    j += 2;
                    continue;
                }
                break;
            }
            push(TokenKind::Name, j);
        } else if (c == QLatin1Char('?') && isDigit(next)) {
            int j = i + 1;
            while (j < n && isDigit(s.at(j)))
                ++j;
            push(TokenKind::Placeholder, j);
        } else {
            static const char* const pairs[] = {"||", "<=", ">=", "<>", "!=", "^=", ":="};
            int len = 1;
            for (const char* p : pairs) {
                if (c == QLatin1Char(p[0]) && next == QLatin1Char(p[1])) {
                    len = 2;
                    break;
                }
            }
            // A character no branch claims, such as a lone ?, still becomes a symbol of length
            // one, so the loop always advances.
            push(TokenKind::Symbol, i + len);
        }
    }
    return out;
}

} // namespace pendrec::db
