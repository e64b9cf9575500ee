#include "server/http/RequestFraming.h"

#include <algorithm>
#include <cctype>

namespace {

// The characters of a header name (a token, RFC 9110 §5.6.2).
bool tokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool allDigits(QByteArrayView s) {
    return !s.isEmpty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

QByteArray trimmed(QByteArrayView s) {
    return s.toByteArray().trimmed();
}

// A chunk's size line is a hex number and maybe extensions; a few hundred bytes are plenty.
constexpr qsizetype kLongestChunkLine = 256;

} // namespace

int RequestFraming::refuse(int status) {
    state_ = State::Refused;
    refusal_ = status;
    line_.clear();
    return status;
}

int RequestFraming::feed(QByteArrayView bytes) {
    qsizetype i = 0;
    while (i < bytes.size()) {
        if (state_ == State::Refused)
            return refusal_;
        if (state_ == State::Body || state_ == State::ChunkData) {
            const qsizetype n = qsizetype(std::min<qint64>(remaining_, bytes.size() - i));
            remaining_ -= n;
            i += n;
            if (remaining_ == 0) {
                if (state_ == State::Body)
                    requestEnded();
                else
                    state_ = State::ChunkEnd;
            }
            continue;
        }
        const char c = bytes[i++];
        if (state_ == State::Between) {
            // Empty lines before a request are allowed and ignored (RFC 9112 §2.2).
            if (c == '\r' || c == '\n')
                continue;
            state_ = State::RequestLine;
        }
        if (state_ == State::ChunkEnd) {
            // The line end after a chunk's data, and nothing else.
            if (++framingBytes_ > limits_.mostFramingBytes)
                return refuse(413);
            if (c == '\r' && line_.isEmpty()) {
                line_ += c;
                continue;
            }
            if (c != '\n')
                return refuse(400);
            line_.clear();
            state_ = State::ChunkSize;
            continue;
        }
        switch (state_) {
        case State::RequestLine:
            // The line's end (CR) may come on top of the longest line.
            if (c != '\n' && line_.size() > limits_.longestRequestLine)
                return refuse(414);
            break;
        case State::Header:
        case State::Trailer:
            if (++headerBytes_ > limits_.mostHeaderBytes)
                return refuse(431);
            break;
        case State::ChunkSize:
            if (++framingBytes_ > limits_.mostFramingBytes)
                return refuse(413);
            if (line_.size() >= kLongestChunkLine && c != '\n')
                return refuse(400);
            break;
        default:
            break;
        }
        if (c != '\n') {
            line_ += c;
            continue;
        }
        if (line_.endsWith('\r'))
            line_.chop(1);
        if (const int status = lineEnded(); status != 0)
            return refuse(status);
        line_.clear();
    }
    return state_ == State::Refused ? refusal_ : 0;
}

int RequestFraming::lineEnded() {
    switch (state_) {
    case State::RequestLine:
        if (line_.contains('\r'))
            return 400;
        state_ = State::Header;
        headerBytes_ = 0;
        headers_ = 0;
        framingBytes_ = 0;
        bodyBytes_ = 0;
        contentLength_ = -1;
        chunked_ = false;
        return 0;
    case State::Header:
        return line_.isEmpty() ? headersEnded() : headerLine();
    case State::ChunkSize:
        return chunkSizeLine();
    case State::Trailer:
        if (line_.isEmpty()) {
            requestEnded();
            return 0;
        }
        // A trailer is a header line in every respect but its meaning, which nobody here uses.
        if (++headers_ > limits_.mostHeaders)
            return 431;
        if (line_.indexOf(':') <= 0 || line_.startsWith(' ') || line_.startsWith('\t'))
            return 400;
        return 0;
    default:
        return 400;
    }
}

int RequestFraming::headerLine() {
    if (++headers_ > limits_.mostHeaders)
        return 431;
    // A line folded onto the one before it (obsolete, RFC 9112 §5.2) is refused.
    if (line_.startsWith(' ') || line_.startsWith('\t'))
        return 400;
    const qsizetype colon = line_.indexOf(':');
    if (colon <= 0)
        return 400;
    const QByteArrayView name = QByteArrayView(line_).first(colon);
    // Whitespace before the colon (RFC 9112 §5.1) and any other non-token character in a name.
    if (!std::all_of(name.begin(), name.end(), tokenChar))
        return 400;
    const QByteArray value = trimmed(QByteArrayView(line_).sliced(colon + 1));
    if (value.contains('\r') || value.contains('\0'))
        return 400;
    if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
        // Two lengths, even equal ones, are two answers to where the body ends.
        if (contentLength_ >= 0 || !allDigits(value) || value.size() > 18)
            return 400;
        contentLength_ = value.toLongLong();
    } else if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
        // Only chunked framing is understood, and only once.
        if (chunked_ || value.compare("chunked", Qt::CaseInsensitive) != 0)
            return 400;
        chunked_ = true;
    }
    return 0;
}

int RequestFraming::headersEnded() {
    if (chunked_ && contentLength_ >= 0)
        return 400;
    if (chunked_) {
        state_ = State::ChunkSize;
        return 0;
    }
    if (contentLength_ > limits_.largestBody)
        return 413;
    if (contentLength_ > 0) {
        remaining_ = contentLength_;
        state_ = State::Body;
        return 0;
    }
    requestEnded();
    return 0;
}

int RequestFraming::chunkSizeLine() {
    const qsizetype semicolon = line_.indexOf(';');
    const QByteArray size =
        trimmed(QByteArrayView(line_).first(semicolon < 0 ? line_.size() : semicolon));
    if (size.isEmpty() || size.size() > 8 ||
        !std::all_of(size.begin(), size.end(), [](char c) { return std::isxdigit(uchar(c)); }))
        return 400;
    const qint64 n = size.toLongLong(nullptr, 16);
    bodyBytes_ += n;
    if (bodyBytes_ > limits_.largestBody)
        return 413;
    if (n == 0) {
        state_ = State::Trailer;
        return 0;
    }
    remaining_ = n;
    state_ = State::ChunkData;
    return 0;
}

void RequestFraming::requestEnded() {
    state_ = State::Between;
    ++requests_;
}
