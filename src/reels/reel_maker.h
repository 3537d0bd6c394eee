#pragma once

#include "library/processing_services.h"
#include "library/server_access.h"
#include "platform/http_client.h"
#include "platform/qs_error.h"
#include "reels/render_plan.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

namespace qs {

// Why a reels run made nothing; message() is shown as the job's failure.
class ReelError : public QsError {
public:
    enum class Kind { tooShort, noSpeech, nothingMore };
    explicit ReelError(Kind kind);
    Kind kind() const noexcept { return kind_; }
    static QString text(Kind kind);

private:
    Kind kind_;
};

// The frame of movie at output second `at` of the plan; throws on failure.
using StillRenderer =
    std::function<QImage(const QString &movie, const RenderPlan &plan, double at, const CancelToken &cancel)>;

// Picks up to five new reels of a class, by the reel-picking server when there
// is access and on this computer otherwise or in addition, takes a still of
// each and writes "reels/reels.json" with the earlier reels kept unchanged.
class ReelMaker final : public ReelService {
public:
    static constexpr QSize stillSize{432, 768}; // the reel frame at 0.4
    static constexpr int stillQuality = 85;     // JPEG quality, of 100
    static constexpr double stillAt = 0.75;     // of the reel's edited duration
    static constexpr int mostServerProposals = 8;
    static constexpr int titleLength = 60;

    // still empty: reels get no picture.
    explicit ReelMaker(ServerAccessProvider server, StillRenderer still = {}, HttpClient session = HttpClient());

    // Throws ReelError, FileError or JsonError when the reels file or folder
    // cannot be written, Cancelled. A failed or cancelled run leaves no still of its own.
    ReelsDocument pickReels(const QString &folder, const LectureMeta &meta, const Transcript &transcript,
                            const FractionProgress &progress, const CancelToken &cancel) override;

    // One picture as a JPEG of quality 0.85, written whole or not at all.
    static bool write(const QImage &picture, const QString &path);

private:
    ServerAccessProvider server_;
    StillRenderer still_;
    HttpClient session_;
};

} // namespace qs
