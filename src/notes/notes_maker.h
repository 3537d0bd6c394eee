#pragma once

#include "library/processing_services.h"
#include "library/server_access.h"
#include "notes/gray_frame.h"
#include "notes/notes_provider.h"
#include "notes/section_splitter.h"
#include "platform/cancel_token.h"
#include "platform/http_client.h"
#include "platform/qs_error.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace qs {

// Why a notes run made nothing.
class NotesError : public QsError {
public:
    enum class Kind { nothingToSay };
    explicit NotesError(Kind kind = Kind::nothingToSay);
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

namespace detail {
// Runs work on the board-title reads' own pool: never on the shared pool that
// the processing jobs themselves take up.
void runInBackground(std::function<void()> work);
}

// The job's value when it finishes within seconds, nothing when the time runs
// out first or cancel is cancelled (looked at every 50 ms). A job that loses
// the race has its token cancelled and its value dropped; it is not waited
// for. An exception of a job that finishes in time is rethrown.
template <typename T>
std::optional<T> answer(double seconds, std::function<T(const CancelToken &)> job, const CancelToken &cancel = {})
{
    struct Box {
        std::mutex lock;
        std::condition_variable finished;
        bool done = false;
        std::optional<T> value;
        std::exception_ptr error;
        std::stop_source stop;
    };
    auto box = std::make_shared<Box>();
    detail::runInBackground([box, job = std::move(job)] {
        std::optional<T> value;
        std::exception_ptr error;
        try {
            value.emplace(job(CancelToken(box->stop.get_token())));
        } catch (...) {
            error = std::current_exception();
        }
        {
            const std::lock_guard guard(box->lock);
            box->value = std::move(value);
            box->error = error;
            box->done = true;
        }
        box->finished.notify_all();
    });
    std::unique_lock guard(box->lock);
    const auto limit = std::chrono::steady_clock::now()
        + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(seconds > 0 ? seconds : 0));
    while (!box->done) {
        const auto next = std::min(limit, std::chrono::steady_clock::now() + std::chrono::milliseconds(50));
        box->finished.wait_until(guard, next, [&] { return box->done; });
        if (!box->done && (cancel.isCancelled() || std::chrono::steady_clock::now() >= limit)) {
            box->stop.request_stop();
            return std::nullopt;
        }
    }
    if (box->error)
        std::rethrow_exception(box->error);
    return std::move(box->value);
}

// Makes a class's study notes: board pictures from the movie, sections, their
// headings and key points from the notes server or this computer, board-title
// headings, the notes PDF and "notes.json". Holds no state between runs.
class NotesMaker final : public NotesService {
public:
    using TitleReader = std::function<std::optional<QString>(const QString &picture, const CancelToken &cancel)>;
    using Clock = std::function<double()>;   // seconds, steadily growing

    static inline const QString workFolder = QStringLiteral("snapshots.partial");
    static inline const QString unreachable = QStringLiteral("The Quillstead server can't be reached.");

    // readTitle is BoardTitle::read, the time limit 90 s, the clock the steady clock.
    explicit NotesMaker(ServerAccessProvider server);

    ServerAccessProvider server;
    TitleReader readTitle;
    double titleTimeLimit = 90;   // seconds for all board titles of one run
    Clock now;
    HttpClient session;

    NotesDocument makeNotes(const QString &folder, const LectureMeta &meta, const Transcript &transcript,
                            bool basicOnly, const StageProgress &progress, const CancelToken &cancel) override;
    int writePDF(const NotesDocument &notes, const QString &folder, const LectureMeta &meta) override;

    // Of one section's pictures in time order, those worth showing: none whose
    // writing a later one holds, and at most the last three.
    static std::vector<BoardSnapshot> pick(const std::vector<BoardSnapshot> &pictures);

    // Replaces headings by the titles read from each section's picked pictures,
    // within one time budget for the whole run; a cancelled run stops reading.
    void applyBoardTitles(std::vector<WrittenSection> &written, const std::vector<SectionRange> &ranges,
                          const std::vector<BoardSnapshot> &pictures, const QString &folder,
                          const CancelToken &cancel = {}) const;

private:
    struct Written {
        std::vector<WrittenSection> sections;
        NotesMode mode = NotesMode::basic;
        std::optional<QString> aiSkipped;
    };
    Written writeSections(const std::vector<SectionText> &texts, const QString &folder, const LectureMeta &meta,
                          CaptionScript script, bool basicOnly, const CancelToken &cancel) const;
};

} // namespace qs
