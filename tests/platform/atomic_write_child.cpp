// Writes SIZE bytes to PATH with writeFileAtomically while no file of the
// process may grow (RLIMIT_FSIZE 0, SIGXFSZ ignored). Exit 0 when the write
// says it succeeded, 1 with the error text on stderr when it failed.
#include "platform/atomic_file.h"
#include "platform/qs_error.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 0;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return 2;
    try {
        qs::writeFileAtomically(QString::fromLocal8Bit(argv[1]), QByteArray(std::atoi(argv[2]), 'n'));
    } catch (const qs::FileError &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
