#pragma once

#include <QtGlobal>

// What one client may ask of the server's HTTP edge, checked as the bytes arrive: sizes,
// times and the number of connections. The defaults are the deployment's unless a
// PENDREC_SERVER_* setting says otherwise (the README lists them).
struct HttpLimits {
    qint64 longestRequestLine = 8 * 1024; // past it: 414
    qint64 mostHeaderBytes = 16 * 1024;   // all header lines of a request together; past it: 431
    int mostHeaders = 100;                // past it: 431
    qint64 largestBody = 64 * 1024;       // announced or chunked; past it: 413
    // Chunk-size lines and their line ends: many tiny chunks must not make a small body a large
    // request.
    qint64 mostFramingBytes = 16 * 1024;
    int requestSeconds = 10;   // a request arrives whole within this, from its first byte
    int keepAliveSeconds = 30; // a connection with no request in progress closes after this
    int mostConnections = 512; // open at once; past it an idle one is closed or the new one refused

    // The most bytes one request can take on the wire; a connection never buffers more.
    qint64 largestRequest() const {
        return longestRequestLine + mostHeaderBytes + largestBody + mostFramingBytes + 4;
    }
};
