/*
 * Indexes a report's JSON file in one pass, so that its groups and pages of titles can be read
 * later without loading it whole. build() runs Scanner over Bytes; Scanner fills a flat vector of
 * groups linked by index, with group 0 the report itself, and notes byte offsets in place of the
 * titles. group() walks that vector along a dotted path, and titles() opens the file again and
 * reads from the offsets through Objects. The offsets hold only while the file's bytes stay as
 * they were when it was indexed.
 */
#include "server/runs/ResultIndex.h"

#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <algorithm>

namespace {

constexpr qint64 kPieceBytes = 64 * 1024;
// A value kept whole while scanning (a key, a caption, totals, the filters) is small; anything
// past this is not a report's JSON.
constexpr qsizetype kLongestKeptValue = 1024 * 1024;
constexpr int kDeepest = 64;

// Reads a file forwards a piece at a time, byte by byte.
class Bytes {
public:
    // Reading moves the position of the QFile itself, so two Bytes over one file must not be read
    // in turns.
    explicit Bytes(QFile& file) : file_(file) {}
    bool seek(qint64 offset) {
        buffer_.clear();
        at_ = 0;
        base_ = offset;
        return file_.seek(offset);
    }
    // The next byte, or -1 at the end of the file.
    int next() {
        // The finished piece is added to base_ before the next one is read. After a full first
        // piece of 65536 bytes, the following byte is returned with base_ 65536 and at_ 1, so
        // offset() gives 65536. A read error looks the same as the end of the file.
        if (at_ == buffer_.size()) {
            base_ += buffer_.size();
            buffer_ = file_.read(kPieceBytes);
            at_ = 0;
            if (buffer_.isEmpty())
                return -1;
        }
        // Goes through unsigned char so that a byte 0xFF becomes 255 and is not taken for the -1
        // of the end.
        return static_cast<unsigned char>(buffer_.at(at_++));
    }
    // Offset of the byte next() returned last.
    qint64 offset() const { return base_ + at_ - 1; }

private:
    QFile& file_;
    QByteArray buffer_;
    qsizetype at_ = 0;
    qint64 base_ = 0;
};

bool isSpace(int c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// The one pass over the file: a JSON tokenizer that follows the nesting and notes what the index
// needs, keeping whole only the small values it names.
class Scanner {
public:
    Scanner(std::vector<ResultIndex::Group>& groups, QJsonObject& head)
        : groups_(groups), head_(head) {}

    // False with error() set when the file is not a whole JSON object.
    bool run(Bytes& in);
    const QString& error() const { return error_; }

private:
    // What a container means to the index. A title's own object is Other, so a key such as "chave"
    // inside it is not taken for a group's.
    enum class Role { Report, GroupList, TitleList, Group, Other };
    // One open container, with the last key read in it and the group it belongs to (-1 for Other).
    struct Frame {
        bool object = false;
        bool expectingKey = false;
        QByteArray key;
        Role role = Role::Other;
        int group = -1;
    };
    enum class Keep { None, Head, Key, Caption, Totals };

    void valueStarts(qint64 offset);
    void valueEnds();
    bool fail(const QString& what) {
        error_ = what;
        return false;
    }

    std::vector<ResultIndex::Group>& groups_;
    QJsonObject& head_;
    std::vector<Frame> stack_;
    Frame next_; // the frame a container that starts now opens
    // The value being kept: its text so far, what it is, and the nesting it ends at.
    Keep keep_ = Keep::None;
    QByteArray kept_;
    QString keptName_;
    int keptGroup_ = -1;
    std::size_t keptDepth_ = 0;
    QString error_;
};

// Called at the first byte of a value, before a container is pushed, so stack_.back() is still the
// parent. It prepares next_ in case a container opens, adds a group or counts a title when the
// parent is such a list, and decides whether the value's text is kept.
void Scanner::valueStarts(qint64 offset) {
    next_ = Frame{};
    if (stack_.empty()) {
        next_.role = Role::Report;
        next_.group = 0;
        groups_.push_back(ResultIndex::Group{});
        return;
    }
    const Frame& in = stack_.back();
    const bool inGroup = in.role == Role::Report || in.role == Role::Group;
    if (inGroup && in.key == "grupos") {
        next_.role = Role::GroupList;
        next_.group = in.group;
    } else if (inGroup && in.key == "titulos") {
        next_.role = Role::TitleList;
        next_.group = in.group;
    } else if (in.role == Role::GroupList) {
        // Groups refer to each other by index because push_back may move the vector; the parent is
        // looked up again after it for the same reason.
        const int index = int(groups_.size());
        ResultIndex::Group g;
        g.parent = in.group;
        g.level = groups_[std::size_t(in.group)].level + 1;
        groups_.push_back(std::move(g));
        groups_[std::size_t(in.group)].groups.append(index);
        next_.role = Role::Group;
        next_.group = index;
    } else if (in.role == Role::TitleList) {
        ResultIndex::Group& g = groups_[std::size_t(in.group)];
        // Only the first title of each page has its offset noted: titles 0, kTitlesPerPage, 2 *
        // kTitlesPerPage and so on. Page p therefore starts at pageStarts[p].
        if (g.titles % ResultIndex::kTitlesPerPage == 0)
            g.pageStarts.append(offset);
        ++g.titles;
    }
    // A value inside one being kept is already part of that text, so it must not start a keep of
    // its own.
    if (keep_ != Keep::None || !inGroup)
        return;
    Keep k = Keep::None;
    if (in.key == "chave")
        k = Keep::Key;
    else if (in.key == "legenda")
        k = Keep::Caption;
    else if (in.key == "totais")
        k = Keep::Totals;
    else if (in.role == Role::Report && in.key != "grupos" && in.key != "titulos")
        k = Keep::Head;
    if (k == Keep::None)
        return;
    keep_ = k;
    kept_.clear();
    keptName_ = QString::fromUtf8(in.key);
    keptGroup_ = in.group;
    // The depth outside the value. A kept container is pushed after this and popped before
    // valueEnds(), so the sizes match again just when it closes. For "totais": [1,2] in the report
    // this is 1: the numbers end at depth 2 and are passed over, and the ] ends the value at 1.
    keptDepth_ = stack_.size();
}

void Scanner::valueEnds() {
    if (keep_ == Keep::None || stack_.size() != keptDepth_)
        return;
    // Parsed as the one element of an array: Qt reads a document, not a bare value.
    const QJsonValue v = QJsonDocument::fromJson('[' + kept_ + ']').array().at(0);
    ResultIndex::Group& g = groups_[std::size_t(keptGroup_)];
    switch (keep_) {
    case Keep::Key:
        g.key = v;
        break;
    case Keep::Caption:
        g.caption = v.toString();
        break;
    case Keep::Totals:
        g.totals = v.toArray();
        // The report's own totals belong in the head too, but valueStarts() marks them Totals
        // before Head is considered.
        if (keptGroup_ == 0)
            head_.insert(QStringLiteral("totais"), v);
        break;
    case Keep::Head:
        // Text that does not parse gives an undefined value, and inserting one removes the key
        // from a QJsonObject. A broken "relatorio" or "colunas" is thus missing at the last check
        // of run().
        head_.insert(keptName_, v);
        break;
    case Keep::None:
        break;
    }
    keep_ = Keep::None;
}

bool Scanner::run(Bytes& in) {
    // These carry a token from one byte to the next. A string ends at its own quote, but a scalar
    // ends only at the byte after it, which must still go on to the switch: in 12, the comma
    // closes the number and then acts as a comma.
    bool inString = false, escaped = false, stringIsKey = false, inScalar = false;
    bool ended = false;
    for (int c; (c = in.next()) >= 0;) {
        const bool keeping = keep_ != Keep::None;
        if (keeping) {
            if (kept_.size() > kLongestKeptValue)
                return fail(QStringLiteral("a value too long at %1").arg(in.offset()));
            // A number or literal kept alone ends at the byte after it, which is not its own.
            const bool endsKeptScalar = inScalar && stack_.size() == keptDepth_ &&
                                        (c == ',' || c == '}' || c == ']' || isSpace(c));
            if (!endsKeptScalar)
                kept_ += char(c);
        }
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
                if (!stringIsKey)
                    valueEnds();
            } else if (stringIsKey && stack_.back().key.size() < 64) {
                // A key is cut at 64 bytes; the names compared in this scanner are all shorter.
                stack_.back().key += char(c);
            }
            continue;
        }
        if (inScalar && (c == ',' || c == '}' || c == ']' || c == ':' || isSpace(c))) {
            inScalar = false;
            valueEnds();
        }
        if (isSpace(c))
            continue;
        if (ended)
            return fail(QStringLiteral("text after the document at %1").arg(in.offset()));
        switch (c) {
        case '"':
            inString = true;
            // A string is a key only in an object and before the colon; the next comma makes the
            // following string a key again.
            stringIsKey = !stack_.empty() && stack_.back().object && stack_.back().expectingKey;
            if (stringIsKey)
                stack_.back().key.clear();
            else
                valueStarts(in.offset());
            break;
        case '{':
        case '[':
            if (stack_.size() >= std::size_t(kDeepest))
                return fail(QStringLiteral("nested too deep"));
            valueStarts(in.offset());
            // Set after valueStarts(), which resets next_.
            next_.object = c == '{';
            next_.expectingKey = next_.object;
            if (stack_.empty() && !next_.object)
                return fail(QStringLiteral("not an object"));
            stack_.push_back(next_);
            break;
        case '}':
        case ']': {
            if (stack_.empty() || stack_.back().object != (c == '}'))
                return fail(QStringLiteral("unbalanced at %1").arg(in.offset()));
            const Frame closed = stack_.back();
            stack_.pop_back();
            // The offset of the closing bracket, just past the last title; Objects takes it as the
            // end of the list.
            if (closed.role == Role::TitleList)
                groups_[std::size_t(closed.group)].titlesEnd = in.offset();
            valueEnds();
            ended = stack_.empty();
            break;
        }
        case ':':
            if (stack_.empty() || !stack_.back().object)
                return fail(QStringLiteral("a colon outside an object at %1").arg(in.offset()));
            stack_.back().expectingKey = false;
            break;
        case ',':
            if (stack_.empty())
                return fail(QStringLiteral("a comma outside the document"));
            stack_.back().expectingKey = stack_.back().object;
            break;
        default:
            if (stack_.empty())
                return fail(QStringLiteral("not an object"));
            if (!inScalar) {
                inScalar = true;
                valueStarts(in.offset());
            }
        }
        // The first byte of a value to keep.
        if (!keeping && keep_ != Keep::None)
            kept_ += char(c);
    }
    if (!ended || inString)
        return fail(QStringLiteral("the document ends too soon"));
    if (!head_.contains(QStringLiteral("relatorio")) || !head_.contains(QStringLiteral("colunas")))
        return fail(QStringLiteral("not a report's data"));
    return true;
}

