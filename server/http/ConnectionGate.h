#pragma once

#include "server/http/RequestFraming.h"
#include "server/settings/HttpLimits.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QTcpSocket;

// Stands between one client connection and the HTTP server that reads it. It sees every byte
// before the server's reader does (its slot on readyRead is connected first) and follows the
// requests' framing; a request past a limit or framed ambiguously is answered here (400, 408,
// 413, 414, 431) and the connection closed, before the reader has buffered it whole. It also
// ends connections that are too slow to send a request or idle too long.
//
// The socket's read buffer is bounded by the largest acceptable request, so that a client can
// never make the server hold more of its bytes than that.
class ConnectionGate : public QObject {
public:
    // Takes charge of the socket (it becomes the gate's parent): call before the HTTP server
    // sees the socket.
    ConnectionGate(QTcpSocket* socket, const HttpLimits& limits);

    // Connects the gate's second look at each read, after the HTTP server's reader has taken
    // what it takes; call once the server has connected its own reader.
    void watchAfterReader();

    // True when closing the connection would lose nothing: no request on its way in, nothing
    // left to send.
    bool idle() const;
    bool closing() const { return closing_; }
    // How long the connection has been idle (or open, when it never sent a request).
    qint64 idleMs() const { return idleSince_.elapsed(); }
    // Closes an idle connection to make room for a new one.
    void closeIdle();

    // Answers `status` with a short text and closes, reading nothing more. For a connection the
    // server will not serve at all (503 past the connection cap), with no gate.
    static void refuseAndClose(QTcpSocket* socket, int status);

private:
    void arrived();
    void afterReader();
    void timedOut();
    void refuse(int status);

    QTcpSocket* socket_;
    HttpLimits limits_;
    RequestFraming framing_;
    QTimer timer_;
    QElapsedTimer idleSince_;
    qint64 leftUnread_ = 0; // bytes already examined that the reader has not taken yet
    bool closing_ = false;
};
