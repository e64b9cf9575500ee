/*
 * Streams a file to a socket, refilling the send queue each time bytesWritten reports progress.
 * start() makes the first fill() itself, as no signal comes before something is written.
 */
#include "server/http/FileSender.h"

void FileSender::start(std::unique_ptr<QFile> file, QTcpSocket* socket) {
    auto* sender = new FileSender(std::move(file), socket);
    sender->fill();
}

FileSender::FileSender(std::unique_ptr<QFile> file, QTcpSocket* socket)
    : QObject(socket), file_(std::move(file)), socket_(socket) {
    connect(socket, &QTcpSocket::bytesWritten, this, &FileSender::fill);
    connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
}

void FileSender::fill() {
    if (!socket_)
        return;
    // A piece is added whenever under 262144 bytes wait, so the queue stays below 327680.
    while (socket_->bytesToWrite() < kMostInFlight) {
        if (file_->atEnd()) {
            disconnect(socket_, nullptr, this, nullptr);
            deleteLater();
            return;
        }
        const QByteArray piece = file_->read(kPieceBytes);
        // Nothing read before the end means a failed read.
        if (piece.isEmpty()) {
            disconnect(socket_, nullptr, this, nullptr);
            socket_->abort();
            deleteLater();
            return;
        }
        socket_->write(piece);
    }
}
