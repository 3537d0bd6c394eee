#pragma once

#include "platform/cancel_token.h"

#include <QString>

#include <optional>
#include <vector>

namespace qs {

// Reads a title from one board picture: the first recognised line from the top
// that is large, near the top, short and made mostly of letters.
class BoardTitle {
public:
    // One recognised line of a picture.
    struct Line {
        QString text;
        double height = 0;      // box height as a fraction of the picture height
        double top = 0;         // upper edge below the top, as a fraction of the picture height
        float confidence = 0;   // 0 to 1
        bool operator==(const Line &) const = default;
    };

    static constexpr const char *kLanguages = "eng+hin";

    // Nothing when the picture cannot be read or holds no title. Blocking and
    // slow (seconds); safe on any thread. A cancelled token stops the
    // recognition and gives nothing.
    static std::optional<QString> read(const QString &file, const CancelToken &cancel = {});

    // The recognised lines of a picture in recognition order; nothing when it
    // cannot be read, recognition fails or is cancelled.
    static std::optional<std::vector<Line>> recognise(const QString &file, const CancelToken &cancel = {});

    static std::optional<QString> choose(const std::vector<Line> &lines);
};

} // namespace qs
