// pendrec-server's HTTP edge against hostile and careless clients: huge, slow, half-sent and
// ambiguous requests, and more connections than it keeps open. A plain socket plays the client,
// so that it can send exactly the bytes a browser never would.

#include "ServerRun.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>
#include <arpa/inet.h>
#include <cerrno>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace server_run;

namespace {

// One client connection over a plain socket.
class Raw {
public:
    explicit Raw(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(quint16(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~Raw() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;

    bool connected() const { return connected_; }
    // False once the server has closed or reset the connection.
    bool send(QByteArrayView bytes) {
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t n = ::send(fd_, bytes.data() + done, size_t(bytes.size() - done),
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                done += n;
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                return false;
            // The server reads no more: has it answered meanwhile?
            if (readable(50))
                return false;
        }
        return true;
    }
    bool readable(int ms) {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, ms) > 0;
    }
    // Everything that arrives until the server closes the connection or `ms` pass; `closed`
    // tells which.
    QByteArray readUntilClosed(int ms, bool* closed = nullptr) {
        QByteArray in;
        const QDeadlineTimer deadline(ms);
        bool ended = false;
        while (!deadline.hasExpired()) {
            if (!readable(int(std::max<qint64>(1, deadline.remainingTime()))))
                continue;
            char buffer[65536];
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) {
                ended = true;
                break;
            }
            in.append(buffer, n);
        }
        if (closed)
            *closed = ended;
        return in;
    }
    // One answer with a Content-Length, read without waiting for the connection to close.
    QByteArray readAnswer(int ms) {
        QByteArray in;
        const QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            const qsizetype end = in.indexOf("\r\n\r\n");
            if (end >= 0) {
                const qsizetype at = in.toLower().indexOf("content-length:");
                const qsizetype eol = in.indexOf("\r\n", at);
                const qsizetype length =
                    at < 0 ? 0 : in.mid(at + 15, eol - at - 15).trimmed().toLongLong();
                if (in.size() >= end + 4 + length)
                    return in;
            }
            if (!readable(int(std::max<qint64>(1, deadline.remainingTime()))))
                continue;
            char buffer[4096];
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            in.append(buffer, n);
        }
        return in;
    }

private:
    int fd_;
    bool connected_ = false;
};

int statusOf(const QByteArray& answer) {
    return answer.startsWith("HTTP/1.1 ") ? answer.mid(9, 3).toInt() : 0;
}

const QByteArray kHealth = "GET /saude HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

TEST(ServerEdge, RequestsPastALimitAreRefusedAsTheirBytesArrive) {
    Server server;
    struct Case {
        const char* name;
        QByteArray head;  // sent first
        QByteArray piece; // then sent over and over, up to 200 MB, while the server reads
        int status;
    };
    const QByteArray login = "POST /login HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                             "Content-Type: application/x-www-form-urlencoded\r\n";
    const Case cases[] = {
        {"a body announced at 200 MB, none of it sent", login + "Content-Length: 209715200\r\n\r\n",
         QByteArray(), 413},
        {"a body announced at 200 MB and sent", login + "Content-Length: 209715200\r\n\r\n",
         QByteArray(1 << 20, 'a'), 413},
        {"a chunked body of 200 MB", login + "Transfer-Encoding: chunked\r\n\r\n",
         "10000\r\n" + QByteArray(0x10000, 'a') + "\r\n", 413},
        {"one header of 200 MB",
         "GET /saude HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: ", QByteArray(1 << 20, 'h'), 431},
        {"101 headers",
         "GET /saude HTTP/1.1\r\n" +
             [] {
                 QByteArray h;
                 for (int i = 0; i < 100; ++i)
                     h += "X-" + QByteArray::number(i) + ": 1\r\n";
                 return h + "Host: 127.0.0.1\r\n\r\n";
             }(),
         QByteArray(), 431},
        {"a request line of 200 MB", "GET /" + QByteArray(1 << 20, 'a'), QByteArray(1 << 20, 'a'),
         414},
    };
    for (const Case& c : cases) {
        Raw client(server.port());
        ASSERT_TRUE(client.connected());
        QElapsedTimer clock;
        clock.start();
        qint64 sent = 0;
        if (client.send(c.head))
            sent += c.head.size();
        while (!c.piece.isEmpty() && sent < (200 << 20) && client.send(c.piece))
            sent += c.piece.size();
        bool closed = false;
        const QByteArray answer = client.readUntilClosed(5000, &closed);
        EXPECT_EQ(statusOf(answer), c.status) << c.name << ": " << answer.left(200).constData();
        EXPECT_TRUE(closed) << c.name;
        // Refused long before the 200 MB: the server stopped reading.
        EXPECT_LT(sent, 64 << 20) << c.name;
    }
    // Requests at the limits are served.
    Raw client(server.port());
    QByteArray most = "GET /saude HTTP/1.1\r\n";
    for (int i = 0; i < 99; ++i)
        most += "X-" + QByteArray::number(i) + ": 1\r\n";
    client.send(most + "Host: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(statusOf(client.readAnswer(5000)), 200);
    EXPECT_EQ(server.request("GET", "/saude").status, 200);
}

TEST(ServerEdge, AmbiguousFramingGets400AndOneAnswerOnly) {
    Server server;
    // Each hides a second request that a reader with another idea of the framing would answer.
    const QByteArray hidden = "GET /login HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const QByteArray cases[] = {
        "POST /login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\nContent-Length: " +
            QByteArray::number(hidden.size()) + "\r\n\r\n" + hidden,
        "POST /login HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: identity\r\n"
        "Content-Length: " +
            QByteArray::number(hidden.size()) + "\r\n\r\n" + hidden,
        "POST /login HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: gzip, chunked\r\n\r\n"
        "0\r\n\r\n" +
            hidden,
        "POST /login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length : " +
            QByteArray::number(hidden.size()) + "\r\n\r\n" + hidden,
    };
    for (const QByteArray& bytes : cases) {
        Raw client(server.port());
        ASSERT_TRUE(client.send(bytes));
        bool closed = false;
        const QByteArray answer = client.readUntilClosed(5000, &closed);
        EXPECT_EQ(statusOf(answer), 400) << bytes.constData();
        EXPECT_EQ(answer.count("HTTP/1.1 "), 1) << answer.constData();
        EXPECT_TRUE(closed) << bytes.constData();
    }
}

TEST(ServerEdge, HalfSentSlowAndIdleConnectionsEnd) {
    Server server({QStringLiteral("PENDREC_SERVER_REQUEST_SECONDS=1"),
                   QStringLiteral("PENDREC_SERVER_KEEPALIVE_SECONDS=2")});
    // Half a request, then nothing: 408 once its time is up.
    {
        Raw client(server.port());
        ASSERT_TRUE(client.send("GET /saude HTTP/1.1\r\nHo"));
        bool closed = false;
        const QByteArray answer = client.readUntilClosed(6000, &closed);
        EXPECT_EQ(statusOf(answer), 408) << answer.constData();
        EXPECT_TRUE(closed);
    }
    // A byte now and then does not keep a request alive past its time.
    {
        Raw client(server.port());
        QElapsedTimer clock;
        clock.start();
        bool open = true;
        for (const char c : kHealth.left(kHealth.size() - 2))
            if (!(open = client.send(QByteArrayView(&c, 1))) || clock.elapsed() > 6000)
                break;
            else
                QThread::msleep(200);
        bool closed = false;
        const QByteArray answer = client.readUntilClosed(3000, &closed);
        EXPECT_TRUE(!open || closed);
        EXPECT_EQ(statusOf(answer), 408) << answer.constData();
        EXPECT_LT(clock.elapsed(), 6000);
    }
    // A connection that never sends anything is closed without an answer.
    {
        Raw client(server.port());
        bool closed = false;
        EXPECT_TRUE(client.readUntilClosed(6000, &closed).isEmpty());
        EXPECT_TRUE(closed);
    }
    // A kept-alive connection serves its next request, then closes when idle.
    {
        Raw client(server.port());
        ASSERT_TRUE(client.send(kHealth));
        EXPECT_EQ(statusOf(client.readAnswer(5000)), 200);
        QThread::msleep(1200); // past the request time, within the idle time
        ASSERT_TRUE(client.send(kHealth));
        EXPECT_EQ(statusOf(client.readAnswer(5000)), 200);
        bool closed = false;
        EXPECT_TRUE(client.readUntilClosed(8000, &closed).isEmpty());
        EXPECT_TRUE(closed);
    }
}

TEST(ServerEdge, PastTheConnectionCapNewConnectionsAreRefusedAndOpenOnesServed) {
    Server server({QStringLiteral("PENDREC_SERVER_CONNECTIONS=4")});
    // Four requests on their way in: none of them may be dropped for a newcomer.
    std::vector<std::unique_ptr<Raw>> busy;
    for (int i = 0; i < 4; ++i) {
        busy.push_back(std::make_unique<Raw>(server.port()));
        ASSERT_TRUE(busy.back()->send(kHealth.left(kHealth.size() - 2)));
    }
    QThread::msleep(300);
    {
        Raw late(server.port());
        QElapsedTimer clock;
        clock.start();
        bool closed = false;
        const QByteArray answer = late.readUntilClosed(5000, &closed);
        EXPECT_EQ(statusOf(answer), 503) << answer.constData();
        EXPECT_TRUE(closed);
        EXPECT_LT(clock.elapsed(), 2000); // at once, not when some time runs out
    }
    for (auto& client : busy) {
        ASSERT_TRUE(client->send("\r\n"));
        const QByteArray answer = client->readAnswer(5000);
        EXPECT_EQ(statusOf(answer), 200) << answer.constData();
    }
    // Now they are idle: a newcomer takes the place of the one idle longest.
    Raw newcomer(server.port());
    ASSERT_TRUE(newcomer.send(kHealth));
    EXPECT_EQ(statusOf(newcomer.readAnswer(5000)), 200);
    bool closed = false;
    busy.front()->readUntilClosed(2000, &closed);
    EXPECT_TRUE(closed);
}

TEST(ServerEdge, HealthAnswersWithinASecondWhile1100IdleSocketsAreHeld) {
    // The client needs a descriptor per socket; the server gets the common default of 1024.
    rlimit lim{};
    ::getrlimit(RLIMIT_NOFILE, &lim);
    if (lim.rlim_max < 1400)
        GTEST_SKIP() << "this test needs 1400 open files, the hard limit is " << lim.rlim_max;
    const rlimit raised{std::max<rlim_t>(lim.rlim_cur, 1400), lim.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &raised), 0);
    const auto restore = qScopeGuard([&] { ::setrlimit(RLIMIT_NOFILE, &lim); });

    Server server(
        {}, QString(),
        {QStringLiteral("prlimit"), QStringLiteral("--nofile=1024:1024"), QStringLiteral("--")});
    ASSERT_GT(server.port(), 0);
    std::vector<std::unique_ptr<Raw>> idle;
    for (int i = 0; i < 1100; ++i) {
        idle.push_back(std::make_unique<Raw>(server.port()));
        ASSERT_TRUE(idle.back()->connected()) << i;
    }
    QElapsedTimer clock;
    clock.start();
    Raw health(server.port());
    ASSERT_TRUE(health.send(kHealth));
    const QByteArray answer = health.readAnswer(10000);
    const qint64 ms = clock.elapsed();
    EXPECT_EQ(statusOf(answer), 200) << answer.constData();
    EXPECT_LT(ms, 1000);
}

} // namespace
