#include "server/http/HttpListener.h"

#include "server/http/ConnectionGate.h"
#include "server/log/ServerLog.h"

#include <QAbstractHttpServer>
#include <QTcpSocket>
#include <QTimer>

HttpListener::HttpListener(const HttpLimits& limits, QObject* parent)
    : QTcpServer(parent), limits_(limits) {
    // A burst of new clients waits in the system's queue rather than retrying a second later.
    setListenBacklogSize(limits.mostConnections);
    // Out of descriptors, QTcpServer stops accepting for good; try again shortly, by when
    // closed connections may have freed some.
    connect(this, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        ServerLog::write(QStringLiteral("cannot accept a connection: ") + errorString());
        QTimer::singleShot(200, this, [this] { resumeAccepting(); });
    });
}

void HttpListener::serve(QAbstractHttpServer* server) {
    server->bind(this);
    // Connected after the server's own handler: by now it has connected its reader.
    connect(this, &QTcpServer::newConnection, this, &HttpListener::afterServerTookConnection);
}

int HttpListener::openConnections() {
    gates_.removeIf([](const QPointer<ConnectionGate>& g) { return g.isNull() || g->closing(); });
    return int(gates_.size());
}

bool HttpListener::makeRoom() {
    if (openConnections() < limits_.mostConnections)
        return true;
    ConnectionGate* longest = nullptr;
    for (const QPointer<ConnectionGate>& g : gates_)
        if (g->idle() && (!longest || g->idleMs() > longest->idleMs()))
            longest = g;
    if (!longest)
        return false;
    longest->closeIdle();
    return true;
}

void HttpListener::incomingConnection(qintptr descriptor) {
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    if (!makeRoom()) {
        ConnectionGate::refuseAndClose(socket, 503);
        return;
    }
    auto* gate = new ConnectionGate(socket, limits_);
    gates_.append(gate);
    newest_ = gate;
    addPendingConnection(socket);
}

void HttpListener::afterServerTookConnection() {
    if (newest_)
        newest_->watchAfterReader();
    newest_ = nullptr;
}
