// The sending of a report's file over a socket.

#include "server/http/FileSender.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// A report's file goes out whole, in pieces, with little of it ever queued in the server.
TEST(FileSender, SendsAFileOfManyPiecesWholeKeepingLittleOfItQueued) {
    // QCoreApplication keeps references to argc and argv, so they are locals that outlive it.
    char name[] = "pendrec_server_sending_test";
    char* argv[] = {name, nullptr};
    int argc = 1;
    QCoreApplication app(argc, argv);

    QTemporaryFile source;
    ASSERT_TRUE(source.open());
    QByteArray data;
    for (int i = 0; data.size() < 3 * 1024 * 1024 + 123; ++i)
        data += QByteArray::number(i * 7919) + ' ';
    ASSERT_EQ(source.write(data), data.size());
    // Closing flushes the data for the second handle opened below; the file itself stays until
    // source is destroyed.
    source.close();

    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, listener.serverPort());
    ASSERT_TRUE(listener.waitForNewConnection(5000));
    QTcpSocket* peer = listener.nextPendingConnection();
    ASSERT_NE(peer, nullptr);
    qint64 mostQueued = 0;
    // Connected before the sender starts, so that no write goes unsampled.
    QObject::connect(peer, &QTcpSocket::bytesWritten,
                     [&] { mostQueued = std::max(mostQueued, peer->bytesToWrite()); });

    auto file = std::make_unique<QFile>(source.fileName());
    ASSERT_TRUE(file->open(QIODevice::ReadOnly));
    FileSender::start(std::move(file), peer);
    // What start() has queued so far raised no signal yet, as the event loop has not run.
    mostQueued = std::max(mostQueued, peer->bytesToWrite());

    QByteArray got;
    const QDeadlineTimer deadline(20000);
    // Both ends live in this thread, so each turn of the loop lets the sender write and the client
    // receive. A stalled transfer ends at the deadline and fails on the size.
    while (got.size() < data.size() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        got += client.readAll();
    }
    EXPECT_EQ(got.size(), data.size());
    // Compared outside EXPECT_EQ so that a failure does not print megabytes.
    EXPECT_TRUE(got == data);
    // Without this, a measurement that never saw anything queued would pass the upper bound.
    EXPECT_GT(mostQueued, 0);
    EXPECT_LE(mostQueued, FileSender::kMostInFlight + FileSender::kPieceBytes);
}

} // namespace
