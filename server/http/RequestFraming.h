#pragma once

#include "server/settings/HttpLimits.h"

#include <QByteArray>
#include <QByteArrayView>

// Follows the requests of one connection byte by byte, only as far as their framing: where each
// request line, header block and body begins and ends, and whether they stay within the limits.
// It parses nothing else (Qt HTTP Server reads the requests it lets through); it exists so that
// a request too large, or framed so that two readers could disagree on where it ends, is
// refused as its bytes arrive, before anything buffers it whole.
class RequestFraming {
public:
    explicit RequestFraming(const HttpLimits& limits) : limits_(limits) {}

    // Reads the next bytes of the connection. Returns 0 while they are acceptable, otherwise the
    // status to refuse the request with: 400 (ambiguous or broken framing), 413 (body), 414
    // (request line), 431 (headers). Once refused, it stays refused.
    int feed(QByteArrayView bytes);

    // True while no byte of a request has arrived since the last one ended (or the connection
    // opened): nothing would be lost by closing the connection now.
    bool betweenRequests() const { return state_ == State::Between; }
    int requestsRead() const { return requests_; }
    int refusal() const { return refusal_; }

private:
    enum class State {
        Between,
        RequestLine,
        Header,
        Body,
        ChunkSize,
        ChunkData,
        ChunkEnd,
        Trailer,
        Refused
    };

    int refuse(int status);
    int lineEnded(); // line_ holds a whole line, without its line end
    int headerLine();
    int headersEnded();
    int chunkSizeLine();
    void requestEnded();

    HttpLimits limits_;
    State state_ = State::Between;
    QByteArray line_;
    qint64 headerBytes_ = 0;
    int headers_ = 0;
    qint64 framingBytes_ = 0;
    qint64 bodyBytes_ = 0;
    qint64 remaining_ = 0; // of the body or of the current chunk
    qint64 contentLength_ = -1;
    bool chunked_ = false;
    int requests_ = 0;
    int refusal_ = 0;
};