// Reads the JSON objects of a list from an offset on, one at a time.
class Objects {
public:
    Objects(QFile& file, qint64 from, qint64 end) : bytes_(file), end_(end) {
        ok_ = bytes_.seek(from);
    }
    // The next object and its offset; false past the list's end.
    bool next(QByteArray* text, qint64* offset) {
        if (!ok_)
            return false;
        int c;
        do
            c = bytes_.next();
        while (c >= 0 && (isSpace(c) || c == ','));
        // The list's closing bracket stops here too, since it is not a brace.
        if (c != '{' || bytes_.offset() >= end_)
            return false;
        *offset = bytes_.offset();
        text->clear();
        *text += '{';
        // Braces and brackets share one count, and those inside strings do not count:
        // {"a":[1,"}"]} goes 1, 2, 1, 0.
        int depth = 1;
        bool inString = false, escaped = false;
        while (depth > 0 && (c = bytes_.next()) >= 0) {
            *text += char(c);
            if (inString) {
                if (escaped)
                    escaped = false;
                else if (c == '\\')
                    escaped = true;
                else if (c == '"')
                    inString = false;
            } else if (c == '"') {
                inString = true;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                --depth;
            }
        }
        // Above 0 when the file ended inside the object, whose text is then incomplete.
        return depth == 0;
    }

private:
    Bytes bytes_;
    qint64 end_;
    bool ok_ = false;
};

