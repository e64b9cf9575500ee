#include "platform/db/OracleDialect.h"

#include "platform/db/DbError.h"
#include "platform/db/SqlTokenizer.h"

#include <QStringList>
#include <iterator>

namespace pendrec::db {

namespace {

// Words after which a bare DUAL carries no alias of its own.
const char* const kClauseWords[] = {"WHERE",   "GROUP",  "ORDER",   "UNION", "MINUS", "INTERSECT",
                                    "EXCEPT",  "HAVING", "CONNECT", "START", "JOIN",  "LEFT",
                                    "RIGHT",   "INNER",  "CROSS",   "FULL",  "ON",    "FOR",
                                    "NATURAL", "LIMIT",  "OUTER"};

struct Rename {
    const char* oracle;
    const char* sqlite;
};
const Rename kPgFunctions[] = {
    {"NVL", "COALESCE"},
    {"SUBSTR", "oracle.substr"},
    {"TO_CHAR", "oracle.to_char"}, // one argument; TO_CHAR(value, format) stays the server's
    {"TO_DATE", "oracle.to_date"},
    {"TO_NUMBER", "oracle.to_number"},
    {"TRUNC", "oracle.trunc"},
    {"LPAD", "oracle.lpad"},
    {"RPAD", "oracle.rpad"},
    {nullptr, nullptr},
    {nullptr, nullptr},
};
const Rename kFunctions[] = {
    {"NVL", "IFNULL"},
    {"UPPER", OracleDialect::kUpper},
    {"LOWER", OracleDialect::kLower},
    {"SUBSTR", OracleDialect::kSubstr},
    {"TO_CHAR", OracleDialect::kToChar},
    {"TO_DATE", OracleDialect::kToDate},
    {"TO_NUMBER", OracleDialect::kToNumber},
    {"TRUNC", OracleDialect::kTrunc},
    {"LPAD", OracleDialect::kLpad},
    {"RPAD", OracleDialect::kRpad},
};

static_assert(std::size(kPgFunctions) == std::size(kFunctions));

class Translator {
public:
    Translator(const QString& sql, SqlTarget target)
        : text_(sql), toks_(SqlTokenizer::tokenize(sql)), n_(int(toks_.size())),
          pg_(target == SqlTarget::Postgresql) {
        matchParens();
    }

