#include "platform/db/PgStatement_p.h"

#include "platform/db/DbError.h"
#include "platform/db/OracleDialect.h"
#include "platform/db/Params.h"
#include "platform/db/SqlTokenizer.h"

#include <algorithm>
#include <libpq-fe.h>

namespace pendrec::db {

namespace {
constexpr unsigned kTextOid = 25;

bool isWord(QStringView sql, const Token& t, const char* word) {
    return t.kind == TokenKind::Name &&
           sql.mid(t.pos, t.len).compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Placeholders that stand alone before IS [NOT] NULL somewhere in the statement. The server
// takes no type from such a use: a placeholder seen there first and typed later, or never,
// fails the whole statement ("could not determine data type of parameter"), so these are sent
// with a type of their own. Alone means that nothing binding tighter than IS comes before it.
std::vector<int> nullTestOperands(QStringView sql, const std::vector<Token>& all) {
    std::vector<Token> toks;
    for (const Token& t : all)
        if (SqlTokenizer::isSignificant(t))
            toks.push_back(t);
    static const char* const kLooser[] = {"AND",  "OR",   "NOT",    "WHERE", "WHEN",
                                          "THEN", "ELSE", "HAVING", "ON",    "SELECT"};
    std::vector<int> found;
    for (size_t i = 0; i + 3 < toks.size(); ++i) {
        const Token& t = toks[i];
        if (t.kind != TokenKind::Symbol || sql.at(t.pos) != QLatin1Char('$') ||
            toks[i + 1].kind != TokenKind::Number || toks[i + 1].pos != t.pos + 1)
            continue;
        size_t k = i + 2;
        if (!isWord(sql, toks[k], "IS"))
            continue;
        if (isWord(sql, toks[k + 1], "NOT"))
            ++k;
        if (k + 1 >= toks.size() || !isWord(sql, toks[k + 1], "NULL"))
            continue;
        bool alone = i == 0;
        if (!alone) {
            const Token& before = toks[i - 1];
            const QStringView b = sql.mid(before.pos, before.len);
            alone = (before.kind == TokenKind::Symbol &&
                     (b == QLatin1String("(") || b == QLatin1String(","))) ||
                    std::any_of(std::begin(kLooser), std::end(kLooser),
                                [&](const char* w) { return isWord(sql, before, w); });
        }
        if (alone)
            found.push_back(sql.mid(toks[i + 1].pos, toks[i + 1].len).toInt());
    }
    return found;
}

// A query whose outermost level ends in ORDER BY (and locks no rows): the server sorts the whole
// result before the first row and keeps it, so a scrollable cursor over it can go back to the
// start at no cost. Over other plans the server would copy every row it sends for that.
bool sortedAtTheTop(QStringView sql, const std::vector<Token>& all) {
    int depth = 0;
    bool ordered = false;
    const Token* previous = nullptr;
    for (const Token& t : all) {
        if (!SqlTokenizer::isSignificant(t))
            continue;
        if (t.kind == TokenKind::Symbol && sql.at(t.pos) == QLatin1Char('('))
            ++depth;
        else if (t.kind == TokenKind::Symbol && sql.at(t.pos) == QLatin1Char(')'))
            --depth;
        else if (depth == 0 && previous && isWord(sql, *previous, "ORDER") && isWord(sql, t, "BY"))
            ordered = true;
        else if (depth == 0 && (isWord(sql, t, "FOR") || isWord(sql, t, "UNION") ||
                                isWord(sql, t, "INTERSECT") || isWord(sql, t, "EXCEPT")))
            ordered = false;
        previous = &t;
    }
    return ordered;
}
} // namespace

PgStatement::PgStatement(PgConnection& conn, std::shared_ptr<PreparedText> text, int index,
                         RowReading rows)
    : conn_(conn), text_(std::move(text)), index_(index), cursor_(rows != RowReading::None),
      streaming_(rows == RowReading::Streaming) {
    const QString& sql = text_->translation.statements[size_t(index_)];
    sql_ = sql.toUtf8();
    const std::vector<Token> toks = SqlTokenizer::tokenize(sql);
    for (size_t i = 0; i + 1 < toks.size(); ++i) {
        const Token& t = toks[i];
        if (t.kind == TokenKind::Symbol && sql.at(t.pos) == QLatin1Char('$') && t.len == 1 &&
            toks[i + 1].kind == TokenKind::Number && toks[i + 1].pos == t.pos + 1)
            slots_.push_back(QStringView(sql).mid(toks[i + 1].pos, toks[i + 1].len).toInt());
    }
    nullTested_ = nullTestOperands(sql, toks);
    sorted_ = sortedAtTheTop(sql, toks);
}

PgStatement::~PgStatement() {
    closeCursor();
}

void PgStatement::bind(const Params& params) {
    // SET ROLE binds nothing: start() proves its password against the server's challenge.
    if (text_->translation.roleIndex > 0)
        return;
    int count = 0;
    for (int s : slots_)
        count = qMax(count, s);
    // A placeholder the statement skips still needs a type the server can take as given.
    params_.assign(size_t(count), PgParam{QByteArray(), kTextOid, kTextOid, 0, true});
    for (int s : slots_) {
        PgParam& p = params_[size_t(s - 1)];
        if (s <= params.count()) {
            try {
                p = PgValue::bind(params[s - 1].value());
            } catch (const VariantError& e) {
                throw DbError(QStringLiteral("Parameter '%1': %2")
                                  .arg(params[s - 1].name(), QString::fromUtf8(e.what())));
            }
        } else {
            p = PgParam{};
        }
    }
    for (int s : nullTested_)
        if (PgParam& p = params_[size_t(s - 1)]; p.type == 0)
            p.type = p.fallback;
}

void PgStatement::start() const {
    started_ = true;
    done_ = false;
    row_ = -1;
    auto* self = const_cast<PgStatement*>(this);
    // SET ROLE ... IDENTIFIED BY: the password is proven, never bound into the statement.
    if (const Translation& t = text_->translation; t.roleIndex > 0) {
        take(conn_.proveRole(t.role, t.password));
        done_ = true;
        return;
    }
    if (!cursor_) {
        take(conn_.run(sql_, params_, true));
        done_ = true;
        return;
    }
    const QByteArray name = PgConnection::newCursorName();
    conn_.inferTypes(sql_, self->params_);
    if (streaming_)
        transaction_ = conn_.holdCursorTransaction();
    // Inside a transaction that is not ours (a host's), a sorted result read straight through is
    // kept to its end, so that reading it again scrolls back instead of running it again. A
    // transaction of our own must end with the last row, which would take the cursor with it.
    scroll_ = streaming_ && sorted_ && transaction_ == 0 && conn_.inTransaction();
    exhausted_ = false;
    try {
        conn_.run("DECLARE " + name + (scroll_ ? " SCROLL" : " NO SCROLL") +
                      " CURSOR WITH HOLD FOR " + sql_,
                  params_, false);
    } catch (...) {
        self->closeCursor();
        throw;
    }
    cursorName_ = name;
    try {
        take(conn_.run("FETCH FORWARD " + QByteArray::number(kFirstBatch) + " FROM " + name, {},
                       false));
    } catch (...) {
        self->closeCursor();
        throw;
    }
    if (PQntuples(result_.get()) < kFirstBatch)
        self->endOfRows();
}

void PgStatement::endOfRows() noexcept {
    if (scroll_)
        exhausted_ = true;
    else
        closeCursor();
}

bool PgStatement::step() {
    if (!started_)
        start();
    if (++row_ < PQntuples(result_.get()))
        return true;
    if (cursorName_.isEmpty() || exhausted_)
        return false;
    try {
        take(conn_.run("FETCH FORWARD " + QByteArray::number(kBatch) + " FROM " + cursorName_, {},
                       false));
    } catch (...) {
        closeCursor();
        throw;
    }
    row_ = 0;
    if (PQntuples(result_.get()) < kBatch)
        endOfRows();
    return PQntuples(result_.get()) > 0;
}

void PgStatement::closeCursor() noexcept {
    if (!cursorName_.isEmpty())
        conn_.runQuietly(("CLOSE " + cursorName_).constData());
    cursorName_.clear();
    conn_.releaseCursorTransaction(transaction_);
    transaction_ = 0;
}

void PgStatement::rewind() {
    if (scroll_ && !cursorName_.isEmpty()) {
        try {
            conn_.run("MOVE ABSOLUTE 0 IN " + cursorName_, {}, false);
            result_.reset();
            row_ = -1;
            exhausted_ = false;
            return;
        } catch (const DbError&) {
            // Gone with its transaction: run the statement again.
        }
    }
    closeCursor();
    result_.reset();
    started_ = false;
}

int PgStatement::columnCount() const {
    if (!started_)
        start();
    return PQnfields(result_.get());
}

const QStringList& PgStatement::columnNames() const {
    QStringList& cols = text_->columns[size_t(index_)];
    const int n = columnCount();
    if (cols.size() == n)
        return cols;
    cols.clear();
    // Oracle's names come from the Oracle text; the server's (lower case for unquoted names)
    // only where that text does not list the columns.
    const QStringList oracle = OracleDialect::selectColumnNames(text_->source);
    if (oracle.size() == n) {
        cols = oracle;
        return cols;
    }
    const QString& sql = text_->translation.statements[size_t(index_)];
    for (int i = 0; i < n; ++i) {
        const QString name = QString::fromUtf8(PQfname(result_.get(), i));
        const bool quoted = sql.contains(QLatin1Char('"') + name + QLatin1Char('"'));
        cols.append(quoted ? name : name.toUpper());
    }
    return cols;
}

void PgStatement::take(PgConnection::Result result) const {
    result_ = std::move(result);
    // The rows were written in the style the session had when the server sent them: a host's
    // session keeps its own, and a routine may change it (SET_NLS_PARAMETERS).
    dateStyle_ = conn_.dateStyle();
}

void PgStatement::read(int column, Variant* out) const {
    PgValue::read(result_.get(), row_, column, dateStyle_, out);
}

int PgStatement::changes() const {
    return result_ ? QByteArray(PQcmdTuples(result_.get())).toInt() : 0;
}

} // namespace pendrec::db
