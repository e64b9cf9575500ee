#pragma once

#include "server/settings/HttpLimits.h"

#include <QList>
#include <QPointer>
#include <QTcpServer>

class ConnectionGate;
class QAbstractHttpServer;

// The server's listening socket: every connection it accepts passes through a ConnectionGate
// before the HTTP server reads it, and at most `mostConnections` are open at once. At the cap,
// the connection idle longest is closed to make room (as nginx reuses its idle keep-alive
// connections); when none is idle, the new connection is refused at once with 503 and those
// already open go on being served.
class HttpListener : public QTcpServer {
    Q_OBJECT
public:
    explicit HttpListener(const HttpLimits& limits, QObject* parent = nullptr);

    // Hands the accepted connections to `server` (which becomes the listener's parent).
    void serve(QAbstractHttpServer* server);

    int openConnections();

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    bool makeRoom();
    void afterServerTookConnection();

    HttpLimits limits_;
    QList<QPointer<ConnectionGate>> gates_;
    QPointer<ConnectionGate> newest_;
};
