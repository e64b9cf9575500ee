// The framing of requests as the HTTP edge follows it, without a socket: each case is one
// connection's bytes and the status it must be refused with (0: let through). Every case is
// fed whole and byte by byte, which must agree: a limit is a limit however the bytes arrive.

#include "server/http/RequestFraming.h"

#include <gtest/gtest.h>

namespace {

// Most cases are built from these values and move with them; a few, such as the 20 headers of 1000
// bytes, use fixed sizes and need another look when a limit changes.
const HttpLimits kLimits;

// Gives whole header lines without the empty line that ends the head, which the caller adds. With
// 20 headers of 1000 bytes each line takes 1008 or 1009 bytes, 20170 in all, past 16 KiB (16384)
// through their sum.
QByteArray headers(int count, int valueSize = 10) {
    QByteArray h;
    for (int i = 0; i < count; ++i)
        h += "X-H" + QByteArray::number(i) + ": " + QByteArray(valueSize, 'v') + "\r\n";
    return h;
}

// Splits the total into pieces, the last one taking the remainder: 10 in pieces of 4 gives chunks
// of 4, 4 and 2, then the closing zero chunk. In pieces of 1 each data byte costs six on the wire,
// so 8000 bytes of body become 48005, which is how the tiny chunks case outgrows its limit on
// framing alone.
QByteArray chunked(qint64 total, int piece) {
    QByteArray out;
    for (qint64 sent = 0; sent < total; sent += piece) {
        const int n = int(std::min<qint64>(piece, total - sent));
        out += QByteArray::number(n, 16) + "\r\n" + QByteArray(n, 'b') + "\r\n";
    }
    return out + "0\r\n\r\n";
}

struct Case {
    const char* name;
    QByteArray bytes;
    int status;
    int requests; // whole requests read before the refusal (or in all)
};

std::vector<Case> cases() {
    // Left without its closing empty line so that a case can add headers. Its Host line counts as
    // one of them, which is why the case with the most headers adds one fewer than the limit.
    const QByteArray get = "GET / HTTP/1.1\r\nHost: a\r\n";
    const qint64 body = kLimits.largestBody;
    // Where a second GET follows a body, the count of 2 proves that the body's end was found
    // exactly. Sizes announced too large must be refused on the announcement, with none of the
    // body sent. The chunk size 80000000 is hexadecimal for 2147483648, one more than a signed
    // 32-bit integer holds.
    return {
        {"a plain GET", get + "\r\n", 0, 1},
        {"two pipelined requests", get + "\r\n" + get + "\r\n", 0, 2},
        {"empty lines before a request are skipped", "\r\n\r\n" + get + "\r\n", 0, 1},
        {"a body of the largest size",
         "POST / HTTP/1.1\r\nContent-Length: " + QByteArray::number(body) + "\r\n\r\n" +
             QByteArray(body, 'b') + get + "\r\n",
         0, 2},
        {"a body announced one byte too long",
         "POST / HTTP/1.1\r\nContent-Length: " + QByteArray::number(body + 1) + "\r\n\r\n", 413, 0},
        {"a length of 200 MB, before any of its bytes",
         "POST / HTTP/1.1\r\nContent-Length: 209715200\r\n\r\n", 413, 0},
        {"chunks up to the largest body",
         "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked(body, 8192) + get +
             "\r\n",
         0, 2},
        {"chunks past the largest body",
         "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked(body + 1, 8192), 413, 0},
        {"a chunk announcing 2 GB",
         "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n80000000\r\n", 413, 0},
        {"tiny chunks whose framing outgrows the body",
         "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked(8000, 1), 413, 0},
        {"a request line of the longest size",
         "GET /" + QByteArray(kLimits.longestRequestLine - 15, 'a') + " HTTP/1.1\r\n\r\n", 0, 1},
        {"a request line past the limit",
         "GET /" + QByteArray(kLimits.longestRequestLine, 'a') + " HTTP/1.1\r\n\r\n", 414, 0},
        {"a request line without end", "GET /" + QByteArray(1 << 20, 'a'), 414, 0},
        {"the most headers", get + headers(kLimits.mostHeaders - 1) + "\r\n", 0, 1},
        {"one header too many", get + headers(kLimits.mostHeaders) + "\r\n", 431, 0},
        {"headers past 16 KiB in all", get + headers(20, 1000) + "\r\n", 431, 0},
        {"one header of 200 MB", get + "X-Big: " + QByteArray(200 << 20, 'h'), 431, 0},
        {"two lengths, though equal",
         "POST / HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 3\r\n\r\nabc", 400, 0},
        {"a length that is not a number", "POST / HTTP/1.1\r\nContent-Length: 3 3\r\n\r\n", 400, 0},
        {"a negative length", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400, 0},
        {"a length and chunks",
         "POST / HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n", 400, 0},
        {"an encoding other than chunked", "POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n",
         400, 0},
        {"chunked after another encoding",
         "POST / HTTP/1.1\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", 400, 0},
        {"chunked twice",
         "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n", 400,
         0},
        {"a space before the colon", "POST / HTTP/1.1\r\nContent-Length : 3\r\n\r\nabc", 400, 0},
        {"a folded header line", get + "X-A: 1\r\n  2\r\n\r\n", 400, 0},
        {"a header line without a colon", get + "Nonsense\r\n\r\n", 400, 0},
        {"a chunk size that is not hex",
         "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400, 0},
        {"chunk data without its line end",
         "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabcX", 400, 0},
        {"a refused second request after a good one",
         get + "\r\nPOST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", 400, 1},
    };
}

TEST(RequestFraming, RefusesPastEachLimitAndAmbiguousFramingHoweverTheBytesArrive) {
    for (const Case& c : cases()) {
        // The framing keeps its state between feeds, so each way of feeding starts with an object
        // of its own, as a new connection would.
        RequestFraming whole(kLimits);
        EXPECT_EQ(whole.feed(c.bytes), c.status) << c.name;
        // Checked for refused cases too: requests completed before the refusal still count, as in
        // the last case, which expects 400 and 1.
        EXPECT_EQ(whole.requestsRead(), c.requests) << c.name;
        // This leaves out at least the endless request line (1048576 bytes of path) and the 200 MB
        // header; the shorter cases past the same limits are still fed byte by byte.
        if (c.bytes.size() > 1'000'000)
            continue; // a byte at a time adds nothing past the limits here
        RequestFraming bytewise(kLimits);
        int status = 0;
        // Stops at the first refusal, so the status compared is the one that ended the connection
        // and nothing is fed after it.
        for (const char b : c.bytes)
            if ((status = bytewise.feed(QByteArrayView(&b, 1))) != 0)
                break;
        EXPECT_EQ(status, c.status) << c.name << " (byte by byte)";
        EXPECT_EQ(bytewise.requestsRead(), c.requests) << c.name << " (byte by byte)";
    }
}

// Follows one request cut at awkward places; a request counts as on its way from its first bytes
// until the last byte of its body.
TEST(RequestFraming, KnowsWhenNoRequestIsOnItsWay) {
    RequestFraming f(kLimits);
    EXPECT_TRUE(f.betweenRequests());
    // Cut inside the HTTP version, so the request line must be kept until the next feed completes
    // it.
    EXPECT_EQ(f.feed("GET / HT"), 0);
    EXPECT_FALSE(f.betweenRequests());
    EXPECT_EQ(f.feed("TP/1.1\r\nContent-Length: 2\r\n\r\na"), 0);
    // The head is complete, but only one of the two announced body bytes has arrived.
    EXPECT_FALSE(f.betweenRequests());
    EXPECT_EQ(f.feed("b"), 0);
    EXPECT_TRUE(f.betweenRequests());
}

} // namespace
