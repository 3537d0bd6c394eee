/*
 * Turns lectures, their jobs and the app model into what the library page shows: its state, the
 * filtered and sorted list, the summary line, and each card's chips, subtitle and menu items. The
 * functions hold no state of their own and take the current time as an argument, so a result
 * depends on what is passed in. card() gathers subtitle() and statuses() into one content value
 * for a card.
 */
#include "ui/library/library_presenter.h"

#include "app/app_model.h"
#include "library/format.h"
#include "ui/kit/text.h"
#include "ui/lecture/processing_view.h"

#include <algorithm>

namespace qs {

QString rawValue(LectureSort sort)
{
    switch (sort) {
    case LectureSort::newest: return QStringLiteral("Newest");
    case LectureSort::oldest: return QStringLiteral("Oldest");
    case LectureSort::longest: return QStringLiteral("Longest");
    }
    return {};
}

namespace LibraryPresenter {

LibraryState state(bool simulatedPermissionMissing, bool live, bool needsScreenPermission, bool hasLectures)
{
    // A simulated missing permission wins even when there are lectures. The real one counts only
    // in a live app without lectures, so existing classes stay reachable without the permission.
    if (simulatedPermissionMissing)
        return LibraryState::permissionMissing;
    if (live && needsScreenPermission && !hasLectures)
        return LibraryState::permissionMissing;
    return hasLectures ? LibraryState::grid : LibraryState::empty;
}

LibraryState state(const AppModel &model)
{
    return state(model.simulated().count(SimulatedState::permissionMissing) > 0, model.isLive(),
                 model.needsScreenPermission(), !model.visibleLectures().isEmpty());
}

bool matches(const Lecture &lecture, const QString &search)
{
    if (search.isEmpty())
        return true;
    if (containsText(lecture.title, search))
        return true;
    // The creator is optional, and the test before the dereference lets a lecture without one
    // simply fail to match.
    return lecture.creator && containsText(lecture.creator->displayName(), search);
}

QList<Lecture> lectures(const QList<Lecture> &visible, const QString &search, LectureSort sort)
{
    QList<Lecture> kept;
    for (const Lecture &lecture : visible)
        if (matches(lecture, search))
            kept.append(lecture);
    // Lectures with equal dates or durations keep their order from the visible list, so cards
    // don't trade places between refreshes. The comparisons must stay strict: with >= two equal
    // lectures would each come before the other, which the sort does not allow.
    std::stable_sort(kept.begin(), kept.end(), [sort](const Lecture &a, const Lecture &b) {
        switch (sort) {
        case LectureSort::newest: return a.recordedAt > b.recordedAt;
        case LectureSort::oldest: return a.recordedAt < b.recordedAt;
        case LectureSort::longest: return a.duration > b.duration;
        }
        return false;
    });
    return kept;
}

QString summary(const QList<Lecture> &visible, bool live)
{
    const auto count = [&](LectureStatus::Kind kind) {
        return std::count_if(visible.begin(), visible.end(),
                             [kind](const Lecture &lecture) { return lecture.status.kind == kind; });
    };
    QStringList parts{countNoun(visible.size(), QStringLiteral("class"), QStringLiteral("classes"))};
    // A live library leaves out a ready count of zero, otherwise it is shown. Two classes, neither
    // ready nor processing, read "2 classes" when live and "2 classes · 0 ready" when not.
    const auto ready = count(LectureStatus::Kind::ready);
    if (!live || ready > 0)
        parts.append(QString::number(ready) + LibraryTexts::ready);
    if (const auto processing = count(LectureStatus::Kind::processing); processing > 0)
        parts.append(QString::number(processing) + LibraryTexts::processing);
    return parts.join(LibraryTexts::separator);
}

namespace {

StatusChip::Status notesChip(const Lecture &lecture)
{
    return StatusChip::Status::of(lecture.notesMode == NotesMode::basic ? StatusChip::Status::Kind::basicNotes
                                                                         : StatusChip::Status::Kind::notesReady);
}

// The fraction of a job running at a stage that shows on the card.
std::optional<double> shownFraction(const std::optional<TranscriptionJob> &job)
{
    if (!job || job->state.which != TranscriptionJob::State::Case::running)
        return std::nullopt;
    // Only these three stages give the card a percentage. At other stages statuses() goes on as if
    // no job were running.
    switch (job->state.stage.kind) {
    case TranscriptionStage::Kind::transcribing:
    case TranscriptionStage::Kind::findingBoard:
    case TranscriptionStage::Kind::cuttingReels: return job->state.stage.fraction;
    default: return std::nullopt;
    }
}

} // namespace

std::vector<StatusChip::Status> statuses(const Lecture &lecture, const std::optional<TranscriptionJob> &job)
{
    using Kind = StatusChip::Status::Kind;
    const auto recorded = StatusChip::Status::of(Kind::recorded);
    // The lecture's own status decides first, and only a recorded lecture goes on to the checks
    // below the switch. There a job's fraction comes before transcript, notes and reels, so those
    // chips give way while the percentage shows.
    switch (lecture.status.kind) {
    case LectureStatus::Kind::processing:
        return {StatusChip::Status::processing(truncatedPercent(lecture.status.progress))};
    case LectureStatus::Kind::failed: return {StatusChip::Status::of(Kind::failed)};
    case LectureStatus::Kind::ready:
        if (lecture.reels.isEmpty())
            return {notesChip(lecture), StatusChip::Status::of(Kind::videoReady)};
        return {notesChip(lecture), StatusChip::Status::reels(int(lecture.reels.size()))};
    case LectureStatus::Kind::recorded: break;
    }
    if (const auto fraction = shownFraction(job))
        return {recorded, StatusChip::Status::processing(truncatedPercent(*fraction))};
    // Sections stand for notes here. Without them the result is the recorded chip, plus a
    // transcript chip once transcribed, and reels are not looked at. With them, the notes chip
    // joins the recorded chip, or a reel count takes the latter's place.
    if (lecture.sections.isEmpty()) {
        if (lecture.isTranscribed.get())
            return {recorded, StatusChip::Status::of(Kind::transcript)};
        return {recorded};
    }
    if (!lecture.reels.isEmpty())
        return {notesChip(lecture), StatusChip::Status::reels(int(lecture.reels.size()))};
    return {recorded, notesChip(lecture)};
}

QString subtitle(const Lecture &lecture, const QDateTime &now)
{
    QString text = Format::recordedDate(lecture.recordedAt, now);
    if (lecture.creator)
        text += LibraryTexts::separator + lecture.creator->displayName();
    return text;
}

LectureCard::Content card(const Lecture &lecture, const std::optional<TranscriptionJob> &job, const QDateTime &now)
{
    LectureCard::Content content;
    content.title = lecture.title;
    content.subtitle = subtitle(lecture, now);
    content.duration = Format::duration(lecture.duration);
    content.statuses = statuses(lecture, job);
    // Only the lecture's own processing status sets the progress. A running job's fraction reaches
    // the card as a chip alone.
    if (lecture.status.isProcessing())
        content.progress = lecture.status.progress;
    return content;
}

QString accessibilityHint(const LectureStatus &status)
{
    switch (status.kind) {
    case LectureStatus::Kind::processing: return LibraryTexts::hintProcessing;
    case LectureStatus::Kind::recorded: return LibraryTexts::hintRecorded;
    case LectureStatus::Kind::ready:
    case LectureStatus::Kind::failed: break;
    }
    return LibraryTexts::hintOpens;
}

std::vector<LibraryAction> actions(const Lecture &lecture)
{
    // The divider is an item of the list, and whoever builds the menu turns it into a separator. A
    // lecture with a folder gives four items, one without gives three.
    std::vector<LibraryAction> items{LibraryAction::open};
    if (lecture.folder)
        items.push_back(LibraryAction::showInFiles);
    items.push_back(LibraryAction::divider);
    items.push_back(LibraryAction::deleteClass);
    return items;
}

QString actionTitle(LibraryAction action)
{
    switch (action) {
    case LibraryAction::open: return LibraryTexts::open;
    case LibraryAction::showInFiles: return LibraryTexts::showInFiles;
    // A divider has no title and falls through to the empty string.
    case LibraryAction::divider: break;
    case LibraryAction::deleteClass: return LibraryTexts::deleteClass;
    }
    return {};
}

QString noMatchLine(const QString &search) { return LibraryTexts::noMatchOpen + search + LibraryTexts::noMatchClose; }

bool canRecord(const RecordingPhase &phase) { return phase.is(RecordingPhase::Kind::idle); }

} // namespace LibraryPresenter

} // namespace qs
