/*
 * Registers sheets that each show a whole main window in one chosen state. An entry pairs a name
 * and a summary with a Setup, and screen() wraps the Setup in a factory, so models and windows are
 * built only when that factory runs. The screen then makes its own model, applies the Setup to it,
 * lets the entry's extra function change it further, and creates the view last, over the finished
 * state. Lecture numbers in the entries are positions in the store, so they depend on the order
 * and count of the lectures a default LectureStore holds.
 */
#include "sheet.h"

#include "app/app_model.h"
#include "ui/kit/scheduler.h"
#include "ui/library/main_window_view.h"

#include <QSettings>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace qsdev {
namespace {

using namespace qs;

// A main window over a sample app model of its own, as the screenshots set it up.
class MainWindowScreen : public QWidget {
public:
    // The state one screen starts in; a field left out keeps the model's own default or the value
    // given here. The entries below use designated initialisers, which must follow the order of
    // declaration, so moving a field can break them.
    struct Setup {
        bool emptyStore = false;
        std::optional<SidebarItem> sidebar;
        std::optional<int> openLecture; // position in the store
        std::optional<DetailTab> tab;
        SimulatedSet simulated;
        bool lastRecordingFailed = false;
        // Runs after all the other fields are applied, so it can override them, and before the
        // view exists.
        std::function<void(AppModel &)> extra;
    };