// Orders two values of one column: nulls last, numbers as numbers, texts (and ISO dates) as
// texts.
bool before(const QJsonValue& a, const QJsonValue& b) {
    // Tested first, so that of two nulls neither comes before the other, as the sort requires.
    if (a.isNull() || a.isUndefined())
        return false;
    if (b.isNull() || b.isUndefined())
        return true;
    if (a.isDouble() && b.isDouble())
        return a.toDouble() < b.toDouble();
    // In a mixed column the numbers come before the texts.
    if (a.isDouble() != b.isDouble())
        return a.isDouble();
    return a.toString().compare(b.toString(), Qt::CaseInsensitive) < 0;
}

} // namespace

// On failure there is no index, and the reason goes to *why if the caller passed one. On success
// groups_ holds at least group 0, which group() relies on.
std::optional<ResultIndex> ResultIndex::build(const QString& file, QString* why) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        if (why)
            *why = f.errorString();
        return std::nullopt;
    }
    ResultIndex index;
    index.file_ = file;
    index.size_ = f.size();
    Scanner scanner(index.groups_, index.head_);
    Bytes bytes(f);
    if (!scanner.run(bytes) || index.groups_.empty()) {
        if (why)
            *why = scanner.error();
        return std::nullopt;
    }
    return index;
}

