#pragma once

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>

#include <memory>

// Writes an open file to a socket a piece at a time, as the socket drains, so that sending a
// report of any size keeps a bounded amount of it in the server's memory. Deletes itself when
// the file is sent, when the socket goes away, or when the file cannot be read (the connection
// is then aborted: the client sees fewer bytes than the announced length, never a short file
// taken for a whole one).
class FileSender : public QObject {
public:
    static constexpr qint64 kPieceBytes = 64 * 1024;
    static constexpr qint64 kMostInFlight = 4 * kPieceBytes;

    // Takes the open file. The sender is the socket's child, so it never outlives the socket.
    static void start(std::unique_ptr<QFile> file, QTcpSocket* socket);

private:
    FileSender(std::unique_ptr<QFile> file, QTcpSocket* socket);
    void fill();

    std::unique_ptr<QFile> file_;
    QPointer<QTcpSocket> socket_;
};