    explicit MainWindowScreen(const Setup &setup)
    {
        // Comes first because the view's geometry is taken from rect() further down.
        setFixedSize(1280, 820);
        AppModel::Collaborators c;
        // The conversion gives both arms of the conditional the same pointer type. Every screen
        // that isn't empty gets a store of its own, so an edit made for one entry doesn't show up
        // in another.
        c.store = setup.emptyStore ? std::shared_ptr<LectureStore>(LectureStore::empty())
                                   : std::make_shared<LectureStore>();
        c.onboardingComplete = true;
        // An ini file in the screen's own temporary folder, so every screen starts from blank
        // settings and leaves the user's real ones alone.
        c.defaults = std::make_shared<QSettings>(dir_.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        model_ = std::make_unique<AppModel>(std::move(c));
        if (setup.sidebar)
            model_->setSidebar(*setup.sidebar);
        // A position past the end is skipped and no lecture is opened: 5 needs a store of at least
        // six, and an empty store opens nothing. Only the upper end is tested, so the position
        // must not be negative.
        if (setup.openLecture && *setup.openLecture < model_->store()->lectures().size())
            model_->setOpenLectureID(model_->store()->lectures().at(*setup.openLecture).id);
        if (setup.tab)
            model_->setDetailTab(*setup.tab);
        model_->setSimulated(setup.simulated);
        model_->setLastRecordingFailed(setup.lastRecordingFailed);
        // Most entries leave this unset, and calling an empty std::function throws.
        if (setup.extra)
            setup.extra(*model_);
        // Created last so that it is built over the final state. It is given references to the
        // model and the store, so both must outlive it.
        view_ = new MainWindowView(*model_, *model_->store(), TimerScheduler::shared(), this);
        // There is no layout to place the view; setting its geometry once is enough because the
        // screen's size is fixed.
        view_->setGeometry(rect());
    }
    // Without this the view would be deleted by the QWidget base destructor, which runs after
    // model_ is gone, and would be left with references to a dead model. Deleting it here also
    // takes it off the list of children, so it isn't deleted twice.
    ~MainWindowScreen() override { delete view_; }
    // A plain widget without a layout reports an invalid size hint, so the fixed size is repeated
    // for callers that ask.
    QSize sizeHint() const override { return QSize(1280, 820); }

private:
    // Declared before model_ so that it is destroyed after it and the settings file keeps its
    // folder while the model lives.
    QTemporaryDir dir_;
    std::unique_ptr<AppModel> model_;
    MainWindowView *view_;
};

// The Setup is captured by value, so the factory doesn't depend on the caller's object and gives a
// new, independent window on each run.
Sheet screen(const QString &name, const QString &summary, MainWindowScreen::Setup setup)
{
    return {name, summary, [setup] { return std::make_unique<MainWindowScreen>(setup); }};
}

// Long and Devanagari titles, creators with and without names.
void longTexts(AppModel &model)
{
    LectureStore &store = *model.store();
    // A copy taken before the edits, so the ids and the count stay steady while the store changes.
    const QList<Lecture> lectures = store.lectures();
    const QStringList titles{
        QStringLiteral("त्रिकोणमिति की मूल बातें: साइन, कोसाइन और टैन्जेंट को याद रखने का आसान तरीका"),
        QStringLiteral("A very long class title that goes on and on about Newton's three laws of motion and friction"),
        QStringLiteral("रसायन"),
    };
    // Stops at the shorter of the two lists: with three titles at most the first three lectures
    // change, and an empty store is left as it is. The function passed to update captures i by
    // reference, so it has to run before update returns.
    for (int i = 0; i < lectures.size() && i < titles.size(); ++i)
        store.update(lectures.at(i).id, [&](Lecture &l) {
            l.title = titles.at(i);
            // The third lecture gets a creator with an address but no name; the first two get
            // both.
            l.creator = i == 2 ? Creator(std::nullopt, QStringLiteral("a.teacher.with.a.long.address@school.example.in"))
                               : Creator(QStringLiteral("प्रिया शर्मा"), QStringLiteral("priya@school.in"));
            // Index 0 needs at least one section, so lectures without any keep only the new title
            // and creator.
            if (!l.sections.isEmpty())
                l.sections[0].heading = QStringLiteral("एक बहुत लंबा शीर्षक जो एक पंक्ति में नहीं समाता और कटता है");
        });
}

const std::set<SimulatedState> none;

// The array exists for its constructors, which run at static initialisation. Several entries open
// position 0, yet each works on its own model and store.
const SheetRegistration registrations[] = {
    SheetRegistration(screen(QStringLiteral("main-window"),
                             QStringLiteral("the main window recording, with the sidebar's block and a toast"),
                             {.extra = [](AppModel &model) {
                                 model.setPhase(RecordingPhase::recording());
                                 model.setElapsed(1724);
                                 // The window doesn't exist yet at this point, so the toast has to
                                 // be held by the model for the view to pick up when it is
                                 // created.
                                 model.show(QStringLiteral("Saved 3 reels."), ToastKind::success);
                             }})),
    SheetRegistration(screen(QStringLiteral("04-library-1-grid"), QStringLiteral("the library grid"), {})),
    SheetRegistration(screen(QStringLiteral("library-long-texts"),
                             QStringLiteral("the library grid with long and Devanagari titles and creators"),
                             {.extra = longTexts})),
    SheetRegistration(screen(QStringLiteral("notes-index-long-texts"),
                             QStringLiteral("the notes index with long and Devanagari titles and creators"),
                             {.sidebar = SidebarItem::notes, .extra = longTexts})),
    SheetRegistration(screen(QStringLiteral("main-window-paused"),
                             QStringLiteral("the sidebar while a recording is paused, the reels index"),
                             {.sidebar = SidebarItem::reels, .extra = [](AppModel &model) {
                                  model.setPhase(RecordingPhase::paused());
                                  model.setElapsed(3725);
                              }})),
    SheetRegistration(screen(QStringLiteral("main-window-saving"), QStringLiteral("the sidebar while a class is saved"),
                             {.sidebar = SidebarItem::settings,
                              .extra = [](AppModel &model) { model.setPhase(RecordingPhase::saving()); }})),
    SheetRegistration(screen(QStringLiteral("04-library-2-empty"), QStringLiteral("the empty library"),
                             {.emptyStore = true})),
    SheetRegistration(screen(QStringLiteral("04-library-3-notes-index"), QStringLiteral("the notes index"),
                             {.sidebar = SidebarItem::notes})),
    SheetRegistration(screen(QStringLiteral("04-library-4-reels-index"), QStringLiteral("the reels index"),
                             {.sidebar = SidebarItem::reels})),
    SheetRegistration(screen(QStringLiteral("05-processing-1-in-progress"), QStringLiteral("a class being processed"),
                             {.openLecture = 1})),
    SheetRegistration(screen(QStringLiteral("05-processing-2-failed"), QStringLiteral("a class whose processing failed"),
                             {.openLecture = 4})),
    SheetRegistration(screen(QStringLiteral("06-detail-1-notes"), QStringLiteral("a ready class, notes"),
                             {.openLecture = 0, .tab = DetailTab::notes})),
    SheetRegistration(screen(QStringLiteral("06-detail-2-reels"), QStringLiteral("a ready class, reels"),
                             {.openLecture = 0, .tab = DetailTab::reels})),
    SheetRegistration(screen(QStringLiteral("06-detail-3-full-video"), QStringLiteral("a ready class, video"),
                             {.openLecture = 0, .tab = DetailTab::video})),
    SheetRegistration(screen(QStringLiteral("06-detail-4-reels-hindi"), QStringLiteral("reels in Hindi"),
                             {.openLecture = 0, .tab = DetailTab::reels, .extra = [](AppModel &model) {
                                  // The same position as openLecture, so the lecture that changes
                                  // is the one on show. at(0) needs a store with at least one
                                  // lecture.
                                  const QUuid id = model.store()->lectures().at(0).id;
                                  // The script is switched before the view is built, so the tab is
                                  // created with Hindi already chosen.
                                  model.store()->update(id, [](Lecture &l) { l.script = CaptionScript::hindi; });
                              }})),
    SheetRegistration(screen(QStringLiteral("06-detail-5-video-hindi"), QStringLiteral("video in Hindi"),
                             {.openLecture = 0, .tab = DetailTab::video, .extra = [](AppModel &model) {
                                  const QUuid id = model.store()->lectures().at(0).id;
                                  model.store()->update(id, [](Lecture &l) { l.script = CaptionScript::hindi; });
                              }})),
    SheetRegistration(screen(QStringLiteral("09-states-2-library-banners"), QStringLiteral("the library with banners"),
                             {.simulated = {SimulatedState::diskAlmostFull}, .lastRecordingFailed = true})),
    SheetRegistration(screen(QStringLiteral("09-states-3-permission-missing"),
                             QStringLiteral("the library without screen recording"),
                             {.simulated = {SimulatedState::permissionMissing}})),
    SheetRegistration(screen(QStringLiteral("09-states-5-no-writing"), QStringLiteral("notes without board writing"),
                             {.openLecture = 2, .tab = DetailTab::notes,
                              .simulated = {SimulatedState::noWritingDetected}})),
    SheetRegistration(screen(QStringLiteral("09-states-6-very-short"), QStringLiteral("reels of a very short class"),
                             {.openLecture = 5, .tab = DetailTab::reels})),
    SheetRegistration(screen(QStringLiteral("09-states-7-offline-processing"),
                             QStringLiteral("processing while offline"),
                             {.openLecture = 1, .simulated = {SimulatedState::offline}})),
};

} // namespace
} // namespace qsdev