    Translation run();

private:
    QStringView tok(int i) const { return QStringView(text_).mid(toks_[i].pos, toks_[i].len); }
    bool isSym(int i, const char* s) const {
        return i >= 0 && i < n_ && toks_[i].kind == TokenKind::Symbol && tok(i) == QLatin1String(s);
    }
    bool isWord(int i, const char* w) const {
        return i >= 0 && i < n_ && toks_[i].kind == TokenKind::Name &&
               tok(i).compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    bool isName(int i) const { return i >= 0 && i < n_ && toks_[i].kind == TokenKind::Name; }
    int nextSig(int i, int end) const {
        for (++i; i < end; ++i)
            if (SqlTokenizer::isSignificant(toks_[i]))
                return i;
        return end;
    }
    int firstSig(int b, int end) const { return nextSig(b - 1, end); }
    int prevSig(int i) const {
        for (--i; i >= 0; --i)
            if (SqlTokenizer::isSignificant(toks_[i]))
                return i;
        return -1;
    }

    void matchParens();
    void planRownum();
    void planNullOrdering(int end);
    void planSubqueryAliases();
    bool groupsRows(int scope) const;
    bool sortsRows(int scope) const;
    void planGroupedRownum(int rownum, int scope, const QString& limit, const QString& what);
    void emitRange(int b, int e, QString& out);
    int emitToken(int i, int e, QString& out);
    int emitDecode(int i, int open, QString& out);
    int emitEmptyNvl(int open, QString& out);
    int operandEnd(int b, int e) const;
    int emitLike(int i, int e, QString& out);
    void translateBlock(int begin, Translation& t);
    void translateSetRole(int set, Translation& t);
    int maxPlaceholder() const;
    int argumentCount(int open) const;
    QString routineName(QStringView name) const;
    QString placeholder(int n) const {
        return (pg_ ? QStringLiteral("$") : QStringLiteral("?")) + QString::number(n);
    }

    QString text_;
    std::vector<Token> toks_;
    int n_;
    bool pg_;
    std::vector<int> match_;     // '(' <-> ')'; -1 when unbalanced
    std::vector<int> enclosing_; // innermost '(' around a token, -1 at top level
    std::vector<int> replaceEnd_;
    std::vector<QString> replaceText_;
    std::vector<QString> insertBefore_;
    QString orderTail_; // goes before tail_: NULLS ... precedes a LIMIT
    QString tail_;
};

void Translator::matchParens() {
    match_.assign(size_t(n_), -1);
    enclosing_.assign(size_t(n_), -1);
    std::vector<int> stack;
    for (int i = 0; i < n_; ++i) {
        enclosing_[i] = stack.empty() ? -1 : stack.back();
        if (isSym(i, "(")) {
            stack.push_back(i);
        } else if (isSym(i, ")") && !stack.empty()) {
            match_[i] = stack.back();
            match_[stack.back()] = i;
            stack.pop_back();
            enclosing_[i] = stack.empty() ? -1 : stack.back();
        }
    }
}

// LIMIT counts result rows while ROWNUM counts source rows: the two agree only for a select
// that neither groups, aggregates nor removes duplicates.
bool Translator::groupsRows(int scope) const {
    const int b = scope + 1;
    const int e = scope >= 0 ? (match_[scope] >= 0 ? match_[scope] : n_) : n_;
    static const char* const aggregates[] = {"COUNT", "SUM", "AVG", "MIN", "MAX"};
    for (int k = b; k < e; ++k) {
        if (enclosing_[k] != scope || !isName(k))
            continue;
        if (isWord(k, "GROUP") || isWord(k, "OVER") || isWord(k, "HAVING") || isWord(k, "DISTINCT"))
            return true;
        for (const char* a : aggregates)
            if (isWord(k, a) && isSym(nextSig(k, e), "("))
                return true;
    }
    return false;
}

// A LIMIT after the ORDER BY would keep the first rows of the sorted result, where Oracle
// keeps the first rows it numbers and sorts only those.
bool Translator::sortsRows(int scope) const {
    const int b = scope + 1;
    const int e = scope >= 0 ? (match_[scope] >= 0 ? match_[scope] : n_) : n_;
    for (int k = b; k < e; ++k)
        if (enclosing_[k] == scope && isWord(k, "ORDER") && isWord(nextSig(k, e), "BY"))
            return true;
    return false;
}

// In a select that groups or sorts, Oracle numbers the rows before grouping or sorting them:
// the single source of its FROM becomes a subquery that takes the WHERE and the LIMIT, and the
// grouping or sorting runs over it. "FROM T A WHERE c GROUP BY ..." becomes
// "FROM (SELECT * FROM T A WHERE c LIMIT n) A GROUP BY ...". A join gives no single source to
// limit and stays refused.
void Translator::planGroupedRownum(int rownum, int scope, const QString& limit,
                                   const QString& what) {
    const int b = scope + 1;
    const int e = scope >= 0 ? (match_[scope] >= 0 ? match_[scope] : n_) : n_;
    int from = -1, where = -1;
    for (int k = b; k < rownum; ++k) {
        if (enclosing_[k] != scope)
            continue;
        if (isWord(k, "FROM"))
            from = k;
        else if (isWord(k, "WHERE"))
            where = k;
    }
    bool single = from >= 0 && where > from;
    int alias = -1, items = 0;
    for (int k = from + 1; single && k < where; ++k) {
        if (enclosing_[k] != scope || !SqlTokenizer::isSignificant(toks_[k]))
            continue;
        if (isSym(k, ",") || isWord(k, "JOIN"))
            single = false;
        if (isSym(k, "(") && match_[k] >= 0) {
            ++items;
            k = match_[k];
            continue;
        }
        if (++items == 2 && isName(k))
            alias = k;
    }
    if (!single || items > 2)
        throw DbError(QStringLiteral("ROWNUM in a select that %1 is supported over a single "
                                     "table or subquery; filter the rows in a subquery first")
                          .arg(what));
    int whereEnd = e;
    static const char* const ends[] = {"GROUP", "HAVING",    "ORDER", "UNION",
                                       "MINUS", "INTERSECT", "EXCEPT"};
    for (int k = rownum; k < e && whereEnd == e; ++k) {
        if (enclosing_[k] != scope)
            continue;
        if (isSym(k, ";"))
            whereEnd = k;
        for (const char* w : ends)
            if (isWord(k, w))
                whereEnd = k;
    }
    replaceEnd_[from] = from + 1;
    replaceText_[from] = QStringLiteral("FROM (SELECT * FROM");
    // SQLite 3.40 moves an outer ORDER BY into a subquery that has a LIMIT, so the limit would
    // again keep the first rows after sorting; an OFFSET keeps the subquery whole.
    QString close = QStringLiteral(" LIMIT ") + limit + QStringLiteral(" OFFSET 0) ");
    if (alias >= 0)
        close += tok(alias).toString() + QLatin1Char(' ');
    else if (pg_) // PostgreSQL 15 needs an alias for a subquery in FROM
        close += QStringLiteral("pendrec_rownum ");
    if (whereEnd < n_ && !isSym(whereEnd, ";"))
        insertBefore_[whereEnd] += close;
    else
        tail_ += close;
}

// ROWNUM = n / ROWNUM <= n / ROWNUM < n become "1 = 1" and a LIMIT at the end of the select
// whose WHERE holds them (the closing parenthesis of a subquery, or the end of the text).
void Translator::planRownum() {
    for (int i = 0; i < n_; ++i) {
        if (!isWord(i, "ROWNUM"))
            continue;
        const int op = nextSig(i, n_);
        const int val = nextSig(op, n_);
        const bool valueOk = val < n_ && (toks_[val].kind == TokenKind::Number ||
                                          toks_[val].kind == TokenKind::Placeholder);
        if (!valueOk || !(isSym(op, "=") || isSym(op, "<=") || isSym(op, "<")))
            throw DbError(QStringLiteral("ROWNUM is supported only in the conditions ROWNUM = n, "
                                         "ROWNUM <= n and ROWNUM < n"));
        const QString v = toks_[val].kind == TokenKind::Placeholder
                              ? placeholder(tok(val).mid(1).toInt())
                              : tok(val).toString();
        QString limit;
        if (isSym(op, "<="))
            limit = v;
        else if (isSym(op, "<"))
            limit = QStringLiteral("(%1) - 1").arg(v);
        else // Oracle's ROWNUM = n holds only for n = 1
            limit = QStringLiteral("CASE WHEN (%1) = 1 THEN 1 ELSE 0 END").arg(v);
        replaceEnd_[i] = val + 1;
        replaceText_[i] = QStringLiteral("1 = 1");
        const int scope = enclosing_[i];
        if (groupsRows(scope)) {
            planGroupedRownum(i, scope, limit, QStringLiteral("groups or aggregates"));
        } else if (sortsRows(scope)) {
            planGroupedRownum(i, scope, limit, QStringLiteral("has an ORDER BY"));
        } else {
            const QString clause = QStringLiteral(" LIMIT ") + limit + QLatin1Char(' ');
            if (scope >= 0 && match_[scope] >= 0)
                insertBefore_[match_[scope]] += clause;
            else
                tail_ += clause;
        }
        i = val;
    }
}

// Oracle sorts nulls last ascending and first descending; SQLite the other way round. Each
// ORDER BY item that does not say NULLS FIRST/LAST gets Oracle's choice written out.
void Translator::planNullOrdering(int end) {
    static const char* const clauseEnds[] = {"LIMIT", "OFFSET", "FETCH", "FOR",       "ROWS",
                                             "RANGE", "UNION",  "MINUS", "INTERSECT", "EXCEPT"};
    auto finish = [&](int itemEnd, int lastSig, int beforeLast) {
        if (lastSig < 0)
            return;
        if (isWord(beforeLast, "NULLS") && (isWord(lastSig, "FIRST") || isWord(lastSig, "LAST")))
            return;
        const QString nulls = isWord(lastSig, "DESC") ? QStringLiteral(" NULLS FIRST ")
                                                      : QStringLiteral(" NULLS LAST ");
        if (itemEnd >= end)
            orderTail_ += nulls;
        else
            insertBefore_[itemEnd] += nulls;
    };
    for (int i = 0; i < end; ++i) {
        if (!isWord(i, "ORDER") || !isWord(nextSig(i, end), "BY"))
            continue;
        int lastSig = -1, beforeLast = -1;
        int k = nextSig(nextSig(i, end), end);
        for (; k < end; ++k) {
            if (isSym(k, ")")) // nested parentheses are skipped whole: this one closes the scope
                break;
            if (!SqlTokenizer::isSignificant(toks_[k]))
                continue;
            bool stop = isSym(k, ";");
            for (const char* w : clauseEnds)
                stop = stop || isWord(k, w);
            if (stop)
                break;
            if (isSym(k, ",")) {
                finish(k, lastSig, beforeLast);
                lastSig = beforeLast = -1;
                continue;
            }
            beforeLast = lastSig;
            lastSig = k;
            if (isSym(k, "(") && match_[k] >= 0)
                k = lastSig = match_[k];
        }
        finish(k, lastSig, beforeLast);
        i = k - 1;
    }
}

// Oracle takes a subquery in FROM without an alias; PostgreSQL 15 needs one. A subquery that
// calls the ERP's routines also gets OFFSET 0, which keeps PostgreSQL from merging it into the
// outer select: merged, every outer reference to a routine's column would call the routine
// again (a DECODE naming the column twice calls it twice), where Oracle calls it once a row.
void Translator::planSubqueryAliases() {
    int count = 0;
    for (int i = 0; i < n_; ++i) {
        if (!isSym(i, "(") || match_[i] < 0 || !isWord(nextSig(i, n_), "SELECT"))
            continue;
        const int before = prevSig(i);
        if (!isWord(before, "FROM") && !isWord(before, "JOIN"))
            continue;
        const int close = match_[i];
        const int after = nextSig(close, n_);
        bool aliased = isName(after) || (after < n_ && toks_[after].kind == TokenKind::QuotedName);
        for (const char* w : kClauseWords)
            aliased = aliased && !isWord(after, w);
        bool routine = false, limited = false;
        for (int k = i + 1; k < close; ++k) {
            if (!isName(k))
                continue;
            const QStringView name = tok(k);
            const qsizetype dots = name.count(QLatin1Char('.'));
            if (name.startsWith(QLatin1String("KOVRA"), Qt::CaseInsensitive) &&
                (dots >= 2 || (dots == 1 && isSym(nextSig(k, close), "("))))
                routine = true;
            if (enclosing_[k] == i && (isWord(k, "LIMIT") || isWord(k, "OFFSET") ||
                                       isWord(k, "FETCH") || isWord(k, "ROWNUM")))
                limited = true;
        }
        const bool fence = routine && !limited;
        if ((aliased && !fence) || replaceEnd_[close] >= 0)
            continue;
        replaceEnd_[close] = close + 1;
        replaceText_[close] =
            (fence ? QStringLiteral(" OFFSET 0)") : QStringLiteral(")")) +
            (aliased ? QStringLiteral(" ") : QStringLiteral(" pendrec_from%1 ").arg(++count));
    }
}

void Translator::emitRange(int b, int e, QString& out) {
    int i = b;
    while (i < e) {
        if (!insertBefore_[i].isEmpty())
            out += insertBefore_[i];
        if (replaceEnd_[i] >= 0) {
            out += replaceText_[i];
            i = replaceEnd_[i];
            continue;
        }
        i = emitToken(i, e, out);
    }
}

int Translator::emitDecode(int i, int open, QString& out) {
    const int close = match_[open];
    std::vector<std::pair<int, int>> args;
    int start = open + 1;
    for (int k = open + 1; k < close; ++k) {
        if (isSym(k, ",") && enclosing_[k] == open) {
            args.emplace_back(start, k);
            start = k + 1;
        }
    }
    args.emplace_back(start, close);
    if (args.size() < 3)
        throw DbError(QStringLiteral("DECODE needs at least three arguments"));
    auto arg = [&](size_t a) {
        QString s;
        emitRange(args[a].first, args[a].second, s);
        return QStringLiteral("(") + s.trimmed() + QStringLiteral(")");
    };
    const QString subject = arg(0);
    // IS makes a null search value match a null subject, as DECODE does.
    out += QStringLiteral("(CASE");
    size_t a = 1;
    const QString same = pg_ ? QStringLiteral(" IS NOT DISTINCT FROM ") : QStringLiteral(" IS ");
    for (; a + 1 < args.size(); a += 2)
        out += QStringLiteral(" WHEN ") + subject + same + arg(a) + QStringLiteral(" THEN ") +
               arg(a + 1);
    if (a < args.size())
        out += QStringLiteral(" ELSE ") + arg(a);
    out += QStringLiteral(" END)");
    (void)i;
    return close + 1;
}

// NVL(x, '') is how the library writes "a null as nothing" in a concatenation. Oracle's ''
// is NULL and its || skips nulls; PostgreSQL's '' is a text that x's type may not take (an
// integer column) and its || gives NULL: the value becomes text with '' in place of a null.
int Translator::emitEmptyNvl(int open, QString& out) {
    const int close = match_[open];
    const int comma = prevSig(prevSig(close));
    QString value;
    emitRange(open + 1, comma, value);
    out += QStringLiteral("COALESCE(CAST((") + value.trimmed() + QStringLiteral(") AS text), '')");
    return close + 1;
}

// End of the right operand of LIKE or ESCAPE: the next token, outside parentheses, that a
// comparison operand cannot hold.
int Translator::operandEnd(int b, int e) const {
    static const char* const stopWords[] = {
        "AND",   "OR",      "ESCAPE",    "THEN",   "ELSE",   "WHEN",    "END",   "ORDER", "GROUP",
        "UNION", "MINUS",   "INTERSECT", "EXCEPT", "FROM",   "WHERE",   "IS",    "NOT",   "IN",
        "LIKE",  "BETWEEN", "AS",        "INTO",   "HAVING", "CONNECT", "START", "FOR",   "LIMIT"};
    static const char* const stopSymbols[] = {
        ")", ",", ";", "=", "<>", "!=", "^=", "<", ">", "<=", ">="};
    int k = b;
    while (k < e) {
        if (isSym(k, "(") && match_[k] >= 0) {
            k = match_[k] + 1;
            continue;
        }
        for (const char* w : stopWords)
            if (isWord(k, w))
                return k;
        for (const char* sym : stopSymbols)
            if (isSym(k, sym))
                return k;
        ++k;
    }
    return e;
}

// SQLite's LIKE ignores case unless the connection says otherwise, and the host's connection
// is not ours to reconfigure: x LIKE p [ESCAPE c] becomes x GLOB ORA_LIKE_GLOB(p[, c]).
int Translator::emitLike(int i, int e, QString& out) {
    const int pattern = nextSig(i, e);
    const int patternEnd = operandEnd(pattern, e);
    if (pattern >= patternEnd)
        throw DbError(QStringLiteral("LIKE needs a pattern"));
    if (pg_) {
        // PostgreSQL's LIKE already compares case-sensitively, but takes a backslash as its
        // escape character unless told otherwise; Oracle has none by default.
        out += tok(i);
        emitRange(i + 1, patternEnd, out);
        if (!isWord(patternEnd, "ESCAPE"))
            out += QStringLiteral(" ESCAPE '' ");
        return patternEnd;
    }
    out += QStringLiteral("GLOB ") + QLatin1String(OracleDialect::kLikeGlob) + QLatin1Char('(');
    emitRange(i + 1, patternEnd, out);
    int next = patternEnd;
    if (isWord(patternEnd, "ESCAPE")) {
        const int escape = nextSig(patternEnd, e);
        next = operandEnd(escape, e);
        if (escape >= next)
            throw DbError(QStringLiteral("ESCAPE needs a character"));
        out += QLatin1Char(',');
        emitRange(patternEnd + 1, next, out);
    }
    out += QLatin1Char(')');
    return next;
}

int Translator::emitToken(int i, int e, QString& out) {
    const Token& t = toks_[i];
    if (t.kind == TokenKind::Symbol && isSym(i, "(")) {
        const int plus = nextSig(i, e);
        if (isSym(plus, "+") && isSym(nextSig(plus, e), ")"))
            throw DbError(QStringLiteral("Outer joins written with (+) are not supported; write "
                                         "them as LEFT JOIN ... ON"));
    }
    if (t.kind == TokenKind::Symbol && isSym(i, "/")) {
        // Oracle divides numbers exactly; SQLite would truncate two integers.
        out += QStringLiteral("* 1.0 /");
        return i + 1;
    }
    if (t.kind == TokenKind::Symbol && isSym(i, "^=")) {
        out += QStringLiteral("<>");
        return i + 1;
    }
    if (t.kind == TokenKind::Placeholder && pg_) {
        out += placeholder(tok(i).mid(1).toInt());
        return i + 1;
    }
    if (t.kind != TokenKind::Name) {
        out += tok(i);
        return i + 1;
    }
    const QStringView name = tok(i);
    const int next = nextSig(i, e);
    const bool call = isSym(next, "(");
    const int dots = int(name.count(QLatin1Char('.')));
    if (dots >= 1) {
        if (!name.startsWith(QLatin1String("KOVRA"), Qt::CaseInsensitive)) {
            out += name;
            return i + 1;
        }
        if (pg_) {
            // Real schemas: tables, views and functions keep their names; a package routine is
            // the function schema.package$routine.
            out += routineName(name);
        } else {
            // Objects of the ERP's schemas are tables, views and functions named with the dots.
            out += QLatin1Char('"');
            out += name;
            out += QLatin1Char('"');
        }
        if (dots >= 2 && !call)
            out += QStringLiteral("()");
        return i + 1;
    }
    if (call) {
        if (name.compare(QLatin1String("DECODE"), Qt::CaseInsensitive) == 0 && match_[next] >= 0)
            return emitDecode(i, next, out);
        if (pg_ && name.compare(QLatin1String("NVL"), Qt::CaseInsensitive) == 0 &&
            match_[next] >= 0) {
            const int close = match_[next];
            const int last = prevSig(close);
            if (last > next && toks_[last].kind == TokenKind::String && tok(last) == u"''" &&
                isSym(prevSig(last), ",") && enclosing_[prevSig(last)] == next)
                return emitEmptyNvl(next, out);
        }
        for (const Rename& r : pg_ ? kPgFunctions : kFunctions) {
            if (r.oracle && name.compare(QLatin1String(r.oracle), Qt::CaseInsensitive) == 0) {
                if (pg_ && name.compare(QLatin1String("TO_CHAR"), Qt::CaseInsensitive) == 0 &&
                    argumentCount(next) > 1)
                    break; // the server's own TO_CHAR(value, format) reads Oracle's formats
                out += QLatin1String(r.sqlite);
                return i + 1;
            }
        }
        out += name;
        return i + 1;
    }
    if (name.compare(QLatin1String("LIKE"), Qt::CaseInsensitive) == 0)
        return emitLike(i, e, out);
    if (name.compare(QLatin1String("SYSDATE"), Qt::CaseInsensitive) == 0) {
        out += pg_ ? QStringLiteral("sys.sysdate()") : QStringLiteral("\"SYS.SYSDATE\"()");
    } else if (name.compare(QLatin1String("USER"), Qt::CaseInsensitive) == 0) {
        // A sub-select: the server reads the login once per statement, not once per row.
        out += pg_ ? QStringLiteral("(SELECT sys.login_user())") : QStringLiteral("\"SYS.USER\"()");
    } else if (name.compare(QLatin1String("MINUS"), Qt::CaseInsensitive) == 0) {
        out += QStringLiteral("EXCEPT");
    } else if (name.compare(QLatin1String("DUAL"), Qt::CaseInsensitive) == 0) {
        out += pg_ ? QStringLiteral("(SELECT CAST('X' AS VARCHAR(1)) AS DUMMY)")
                   : QStringLiteral("(SELECT 'X' AS DUMMY)");
        bool aliased = isName(next);
        for (const char* w : kClauseWords)
            aliased = aliased && !isWord(next, w);
        if (!aliased)
            out += QStringLiteral(" DUAL");
    } else if (!pg_ && name.compare(QLatin1String("DATE"), Qt::CaseInsensitive) == 0 && next < e &&
               toks_[next].kind == TokenKind::String && tok(next).size() == 12) {
        // DATE 'YYYY-MM-DD' literal: dates are stored as ISO text with the time.
        out += tok(next).chopped(1);
        out += QStringLiteral(" 00:00:00'");
        return next + 1;
    } else {
        out += name;
    }
    return i + 1;
}

int Translator::argumentCount(int open) const {
    const int close = match_[open];
    if (close < 0 || nextSig(open, close) >= close)
        return 0;
    int count = 1;
    for (int k = open + 1; k < close; ++k)
        if (isSym(k, ",") && enclosing_[k] == open)
            ++count;
    return count;
}

// On PostgreSQL a package routine KOVRA_X.PKG.ROUTINE is the function KOVRA_X.PKG$ROUTINE.
QString Translator::routineName(QStringView name) const {
    QString s = name.toString();
    if (s.count(QLatin1Char('.')) >= 2)
        s[s.lastIndexOf(QLatin1Char('.'))] = QLatin1Char('$');
    return s;
}

int Translator::maxPlaceholder() const {
    int m = 0;
    for (int i = 0; i < n_; ++i)
        if (toks_[i].kind == TokenKind::Placeholder)
            m = qMax(m, tok(i).mid(1).toInt());
    return m;
}

void Translator::translateBlock(int begin, Translation& t) {
    // The block ends at its last END.
    int end = -1;
    for (int i = n_ - 1; i > begin; --i) {
        if (isWord(i, "END")) {
            end = i;
            break;
        }
    }
    if (end < 0)
        throw DbError(QStringLiteral("Anonymous block without END"));
    t.block = true;
    const QString unsupported = QStringLiteral(
        "Only routine calls, INSERT, UPDATE and DELETE are supported in an anonymous block");
    // A LIMIT for a ROWNUM condition outside any subquery belongs at the end of the whole text,
    // which a statement inside the block is not.
    if (!tail_.isEmpty())
        throw DbError(QStringLiteral("ROWNUM is supported in an anonymous block only inside a "
                                     "subquery"));
    int start = begin + 1;
    for (int k = begin + 1; k <= end; ++k) {
        if (k < end && !(isSym(k, ";") && enclosing_[k] == -1))
            continue;
        const int first = firstSig(start, k);
        const int pieceEnd = k;
        start = k + 1;
        if (first >= pieceEnd || isWord(first, "NULL"))
            continue;
        if (!isName(first))
            throw DbError(unsupported);
        QString s;
        if (isWord(first, "DELETE") && !isWord(nextSig(first, pieceEnd), "FROM")) {
            emitRange(first, first + 1, s);
            s += QStringLiteral(" FROM");
            emitRange(first + 1, pieceEnd, s);
        } else if (isWord(first, "DELETE") || isWord(first, "INSERT") || isWord(first, "UPDATE")) {
            emitRange(first, pieceEnd, s);
        } else {
            s = pg_ ? QStringLiteral("SELECT ") + routineName(tok(first))
                    : QStringLiteral("SELECT \"") + tok(first).toString() + QLatin1Char('"');
            const int after = nextSig(first, pieceEnd);
            if (isSym(after, "("))
                emitRange(after, pieceEnd, s);
            else if (after >= pieceEnd)
                s += QStringLiteral("()");
            else
                throw DbError(unsupported);
        }
        t.statements.push_back(s.trimmed());
    }
}

void Translator::translateSetRole(int set, Translation& t) {
    const int roleKw = nextSig(set, n_);
    const int role = nextSig(roleKw, n_);
    if (role >= n_ || (!isName(role) && toks_[role].kind != TokenKind::QuotedName))
        throw DbError(QStringLiteral("SET ROLE needs a role name"));
    auto unquote = [&](int i) {
        QString s = tok(i).toString();
        if (toks_[i].kind == TokenKind::QuotedName)
            s = s.mid(1, s.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        return s;
    };
    QString roleName = unquote(role);
    roleName.replace(QLatin1Char('\''), QStringLiteral("''"));
    int i = nextSig(role, n_);
    QString pwArg = QStringLiteral("NULL");
    if (isWord(i, "IDENTIFIED")) {
        const int by = nextSig(i, n_);
        const int pw = nextSig(by, n_);
        if (!isWord(by, "BY") || pw >= n_ ||
            !(isName(pw) || toks_[pw].kind == TokenKind::QuotedName ||
              toks_[pw].kind == TokenKind::Number))
            throw DbError(QStringLiteral("SET ROLE ... IDENTIFIED BY needs a password"));
        t.passwordIndex = maxPlaceholder() + 1;
        t.password = unquote(pw);
        pwArg = placeholder(t.passwordIndex);
        i = nextSig(pw, n_);
    }
    while (isSym(i, ";"))
        i = nextSig(i, n_);
    if (i < n_)
        throw DbError(QStringLiteral("Unexpected text after SET ROLE"));
    if (pg_) {
        // The role travels bound like the password: sys.set_role maps it to a real role.
        t.roleIndex = qMax(maxPlaceholder(), t.passwordIndex) + 1;
        t.role = unquote(role);
        t.statements.push_back(
            QStringLiteral("SELECT sys.set_role(%1, %2)").arg(placeholder(t.roleIndex), pwArg));
        return;
    }
    t.statements.push_back(
        QStringLiteral("SELECT \"SYS.SET_ROLE\"('%1', %2)").arg(roleName, pwArg));
}

Translation Translator::run() {
    Translation t;
    // Trailing semicolons are not part of an Oracle statement sent through the driver.
    int end = n_;
    for (int i = n_ - 1; i >= 0; --i) {
        if (!SqlTokenizer::isSignificant(toks_[i]))
            continue;
        if (isSym(i, ";")) {
            end = i;
            continue;
        }
        break;
    }
    replaceEnd_.assign(size_t(n_), -1);
    replaceText_.assign(size_t(n_), QString());
    insertBefore_.assign(size_t(n_), QString());
    if (!pg_) // PostgreSQL already orders nulls as Oracle does
        planNullOrdering(end);
    else
        planSubqueryAliases();
    planRownum();
    const int first = firstSig(0, end);
    if (isWord(first, "BEGIN") && !isWord(nextSig(first, end), "TRANSACTION") &&
        !isSym(nextSig(first, end), ";") && nextSig(first, end) < end) {
        translateBlock(first, t);
        return t;
    }
    if (isWord(first, "SET") && isWord(nextSig(first, end), "ROLE")) {
        translateSetRole(first, t);
        return t;
    }
    if (isWord(first, "COMMIT") || isWord(first, "ROLLBACK"))
        t.transactionEnd = true;
    QString out;
    out.reserve(text_.size() + 64);
    if (isWord(first, "DELETE") && !isWord(nextSig(first, end), "FROM")) {
        emitRange(0, first + 1, out);
        out += QStringLiteral(" FROM");
        emitRange(first + 1, end, out);
    } else {
        emitRange(0, end, out);
    }
    out += orderTail_;
    out += tail_;
    t.statements.push_back(out);
    return t;
}

} // namespace

Translation OracleDialect::translate(const QString& sql, SqlTarget target) {
    return Translator(sql, target).run();
}

namespace {

// Position and length of the password of SET ROLE ... IDENTIFIED BY up to the end of its
// statement, or {-1, 0}.
std::pair<int, int> passwordSpan(const QString& sql) {
    const int at = int(sql.indexOf(QLatin1String("IDENTIFIED"), 0, Qt::CaseInsensitive));
    if (at < 0)
        return {-1, 0};
    const std::vector<Token> toks = SqlTokenizer::tokenize(sql);
    auto text = [&](size_t i) { return QStringView(sql).mid(toks[i].pos, toks[i].len); };
    auto word = [&](size_t i, const char* w) {
        return toks[i].kind == TokenKind::Name &&
               text(i).compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    };
    int state = 0; // 1 after IDENTIFIED, 2 after BY
    for (size_t i = 0; i < toks.size(); ++i) {
        if (!SqlTokenizer::isSignificant(toks[i]))
            continue;
        if (state == 2) {
            int end = toks[i].pos + toks[i].len;
            for (size_t k = i + 1; k < toks.size(); ++k) {
                if (toks[k].kind == TokenKind::Symbol && text(k) == QLatin1String(";"))
                    break;
                if (SqlTokenizer::isSignificant(toks[k]))
                    end = toks[k].pos + toks[k].len;
            }
            return {toks[i].pos, end - toks[i].pos};
        }
        if (word(i, "IDENTIFIED"))
            state = 1;
        else if (state == 1 && word(i, "BY"))
            state = 2;
        else
            state = 0;
    }
    return {state == 2 ? int(sql.size()) : -1, 0};
}

} // namespace

bool OracleDialect::carriesPassword(const QString& sql) {
    return passwordSpan(sql).first >= 0;
}

QString OracleDialect::maskPasswords(const QString& sql) {
    const auto [pos, len] = passwordSpan(sql);
    if (pos < 0)
        return sql;
    QString out = sql;
    out.replace(pos, len, QStringLiteral("***"));
    return out;
}

QString OracleDialect::setRoleText(const QString& role, const QString& password) {
    if (password.isEmpty())
        throw DbError(QStringLiteral("The role password is empty"));
    if (password.contains(QLatin1Char('"')))
        throw DbError(QStringLiteral("The role password holds a double quote, which Oracle "
                                     "cannot take in a password"));
    return QStringLiteral("SET ROLE %1 IDENTIFIED BY \"%2\"").arg(role, password);
}

QStringList OracleDialect::selectColumnNames(const QString& sql) {
    const std::vector<Token> toks = SqlTokenizer::tokenize(sql);
    auto text = [&](size_t i) { return QStringView(sql).mid(toks[i].pos, toks[i].len); };
    auto word = [&](size_t i, const char* w) {
        return toks[i].kind == TokenKind::Name &&
               text(i).compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    };
    auto sym = [&](size_t i, const char* w) {
        return toks[i].kind == TokenKind::Symbol && text(i) == QLatin1String(w);
    };
    size_t i = 0;
    while (i < toks.size() && !SqlTokenizer::isSignificant(toks[i]))
        ++i;
    if (i >= toks.size() || !word(i, "SELECT"))
        return {};
    ++i;
    std::vector<std::vector<size_t>> items(1);
    int depth = 0;
    for (; i < toks.size(); ++i) {
        if (!SqlTokenizer::isSignificant(toks[i]))
            continue;
        if (depth == 0 && items.size() == 1 && items[0].empty() &&
            (word(i, "DISTINCT") || word(i, "ALL") || word(i, "UNIQUE")))
            continue;
        if (sym(i, "("))
            ++depth;
        else if (sym(i, ")"))
            --depth;
        if (depth == 0 && word(i, "FROM"))
            break;
        if (depth == 0 && sym(i, ",")) {
            items.emplace_back();
            continue;
        }
        items.back().push_back(i);
    }
    QStringList names;
    for (const auto& item : items) {
        if (item.empty())
            return {};
        const size_t last = item.back();
        if (sym(last, "*") || text(last).endsWith(QLatin1String(".*")))
            return {};
        const bool quoted = toks[last].kind == TokenKind::QuotedName;
        const bool aliased = item.size() > 1 && (quoted || toks[last].kind == TokenKind::Name) &&
                             !word(last, "END") && !sym(item[item.size() - 2], ".");
        if (aliased || (item.size() == 1 && quoted)) {
            QString n = text(last).toString();
            names.append(
                quoted
                    ? n.mid(1, n.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""))
                    : n.toUpper());
            continue;
        }
        if (item.size() == 1 && toks[last].kind == TokenKind::Name) {
            const QString n = text(last).toString();
            names.append(n.mid(n.lastIndexOf(QLatin1Char('.')) + 1).toUpper());
            continue;
        }
        // Oracle writes an expression's name without its blanks.
        QString expr;
        for (size_t k = item.front(); k <= last; ++k)
            if (SqlTokenizer::isSignificant(toks[k]))
                expr += toks[k].kind == TokenKind::String ? text(k).toString()
                                                          : text(k).toString().toUpper();
        names.append(expr);
    }
    return names;
}

} // namespace pendrec::db
