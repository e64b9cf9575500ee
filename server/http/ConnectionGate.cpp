/*
 * Watches one client socket beside the HTTP server's reader and closes it when a request breaks a
 * limit or time runs out. On each read arrived() peeks at the new bytes and feeds them to the
 * framing, then the server's reader takes what it wants, and afterReader() notes what is left;
 * this relies on slots running in the order they were connected. A single timer serves both the
 * request and the idle limit. Once closing_ is set, later reads and timeouts are ignored.
 */
#include "server/http/ConnectionGate.h"

#include <QTcpSocket>
#include <sys/socket.h>

namespace {

QByteArray reason(int status) {
    switch (status) {
    case 400:
        return "Bad Request";
    case 408:
        return "Request Timeout";
    case 413:
        return "Content Too Large";
    case 414:
        return "URI Too Long";
    case 431:
        return "Request Header Fields Too Large";
    case 503:
        return "Service Unavailable";
    }
    return "Error";
}

QByteArray text(int status) {
    switch (status) {
    case 400:
        return "O pedido HTTP está malformado.\n";
    case 408:
        return "O pedido não chegou inteiro a tempo.\n";
    case 413:
        return "O pedido é grande demais.\n";
    case 414:
        return "O endereço pedido é longo demais.\n";
    case 431:
        return "Os cabeçalhos do pedido são grandes demais.\n";
    case 503:
        return "O servidor está com conexões demais; tente de novo em instantes.\n";
    }
    return "Erro.\n";
}

// After the answer has gone out, the connection stays half open this long, so that a client
// still sending reads the answer before the close resets the connection.
constexpr int kLingerMs = 2000;

} // namespace

ConnectionGate::ConnectionGate(QTcpSocket* socket, const HttpLimits& limits)
    : QObject(socket), socket_(socket), limits_(limits), framing_(limits) {
    socket->setReadBufferSize(limits.largestRequest());
    connect(socket, &QTcpSocket::readyRead, this, &ConnectionGate::arrived);
    // The gate is the socket's child, so it is deleted along with it.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &ConnectionGate::timedOut);
    timer_.start(limits.requestSeconds * 1000);
    idleSince_.start();
}

void ConnectionGate::watchAfterReader() {
    connect(socket_, &QTcpSocket::readyRead, this, &ConnectionGate::afterReader,
            Qt::UniqueConnection);
}

bool ConnectionGate::idle() const {
    return !closing_ && framing_.betweenRequests() && socket_->bytesToWrite() == 0;
}

void ConnectionGate::arrived() {
    if (closing_)
        return;
    const qint64 available = socket_->bytesAvailable();
    // Skips bytes examined earlier that the reader left behind. With 300 left over and 500
    // available, only the last 200 are fed; if the reader then takes 450, afterReader() records
    // 50.
    const QByteArray fresh = socket_->peek(available).mid(leftUnread_);
    leftUnread_ = available;
    const bool wasBetween = framing_.betweenRequests();
    const int before = framing_.requestsRead();
    if (const int status = framing_.feed(fresh); status != 0) {
        refuse(status);
        return;
    }
    // The timer restarts only when a request begins or ends. More bytes of the same request do not
    // extend its time, so a slow trickle still runs out. The counter catches a request that
    // arrives whole in one read, where the state is "between" both before and after.
    if (framing_.requestsRead() != before || wasBetween != framing_.betweenRequests()) {
        if (framing_.betweenRequests()) {
            idleSince_.start();
            timer_.start(limits_.keepAliveSeconds * 1000);
        } else {
            timer_.start(limits_.requestSeconds * 1000);
        }
    }
}

void ConnectionGate::afterReader() {
    leftUnread_ = socket_->bytesAvailable();
}

void ConnectionGate::timedOut() {
    if (closing_)
        return;
    // A long answer still going out is not idleness.
    if (socket_->bytesToWrite() > 0) {
        timer_.start(limits_.keepAliveSeconds * 1000);
        return;
    }
    // Between requests there is nothing to answer, so the connection just closes; a half-received
    // request gets a 408.
    if (framing_.betweenRequests())
        closeIdle();
    else
        refuse(408);
}

void ConnectionGate::closeIdle() {
    closing_ = true;
    timer_.stop();
    socket_->disconnectFromHost();
}

void ConnectionGate::refuse(int status) {
    closing_ = true;
    timer_.stop();
    // The server's reader gets nothing more of this connection, and what it kept goes.
    disconnect(socket_, &QTcpSocket::readyRead, nullptr, nullptr);
    // Rolling back returns to the buffer what the reader had taken within a transaction, so that
    // the skip below discards it too.
    if (socket_->isTransactionStarted())
        socket_->rollbackTransaction();
    socket_->skip(socket_->bytesAvailable());
    refuseAndClose(socket_, status);
}

void ConnectionGate::refuseAndClose(QTcpSocket* socket, int status) {
    const QByteArray body = text(status);
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) +
                        "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                        QByteArray::number(body.size()) +
                        "\r\nConnection: close\r\nCache-Control: no-store\r\n"
                        "X-Content-Type-Options: nosniff\r\n";
    if (status == 503)
        answer += "Retry-After: 5\r\n";
    answer += "\r\n" + body;
    // Nothing more is read: what the client still sends waits in the system's buffers until
    // the close.
    socket->setReadBufferSize(1);
    socket->write(answer);
    auto halfClose = [socket] {
        // Shutting down before the queue is empty would cut the answer short. The descriptor is -1
        // once the socket has closed.
        if (socket->bytesToWrite() == 0 && socket->socketDescriptor() >= 0)
            ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, halfClose);
    socket->flush();
    // flush() may already have sent everything, so the check is also made directly and does not
    // wait for another bytesWritten.
    halfClose();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // With the socket as context, the call is dropped if the socket is deleted first.
    QTimer::singleShot(kLingerMs, socket, [socket] { socket->abort(); });
}
