/*
 * Defines the catalogue of screens and turns each row into an entry that can build its view on
 * demand. A row gives a name, a size, a sample library and an optional set-up; the areas' builders
 * are joined to the rows by name. Calling an entry makes a fresh sample context, applies the
 * set-up, builds the view over it and hands both to a host widget. Nothing is built while the
 * catalogue itself is being put together.
 */
#include "ui/screenshots/catalogue_areas.h"
#include "ui/screenshots/sample_context.h"
#include "ui/screenshots/screenshot_renderer.h"

#include "platform/qs_error.h"

#include <QStringList>

#include <array>

namespace qs::ScreenshotRenderer {
namespace {

using Library = SampleContext::Library;
using SetUp = std::function<void(SampleContext &)>;

// One row of the catalogue: the entry, the library its model shows and the
// settings written to the model before the view is built.
struct Row {
    // The key to the builder as well: it must equal the name used by the screen area exactly, or
    // the entry throws when called.
    QString name;
    QSize size;
    Library library = Library::sample;
    // Empty when the model is shown as the sample context leaves it; catalog() tests for that
    // before calling.
    SetUp setUp = {};
};

constexpr QSize kOnboarding{720, 520};
constexpr QSize kMenuBar{320, 0};
constexpr QSize kOverlay{1100, 640};
constexpr QSize kHud{560, 200};
constexpr QSize kMainWindow{1280, 820};
constexpr QSize kSettings{860, 680};
constexpr QSize kGallery{1000, 0};
constexpr QSize kDesignSheet{1100, 0};

// The position in this list is also the step number given to the model, so the order matters for
// more than the names.
const QStringList &onboardingSteps()
{
    static const QStringList steps{QStringLiteral("welcome"), QStringLiteral("permissions"), QStringLiteral("setup")};
    return steps;
}

// The order sets the numbers in the "07-settings-*" names. Moving a tab renames its entry, and the
// builder registered under the old name is then no longer found.
constexpr std::array<SettingsTab, 7> kSettingsTabs = {
    SettingsTab::general, SettingsTab::recording,     SettingsTab::captions, SettingsTab::account,
    SettingsTab::ai,      SettingsTab::transcription, SettingsTab::about,
};

// Returns a set-up to run later, so position and tab are captured by value. The tab is set after
// the lecture is opened; without one, the model's tab is not set here.
SetUp opening(int position, std::optional<DetailTab> tab = std::nullopt)
{
    return [position, tab](SampleContext &context) {
        context.openLectureAt(position);
        if (tab)
            context.model().setDetailTab(*tab);
    };
}

SetUp openingInHindi(DetailTab tab)
{
    return [tab](SampleContext &context) {
        // Opens the lecture first, then changes its script through the store. The change stays in
        // this entry's context, since each call of an entry makes its own.
        opening(0, tab)(context);
        context.store().update(context.lectureAt(0), [](Lecture &lecture) { lecture.script = CaptionScript::hindi; });
    };
}

// The simulated states are in place before the follow-up runs, so a lecture opened by it is opened
// under those states. Without a follow-up, only the states are set.
SetUp simulating(SimulatedSet states, SetUp then = {})
{
    return [states = std::move(states), then = std::move(then)](SampleContext &context) {
        context.model().setSimulated(states);
        if (then)
            then(context);
    };
}

std::vector<Row> rows()
{
    std::vector<Row> list;
    // Names count from 1 and the model from 0: step 0 becomes "01-onboarding-1-welcome". The step
    // is captured by value because the set-up runs after this loop has ended.
    for (int step = 0; step < onboardingSteps().size(); ++step)
        list.push_back({QStringLiteral("01-onboarding-%1-%2").arg(step + 1).arg(onboardingSteps().at(step)),
                        kOnboarding, Library::sample,
                        [step](SampleContext &context) { context.model().setOnboardingStep(step); }});
    list.push_back({QStringLiteral("02-menubar-1-ready"), kMenuBar});
    list.push_back({QStringLiteral("02-menubar-2-recording"), kMenuBar, Library::sample, [](SampleContext &context) {
                        context.model().setPhase(RecordingPhase::recording());
                        context.model().setElapsed(1724);
                        context.model().setLectureTitle(QStringLiteral("Recursion: notes for tomorrow"));
                    }});
    list.push_back({QStringLiteral("03-recording-1-countdown"), kOverlay});
    list.push_back({QStringLiteral("03-recording-2-hud"), kHud, Library::sample, [](SampleContext &context) {
                        context.model().setPhase(RecordingPhase::recording());
                        context.model().setElapsed(724);
                        context.model().setPenActive(true);
                    }});
    list.push_back({QStringLiteral("03-recording-3-hud-paused"), kHud, Library::sample, [](SampleContext &context) {
                        context.model().setPhase(RecordingPhase::paused());
                        context.model().setElapsed(1381);
                    }});
    list.push_back({QStringLiteral("04-library-1-grid"), kMainWindow});
    // The name and the empty library go together; the other rows use the sample library, and the
    // positions given to opening() count its lectures.
    list.push_back({QStringLiteral("04-library-2-empty"), kMainWindow, Library::empty});
    list.push_back({QStringLiteral("04-library-3-notes-index"), kMainWindow, Library::sample,
                    [](SampleContext &context) { context.model().setSidebar(SidebarItem::notes); }});
    list.push_back({QStringLiteral("04-library-4-reels-index"), kMainWindow, Library::sample,
                    [](SampleContext &context) { context.model().setSidebar(SidebarItem::reels); }});
    list.push_back({QStringLiteral("05-processing-1-in-progress"), kMainWindow, Library::sample, opening(1)});
    list.push_back({QStringLiteral("05-processing-2-failed"), kMainWindow, Library::sample, opening(4)});
    list.push_back({QStringLiteral("06-detail-1-notes"), kMainWindow, Library::sample, opening(0, DetailTab::notes)});
    list.push_back({QStringLiteral("06-detail-2-reels"), kMainWindow, Library::sample, opening(0, DetailTab::reels)});
    list.push_back(
        {QStringLiteral("06-detail-3-full-video"), kMainWindow, Library::sample, opening(0, DetailTab::video)});
    list.push_back(
        {QStringLiteral("06-detail-4-reels-hindi"), kMainWindow, Library::sample, openingInHindi(DetailTab::reels)});
    list.push_back(
        {QStringLiteral("06-detail-5-video-hindi"), kMainWindow, Library::sample, openingInHindi(DetailTab::video)});
    for (std::size_t i = 0; i < kSettingsTabs.size(); ++i) {
        // A copy for each turn, which the set-up below captures, so each entry keeps its own tab.
        const SettingsTab tab = kSettingsTabs[i];
        list.push_back({QStringLiteral("07-settings-%1-%2").arg(i + 1).arg(rawValue(tab)), kSettings, Library::sample,
                        [tab](SampleContext &context) { context.model().setSettingsTab(tab); }});
    }
    list.push_back({QStringLiteral("09-states-1-gallery"), kGallery});
    list.push_back({QStringLiteral("09-states-2-library-banners"), kMainWindow, Library::sample,
                    simulating({SimulatedState::diskAlmostFull},
                               [](SampleContext &context) { context.model().setLastRecordingFailed(true); })});
    list.push_back({QStringLiteral("09-states-3-permission-missing"), kMainWindow, Library::sample,
                    simulating({SimulatedState::permissionMissing})});
    // Set-ups nest: this one first simulates the missing writing, then opens the lecture at
    // position 2 on its notes.
    list.push_back({QStringLiteral("09-states-5-no-writing"), kMainWindow, Library::sample,
                    simulating({SimulatedState::noWritingDetected}, opening(2, DetailTab::notes))});
    // No state is simulated here; the view depends on the sample lecture at position 5.
    list.push_back(
        {QStringLiteral("09-states-6-very-short"), kMainWindow, Library::sample, opening(5, DetailTab::reels)});
    list.push_back({QStringLiteral("09-states-7-offline-processing"), kMainWindow, Library::sample,
                    simulating({SimulatedState::offline}, opening(1))});
    list.push_back({QStringLiteral("00-design-system"), kDesignSheet});
    return list;
}

ScreenBuilders allBuilders()
{
    ScreenBuilders all;
    // Each area is a copy because merge() moves nodes out of its argument, and the elements of the
    // braced list are const. Names must be unique across areas: for a duplicate, merge() keeps the
    // builder that is already there, so the earlier area wins.
    for (ScreenBuilders area : {overviewScreens(), settingsScreens(), recordingScreens(), lectureScreens(),
                                libraryScreens()})
        all.merge(area);
    return all;
}

} // namespace

std::vector<Entry> catalog()
{
    const ScreenBuilders builders = allBuilders();
    std::vector<Entry> entries;
    // The temporary vector lives until the loop ends, so its rows can be changed and their set-ups
    // moved out.
    for (Row &row : rows()) {
        const auto found = builders.find(row.name);
        // A name without a builder still gives an entry, holding an empty builder. The catalogue
        // stays complete, and only calling that entry fails.
        ScreenBuilder build = found != builders.end() ? found->second : ScreenBuilder();
        entries.push_back({row.name, row.size,
                           [name = row.name, library = row.library, setUp = std::move(row.setUp),
                            build = std::move(build)]() -> std::unique_ptr<QWidget> {
                               if (!build)
                                   throw QsError(QStringLiteral("The screen “%1” is not built yet.").arg(name));
                               // A new context for each call, so changes made by one set-up can't
                               // reach another entry or a second call of the same one.
                               auto context = std::make_unique<SampleContext>(library);
                               // Must run before the view is built, so that the view is created
                               // from the finished state.
                               if (setUp)
                                   setUp(*context);
                               QWidget *view = build(*context);
                               // The host takes over the context together with the view built on
                               // it, so the context outlives this call. If the set-up or the
                               // builder throws, the context is freed on the way out.
                               return std::make_unique<ScreenHost>(std::move(context), view);
                           }});
    }
    return entries;
}

} // namespace qs::ScreenshotRenderer
