#pragma once

#include "app/app_types.h"
#include "library/lecture.h"

#include <QUuid>

#include <optional>

namespace qs {

class AppModel;

// What the main window shows as a whole and right of the sidebar.
enum class Route {
    signInGate,
    library,
    notesIndex,
    reelsIndex,
    settings,
    recordedLecture, // the class view of a recorded lecture
    lectureDetail,   // the class view of a ready sample lecture
    processing,      // a sample lecture being processed or failed
};

// The route with the lecture a class view shows; two choices that differ
// only in the lecture make a new class view.
struct RouteChoice {
    Route route = Route::library;
    std::optional<QUuid> lecture;
    bool operator==(const RouteChoice &) const = default;
};

namespace MainWindowRouting {
// The sign-in gate takes the whole window only while nothing is being recorded.
bool showsGate(bool requiresSignIn, const RecordingPhase &phase);
// The content right of the sidebar, from the sidebar item and the status of
// the open lecture (none when no lecture is open or the store lacks it).
Route content(SidebarItem sidebar, std::optional<LectureStatus::Kind> openLecture);
// Both rules over the model and its store.
RouteChoice choose(const AppModel &model);
} // namespace MainWindowRouting

} // namespace qs
