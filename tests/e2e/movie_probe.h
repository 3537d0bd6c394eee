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

// Runs qsdev COMMAND --FOLDER_OPTION DIR/Library with no X display, expects it
// to fail saying there is none and how to run it (hint), having written nothing.
void expectNoDisplayRefusal(const QString &command, const QString &folderOption, const QString &hint);

} // namespace e2e