const ResultIndex::Group* ResultIndex::group(const QString& path) const {
    // Up to eight positions of at most nine digits, a size that fits an int; the empty path is the
    // report itself.
    static const QRegularExpression shape(
        QStringLiteral("^(?:[0-9]{1,9}(?:\\.[0-9]{1,9}){0,7})?$"));
    if (!shape.match(path).hasMatch())
        return nullptr;
    const Group* g = &groups_.front();
    if (path.isEmpty())
        return g;
    for (const QStringView part : QStringView(path).split(QLatin1Char('.'))) {
        // Each part is a position among the children of the group reached so far, which
        // groups.at(i) turns into an index in groups_. "1.0" is the first child of the report's
        // second group.
        const qsizetype i = part.toLongLong();
        if (i >= g->groups.size())
            return nullptr;
        g = &groups_[std::size_t(g->groups.at(i))];
    }
    return g;
}

// Builds the paths that group() reads: position 0 under "1" gives "1.0", and under the report,
// whose path is empty, "0".
QString ResultIndex::childPath(const QString& parentPath, int position) {
    return parentPath.isEmpty() ? QString::number(position)
                                : parentPath + QLatin1Char('.') + QString::number(position);
}

QJsonArray ResultIndex::titles(const Group& group, int page, const QString& column,
                               bool descending) const {
    QJsonArray out;
    // The product is taken in 64 bits so that a large page number cannot overflow. A page that
    // passes this test has its entry in pageStarts.
    if (page < 0 || group.pageStarts.isEmpty() || qint64(page) * kTitlesPerPage >= group.titles)
        return out;
    QFile f(file_);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    QByteArray text;
    qint64 offset = 0;
    if (column.isEmpty()) {
        Objects list(f, group.pageStarts.at(page), group.titlesEnd);
        while (out.size() < kTitlesPerPage && list.next(&text, &offset))
            out.append(QJsonDocument::fromJson(text).object());
        return out;
    }
    // Sorted: every title's value of the column and where the title starts; then the page's
    // titles are read again from their offsets.
    std::vector<std::pair<QJsonValue, qint64>> order;
    // One value and one offset for each title of the group, not the titles themselves. A title
    // without the column gives an undefined value, which before() orders like a null.
    order.reserve(std::size_t(group.titles));
    Objects list(f, group.pageStarts.front(), group.titlesEnd);
    while (list.next(&text, &offset))
        order.emplace_back(QJsonDocument::fromJson(text).object().value(column), offset);
    // Stable, so titles with equal values keep the file's order and the pages are cut alike on
    // each call. Descending swaps the arguments, which brings nulls to the front.
    std::stable_sort(order.begin(), order.end(), [descending](const auto& a, const auto& b) {
        return descending ? before(b.first, a.first) : before(a.first, b.first);
    });
    const std::size_t first = std::size_t(page) * kTitlesPerPage;
    for (std::size_t i = first; i < order.size() && i < first + kTitlesPerPage; ++i) {
        // Sorted neighbours may lie far apart in the file, so each title gets its own seek. The
        // full pass of list is over by now, so moving the shared file position does not disturb
        // it.
        Objects one(f, order[i].second, group.titlesEnd);
        if (one.next(&text, &offset))
            out.append(QJsonDocument::fromJson(text).object());
    }
    return out;
}
