#pragma once

#include <QString>
#include <QStringList>

namespace e2e {

// What ffprobe says of a movie: each stream's kind with its codec and picture
// size, and the container's length.
struct Probe {
    QStringList streams; // "video hevc 1920x1080", "audio aac"
    double seconds = 0;
};

// Probes a movie; a failing ffprobe fails the running test.
Probe probe(const QString &movie);
// The page count pdfinfo reads, -1 when it reads none.
int pdfPages(const QString &pdf);

} // namespace e2e
