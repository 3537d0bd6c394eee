#pragma once

#include "app/app_types.h"
#include "library/lecture.h"
#include "ui/kit/lecture_card.h"
#include "ui/kit/status_chip.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace qs {

class AppModel;

struct LibraryTexts {
    static inline const QString title = QStringLiteral("Library");
    static inline const QString searchPlaceholder = QStringLiteral("Search classes");
    static inline const QString sortPrefix = QStringLiteral("Sort by ");
    static inline const QString record = QStringLiteral("Record a class");
    static inline const QString open = QStringLiteral("Open");
    static inline const QString showInFiles = QStringLiteral("Show in Files");
    static inline const QString deleteClass = QStringLiteral("Delete class…");
    static inline const QString actionsPrefix = QStringLiteral("Actions for ");
    static inline const QString noMatchOpen = QStringLiteral("No classes match “");
    static inline const QString noMatchClose = QStringLiteral("”.");
    static inline const QString hintProcessing = QStringLiteral("Shows processing progress");
    static inline const QString hintRecorded = QStringLiteral("Plays the recording");
    static inline const QString hintOpens = QStringLiteral("Opens notes, reels and video");
    static inline const QString ready = QStringLiteral(" ready");
    static inline const QString processing = QStringLiteral(" processing");
    static inline const QString separator = QStringLiteral(" · ");
    static inline const QString emptyHeadline = QStringLiteral("Record your first class.");
    static inline const QString emptyHighlight = QStringLiteral("first class.");
    static inline const QString emptyMessageLive = QStringLiteral(
        "Press record and teach the way you always do. When you stop, your class video is saved here, and "
        "Quillstead makes its notes and short reels on this computer.");
    static inline const QString emptyMessageSample = QStringLiteral(
        "Press record and teach the way you always do. When you stop, Quillstead writes your study notes and cuts "
        "short reels for you.");
    static inline const QString orPress = QStringLiteral("or press");

    struct Outcome {
        QString title;
        QString detail;
        Symbol symbol;
    };
    static inline const std::array<Outcome, 3> outcomes{{
        {QStringLiteral("Record"), QStringLiteral("Your screen, pen and voice"), Symbol::recordCircle},
        {QStringLiteral("Notes PDF"), QStringLiteral("Headings, key points, board shots"), Symbol::docRichtext},
        {QStringLiteral("Reels"), QStringLiteral("Vertical, with Hinglish captions"),
         Symbol::rectanglePortraitOnRectanglePortrait},
    }};
};

enum class LectureSort { newest, oldest, longest };
inline constexpr std::array<LectureSort, 3> allLectureSorts{LectureSort::newest, LectureSort::oldest,
                                                           LectureSort::longest};
// "Newest", "Oldest", "Longest": the menu's title and entries.
QString rawValue(LectureSort sort);

// Which of its three states the library page shows.
enum class LibraryState { permissionMissing, grid, empty };

// One item of a card's menus.
enum class LibraryAction { open, showInFiles, divider, deleteClass };

namespace LibraryPresenter {
LibraryState state(bool simulatedPermissionMissing, bool live, bool needsScreenPermission, bool hasLectures);
LibraryState state(const AppModel &model);
// The title contains the search, else the creator's display name does; case
// is ignored and the text is taken as typed. An empty search keeps every lecture.
bool matches(const Lecture &lecture, const QString &search);
// Filtered, then sorted stably with strict comparisons.
QList<Lecture> lectures(const QList<Lecture> &visible, const QString &search, LectureSort sort);
// "6 classes · 3 ready · 1 processing", over every visible lecture.
QString summary(const QList<Lecture> &visible, bool live);
// The status chips, with the lecture's processing job when it has one.
std::vector<StatusChip::Status> statuses(const Lecture &lecture, const std::optional<TranscriptionJob> &job);
// The date, then " · " and the creator when there is one.
QString subtitle(const Lecture &lecture, const QDateTime &now);
LectureCard::Content card(const Lecture &lecture, const std::optional<TranscriptionJob> &job, const QDateTime &now);
QString accessibilityHint(const LectureStatus &status);
// "Show in Files" only for a lecture with a folder.
std::vector<LibraryAction> actions(const Lecture &lecture);
QString actionTitle(LibraryAction action);
QString noMatchLine(const QString &search);
bool canRecord(const RecordingPhase &phase);
} // namespace LibraryPresenter

} // namespace qs
