/*
 * Sets up a real TLS server with a freshly made self-signed certificate and sends one request to
 * it. The client must fail with its ordinary unreachable error, and the server must see the
 * handshake break off without ever serving a connection. Key and certificate are made first, then
 * the server is configured and listens, and only then is its port known for the request URL.
 */
#include "platform/http_client.h"
#include "qt_print.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>

// A TLS server on 127.0.0.1 with a certificate nobody vouches for: the client
// must refuse it rather than send the session over it.
TEST(HttpClientTls, RefusesAnUntrustedCertificate)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString keyPath = dir.filePath(QStringLiteral("key.pem"));
    const QString certificatePath = dir.filePath(QStringLiteral("certificate.pem"));
    // The subjectAltName matches the address used below, so a host name mismatch cannot be the
    // cause of the refusal; only the missing trust can. The -nodes option leaves the key without a
    // passphrase, so it can be loaded directly.
    const auto made = qstest::runProgram(
        QStringLiteral("openssl"),
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
         QStringLiteral("ec_paramgen_curve:prime256v1"),
         QStringLiteral("-nodes"), QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certificatePath,
         QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
         QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")},
        30000);
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();

    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(QSslCertificate(qstest::readFile(certificatePath)));
    // The algorithm given here has to match the elliptic curve key that openssl was asked for.
    configuration.setPrivateKey(QSslKey(qstest::readFile(keyPath), QSsl::Ec));
    QSslServer server;
    server.setSslConfiguration(configuration);
    int refusals = 0;
    int served = 0;
    // A refusal may show up on the server as an alert, an error or both. Both handlers add to one
    // counter, which is why the final check asks for at least one.
    QObject::connect(&server, &QSslServer::alertReceived, [&] { ++refusals; });
    QObject::connect(&server, &QSslServer::errorOccurred, [&] { ++refusals; });
    QObject::connect(&server, &QSslServer::pendingConnectionAvailable, [&] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            ++served;
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
            socket->disconnectFromHost();
        }
    });
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));

    qs::HttpRequest request;
    request.url = QUrl(QStringLiteral("https://127.0.0.1:%1/v1/account").arg(server.serverPort()));
    request.timeout = std::chrono::milliseconds(10000);
    try {
        qs::HttpClient([] { return true; }).send(request);
        ADD_FAILURE() << "an untrusted certificate was accepted";
    } catch (const qs::TransportError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("The Quillstead server can't be reached."));
    }
    // Without this, a client that completed the handshake and complained only afterwards could
    // still pass on the error text.
    EXPECT_EQ(served, 0);
    EXPECT_GE(refusals, 1) << "the handshake reached the certificate check";
}
