#pragma once

#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTextStream;
class QWidget;

namespace qs::ScreenshotRenderer {

// One screen of the catalogue. A height of 0 asks for the height the content
// needs at the width. make builds the screen afresh, as a top-level window
// that owns what it reads; it throws when the screen cannot be built.
struct Entry {
    QString name;
    QSize size;
    std::function<std::unique_ptr<QWidget>()> make;
};

// The catalogue in its fixed order; a new list on every call.
std::vector<Entry> catalog();

// A name is rendered when there is no filter or it contains the filter
// (case-sensitive); an empty filter matches nothing.
bool matches(const QString &name, const std::optional<QString> &filter);

// Renders every matching entry into outputDirectory as name + ".png" and
// returns how many files were written. Each entry that fails writes
// "FAILED <file>" to out, after "write failed: <reason>" when the write was
// what failed. Needs the QApplication; fonts and the look are set here, and
// motion is frozen for the rest of the process.
int run(const QString &outputDirectory, const std::optional<QString> &only, QTextStream &out);

// Renders one entry into path; false when it was not written.
bool render(const Entry &entry, const QString &path, QTextStream &out);

// The height view needs at width: its height for width, through a scroll
// area to its content, else its size hint.
int fitHeight(QWidget &view, int width);

// Builds, sizes, shows offscreen and settles an entry's window: six turns of
// 60 ms of the event loop, each followed by layout and a repaint. Throws
// when the entry cannot be built.
std::unique_ptr<QWidget> settledScreen(const Entry &entry);

} // namespace qs::ScreenshotRenderer
