#include "api_server.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

// qs_test_server [--port N]: serves the maker's API on 127.0.0.1 (a free port
// unless one is given), prints its base address on one line and runs until its
// standard input closes, so it never outlives the test that started it.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    quint16 port = 0;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--port")); at >= 0)
        port = static_cast<quint16>(args.value(at + 1).toUInt());

    qstest::ApiServer server;
    if (!server.listen(port)) {
        std::fprintf(stderr, "qs_test_server: cannot listen on 127.0.0.1:%u\n", unsigned(port));
        return 1;
    }
    std::printf("http://127.0.0.1:%u/\n", unsigned(server.port()));
    std::fflush(stdout);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char chunk[256];
        if (::read(STDIN_FILENO, chunk, sizeof chunk) <= 0)
            app.quit();
    });
    return app.exec();
}
