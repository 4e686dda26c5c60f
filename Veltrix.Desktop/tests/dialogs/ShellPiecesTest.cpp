// The password digest and the firmware-version query of a networked front end.

#include <gtest/gtest.h>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "Veltrix/Shell/CryptoSha256.h"
#include "Veltrix/Shell/TolvanNVersionChecker.h"

using namespace dialogs_test;

// Compares the password digest with Python's hashlib, then runs the firmware-version query against
// a small HTTP server inside the test process. Http builds a canned response, VersionStub serves
// it and records what arrived, and Query starts the request and waits for its future. The stub
// answers from the same thread's event loop, so the wait has to keep processing events; a blocking
// wait would stall both sides. A failed query shows up as an empty record, not as an error.
TEST(PasswordDigest, EqualsPythonsSha256OverTheUtf8Bytes) {
    // 1,048,576 bytes, far more than a single SHA-256 block.
    const std::string mebibyte(1 << 20, 'x');
    const std::vector<std::string> inputs = {"pässwörd", "", mebibyte, "Secret", "secret"};
    std::vector<std::string> digests;
    for (const auto& input : inputs) {
        const auto digest = CryptoSha256::Sha256(input);
        // The input travels as raw bytes over standard input, and the script reads the binary
        // buffer, so no text decoding can alter it.
        const auto expected = Python(
            QStringLiteral("import hashlib,sys;print(hashlib.sha256(sys.stdin.buffer.read()).hexdigest())"),
            QByteArray::fromStdString(input));
        // Only the first 20 bytes are printed, or a failure on the large input would flood the
        // log.
        EXPECT_EQ(digest, expected) << input.substr(0, 20);
        EXPECT_EQ(digest.size(), 64u);
        digests.push_back(digest);
    }
    // Indices 3 and 4 are "Secret" and "secret", so the order of the inputs matters here.
    EXPECT_NE(digests[3], digests[4]) << "letter case must count";
}

namespace {

// An HTTP server on 127.0.0.1 that answers every request with one canned response.
class VersionStub {
public:
    explicit VersionStub(QByteArray response) : response_(std::move(response)) {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied.
            while (auto* socket = server_.nextPendingConnection()) {
                ++connections;
                // Each connection has its own buffer. The handler runs after this scope has ended,
                // so it shares ownership of the buffer.
                auto request = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                    request->append(socket->readAll());
                    // A request may arrive in pieces; the blank line marks the end of its headers,
                    // and only then is the answer sent.
                    if (request->contains("\r\n\r\n")) {
                        lastRequest = *request;
                        socket->write(response_);
                        // Closes only after the pending bytes are written, so the response is not
                        // cut short.
                        socket->disconnectFromHost();
                    }
                });
                // Deletion is deferred because the socket is still emitting the signal.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    int32_t Port() const { return server_.serverPort(); }

    int connections = 0;
    QByteArray lastRequest;

private:
    // Declared before the server, so it is still there while the server and its sockets are
    // destroyed.
    QByteArray response_;
    QTcpServer server_;
};

// Any status other than 200 gets the "Not Found" phrase, which suits the 404 used here.
QByteArray Http(int status, const QByteArray& body) {
    return "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Not Found") +
           "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

TolvanNFirmwareVersion Query(const QString& host, int32_t port) {
    auto future = TolvanNVersionChecker::GetVersion(host, port);
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, kWaitMs));
    EXPECT_EQ(future.resultCount(), 1);
    return future.resultCount() == 1 ? future.result() : TolvanNFirmwareVersion{"unfinished", "", "", "", ""};
}

const QByteArray kFull =
    R"({"firmware":{"version":"1.0.5","date":"2026-03-01","build_type":"release","os_hash":"9f1c","build":"b77"}})";

}  // namespace

TEST(VersionQuery, AnswersTheRecordOrTheEmptyOneAndNeverFails) {
    const TolvanNFirmwareVersion full{"1.0.5", "2026-03-01", "release", "9f1c", "b77"};
    struct Row {
        const char* what;
        QByteArray response;
        TolvanNFirmwareVersion expected;
    };
    // Each failing row has one thing wrong: the 404 carries a valid body, and the 1 MiB body is
    // valid JSON padded with blanks. One absent field empties the whole record, not just that
    // field.
    const Row rows[] = {
        {"the full record", Http(200, kFull), full},
        {"numbers keep their literal text",
         Http(
             200,
             R"({"firmware":{"version":"1.0.5","date":20260301,"build_type":"release","os_hash":"9f1c","build":77}})"),
         {"1.0.5", "20260301", "release", "9f1c", "77"}},
        {"no os_hash",
         Http(200, R"({"firmware":{"version":"1.0.5","date":"d","build_type":"b","build":"x"}})"),
         {}},
        {"a 404", Http(404, kFull), {}},
        {"a body that is not JSON", Http(200, "<html>hello</html>"), {}},
        {"firmware that is no object", Http(200, R"({"firmware":"1.0.5"})"), {}},
        {"a 1 MiB body", Http(200, kFull + QByteArray(1 << 20, ' ')), {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A new stub for each row starts the connection count at zero, so a count of one below
        // means a single attempt.
        VersionStub stub(row.response);
        EXPECT_EQ(Query(QStringLiteral("127.0.0.1"), stub.Port()), row.expected);
        EXPECT_EQ(stub.connections, 1);
        EXPECT_TRUE(stub.lastRequest.startsWith("GET /config/get_version HTTP/1.1\r\n"))
            << stub.lastRequest.left(60).toStdString();
    }

    int32_t closedPort = 0;
    {
        // The probe gives its port back at the end of the block, so the query meets a port without
        // a listener.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    EXPECT_EQ(Query(QStringLiteral("127.0.0.1"), closedPort), TolvanNFirmwareVersion{});
}

TEST(VersionQuery, AHostThatIsNoHostSendsNothing) {
    VersionStub stub(Http(200, kFull));
    // Each of these, pasted into "http://{host}:{port}", would reach the stub or another machine.
    for (const char* host : {"a/b", "x@y", "x@127.0.0.1", "127.0.0.1/x?", "127.0.0.1#", "", "127.0.0.1:1"}) {
        SCOPED_TRACE(host);
        EXPECT_EQ(Query(QString::fromUtf8(host), stub.Port()), TolvanNFirmwareVersion{});
    }
    // One stub serves the whole loop, so zero covers all the hosts. The query after it shows that
    // the stub was reachable all along.
    EXPECT_EQ(stub.connections, 0);
    // The same stub answers a plain address.
    EXPECT_EQ(Query(QStringLiteral("127.0.0.1"), stub.Port()).Version, "1.0.5");
}
