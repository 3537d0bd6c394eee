/*
 * Reduces the model to one route: the sign-in rule comes first, then the sidebar item and the open
 * lecture's status pick a screen, and the lecture's id goes along only with the class view routes.
 */
#include "ui/library/main_window_routing.h"

#include "app/app_model.h"

namespace qs::MainWindowRouting {

bool showsGate(bool requiresSignIn, const RecordingPhase &phase)
{
    return requiresSignIn && phase.is(RecordingPhase::Kind::idle);
}

Route content(SidebarItem sidebar, std::optional<LectureStatus::Kind> openLecture)
{
    using Kind = LectureStatus::Kind;
    if (sidebar == SidebarItem::settings)
        return Route::settings;
    // Tested before the sidebar item, so a recorded lecture covers library, notes and reels but
    // not settings. An empty optional equals no kind.
    if (openLecture == Kind::recorded)
        return Route::recordedLecture;
    switch (sidebar) {
    case SidebarItem::library:
        if (!openLecture)
            return Route::library;
        return *openLecture == Kind::ready ? Route::lectureDetail : Route::processing;
    case SidebarItem::notes:
        return openLecture == Kind::ready ? Route::lectureDetail : Route::notesIndex;
    case SidebarItem::reels:
    case SidebarItem::settings:
        break;
    }
    return Route::reelsIndex;
}

RouteChoice choose(const AppModel &model)
{
    if (showsGate(model.requiresSignIn(), model.phase()))
        return {Route::signInGate, std::nullopt};
    std::optional<Lecture> open;
    if (model.openLectureID())
        open = model.store()->lecture(*model.openLectureID());
    Route route = content(model.sidebar(), open ? std::optional(open->status.kind) : std::nullopt);
    switch (route) {
    case Route::recordedLecture:
    case Route::lectureDetail:
    case Route::processing:
        // open is set here, since content() returns these three routes only when it was given a
        // status.
        return {route, open->id};
    default:
        return {route, std::nullopt};
    }
}

} // namespace qs::MainWindowRouting
