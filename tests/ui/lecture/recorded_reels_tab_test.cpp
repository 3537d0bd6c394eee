/*
 * Checks the reels tab of a recorded class at several depths. The state and presenter tests pass
 * hand-built lectures and jobs straight to reelsTabState and RecordedReelsPresenter, so no widget
 * is involved. The widget tests go through TabRig, which lays out a class from stored clips, opens
 * the tab on it and hands it a fake player and builder, so a preview build ends when the test says
 * so. Where such a test changes the model or the store, it settles the tab before reading the
 * result back. One further test runs the tab with its own player on a generated movie, and another
 * paints the still picture of a reel.
 */
#include "app/app_model.h"
#include "library/lecture_store.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/ink_text_field.h"
#include "ui/kit/primary_button.h"
#include "ui/kit/secondary_button.h"
#include "ui/kit/text_label.h"
#include "ui/lecture/keep_discard_buttons.h"
#include "ui/lecture/recorded_reels_tab.h"

#include "reels/render_test_support.h"
#include "recorded_class_rig.h"
#include "support/test_support.h"
#include "reels/movie_player.h"
#include "ui/lecture/movie_player_view.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace qs;
using Job = TranscriptionJob;
using Mode = ReelsTabState::Mode;

// Builds the in-memory form of a reel, for tests that call the state functions directly; clip()
// further down builds the stored form that goes into a class's files.
Reel reel(const QString &title, double start, double end, KeepDecision decision = KeepDecision::undecided)
{
    // The fourth argument is a length, not an end time: a reel from 30 to 50 passes 20 here. That
    // is why end has to be assigned separately afterwards.
    Reel r(QUuid::createUuid(), title, start, end - start, {{CaptionScript::hinglish, QStringLiteral("ek do teen")}},
           0, decision, BoardTopic::empty, 0.5);
    r.end = end;
    return r;
}

// The reels come by value and are moved in, so a caller can pass a temporary or a const list that
// several table rows share.
Lecture lecture(double duration, QList<Reel> reels)
{
    Lecture l;
    l.id = QUuid::createUuid();
    l.title = QStringLiteral("Optics");
    l.duration = duration;
    l.reels = std::move(reels);
    l.isTranscribed = true;
    return l;
}

// The kind defaults to a reels job; rows about a transcript, notes or English job override it,
// since the tab also reports the progress of those.
Job running(TranscriptionStage stage, Job::Kind kind = Job::Kind::reels) { return Job{kind, Job::State::running(stage)}; }

// Each row pairs a lecture with a job, a recording phase and an export flag, and names the one
// mode that must come out. Length is decided first: at 59.9 s even two finished reels give
// veryShort, while exactly 60 s gives the list. With no reels, a waiting or running job gives
// progress, and no job or a failed one gives the empty page.
TEST(RecordedReelsTabState, FollowsTheLectureItsJobAndTheExport)
{
    const QList<Reel> one{reel("A", 0, 20, KeepDecision::kept)};
    const QList<Reel> two{reel("A", 0, 20), reel("B", 30, 50)};
    struct Case {
        const char *name;
        Lecture lecture;
        std::optional<Job> job;
        RecordingPhase phase;
        bool exportRunning;
        Mode mode;
        QString text; // progress label, empty title, or heading
    };
    // A waiting job explains what it waits for: another class while the recorder is idle, the
    // recording itself during the countdown or while saving. Percentages are cut off, not rounded,
    // so 0.428 reads 42% and 0.999 reads 99%; a running stage never claims 100% early in these
    // rows. A job that already runs keeps its own label even while a recording goes on.
    const Case cases[] = {
        {"59.9 s with reels", lecture(59.9, two), std::nullopt, RecordingPhase::idle(), false, Mode::veryShort, ""},
        {"60 s with reels", lecture(60, two), std::nullopt, RecordingPhase::idle(), false, Mode::list,
         "2 reels picked from your class"},
        {"one reel", lecture(600, one), std::nullopt, RecordingPhase::idle(), false, Mode::list,
         "1 reel picked from your class"},
        {"waiting while idle", lecture(600, {}), Job{Job::Kind::reels, Job::State::waiting()}, RecordingPhase::idle(),
         false, Mode::progress, "Waiting for another class to finish"},
        {"waiting in the countdown", lecture(600, {}), Job{Job::Kind::reels, Job::State::waiting()},
         RecordingPhase::countdown(3), false, Mode::progress, "Waiting until you stop recording"},
        {"waiting while saving", lecture(600, {}), Job{Job::Kind::transcript, Job::State::waiting()},
         RecordingPhase::saving(), false, Mode::progress, "Waiting until you stop recording"},
        {"cutting at 0.428", lecture(600, {}), running(TranscriptionStage::cuttingReels(0.428)),
         RecordingPhase::idle(), false, Mode::progress, "Cutting your reels: 42%"},
        {"listening at 0.999", lecture(600, {}), running(TranscriptionStage::transcribing(0.999), Job::Kind::transcript),
         RecordingPhase::idle(), false, Mode::progress, "Listening to your class: 99%"},
        {"loading the model", lecture(600, {}), running(TranscriptionStage::loadingModel()), RecordingPhase::idle(),
         false, Mode::progress, "Preparing the speech model. The first time can take a couple of minutes."},
        {"writing notes", lecture(600, {}), running(TranscriptionStage::writingNotes(), Job::Kind::notes),
         RecordingPhase::recording(), false, Mode::progress, "Writing your notes"},
        {"no job", lecture(600, {}), std::nullopt, RecordingPhase::idle(), false, Mode::empty, "No reels yet"},
        {"failed", lecture(600, {}), Job{Job::Kind::reels, Job::State::failed("The disk is full.")},
         RecordingPhase::idle(), false, Mode::empty, "No reels made"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ReelsTabState s = reelsTabState(c.lecture, c.job, c.phase, c.exportRunning);
        EXPECT_EQ(s.mode, c.mode);
        // Only the text that belongs to the expected mode is compared, because one column serves
        // three different fields. The veryShort row has no text to check, so its string is empty.
        switch (c.mode) {
        case Mode::veryShort: break;
        case Mode::list: EXPECT_EQ(s.heading, c.text); break;
        case Mode::progress: EXPECT_EQ(s.progressLabel, c.text); break;
        case Mode::empty: EXPECT_EQ(s.emptyTitle, c.text); break;
        }
    }
}

// The same failure has two places. Without reels it becomes the message of the empty page, and
// clearsFailedJob tells the tab to drop the job before cutting again. With reels on show it moves
// to the status line beside the list, and finding more stays enabled so the user can retry.
TEST(RecordedReelsTabState, FailedTextsShowOnceWhereTheyBelong)
{
    const Job failed{Job::Kind::reels, Job::State::failed("The disk is full.")};
    const ReelsTabState empty = reelsTabState(lecture(600, {}), failed, RecordingPhase::idle(), false);
    EXPECT_EQ(empty.emptyMessage, QStringLiteral("The disk is full."));
    EXPECT_TRUE(empty.clearsFailedJob);
    const ReelsTabState list = reelsTabState(lecture(600, {reel("A", 0, 20)}), failed, RecordingPhase::idle(), false);
    EXPECT_EQ(list.status, QStringLiteral("The disk is full."));
    EXPECT_TRUE(list.findMoreEnabled);
    // The contrast case: with no job there is nothing to clear, and the empty page falls back to
    // its general explanation.
    const ReelsTabState none = reelsTabState(lecture(600, {}), std::nullopt, RecordingPhase::idle(), false);
    EXPECT_EQ(none.emptyMessage, QStringLiteral("Quillstead picks short explanations from your class and makes them "
                                                "upright with captions, on this computer."));
    EXPECT_FALSE(none.clearsFailedJob);
}

// Export needs at least one kept reel and no export under way, while finding more is blocked by a
// running job but not by an export. The two buttons are therefore independent: the English job
// turns off only the search, and the running export turns off only the export.
TEST(RecordedReelsTabState, HeaderButtonsAndStatus)
{
    struct Case {
        const char *name;
        QList<Reel> reels;
        std::optional<Job> job;
        bool exportRunning;
        bool findMore;
        bool exportEnabled;
        QString exportTitle;
        std::optional<QString> status;
    };
    // The number in the export title counts kept reels alone. A discarded and an undecided reel
    // give 0, and one kept beside one undecided gives 1. The title keeps its count even when the
    // button is disabled by a running export.
    const Case cases[] = {
        {"no kept reel", {reel("A", 0, 20), reel("B", 20, 40, KeepDecision::discarded)}, std::nullopt, false, true,
         false, "Export kept reels (0)", std::nullopt},
        {"one kept", {reel("A", 0, 20, KeepDecision::kept), reel("B", 20, 40)}, std::nullopt, false, true, true,
         "Export kept reels (1)", std::nullopt},
        {"an export runs", {reel("A", 0, 20, KeepDecision::kept)}, std::nullopt, true, true, false,
         "Export kept reels (1)", std::nullopt},
        {"an English job", {reel("A", 0, 20, KeepDecision::kept)},
         running(TranscriptionStage::transcribing(0.5), Job::Kind::english), false, false, true,
         "Export kept reels (1)", QStringLiteral("Looking for more reels\u2026")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ReelsTabState s = reelsTabState(lecture(600, c.reels), c.job, RecordingPhase::idle(), c.exportRunning);
        EXPECT_EQ(s.findMoreEnabled, c.findMore);
        EXPECT_EQ(s.exportEnabled, c.exportEnabled);
        EXPECT_EQ(s.exportTitle, c.exportTitle);
        EXPECT_EQ(s.status, c.status);
    }
    // The caption language in the subtitle comes from the lecture's script, not from the reel,
    // whose own captions are still hinglish here.
    Lecture hindi = lecture(600, {reel("A", 0, 20, KeepDecision::kept)});
    hindi.script = CaptionScript::hindi;
    EXPECT_EQ(reelsTabState(hindi, std::nullopt, RecordingPhase::idle(), false).subtitle,
              QStringLiteral("Whole sentences, fillers removed, captions in Hindi \u00B7 1 kept"));
}

// The bar's value is the edit time over the duration, capped at 1, with a duration of 0 handled
// like 1 so that nothing divides by zero. So 0.4 of 0 stays 0.4, 3 of 0 is capped to 1, 5 of 10
// gives 0.5, and 20 of 10 would be 2 but is capped to 1.
TEST(RecordedReelsPresenter, PreviewBarAndCard)
{
    struct Case {
        double editTime;
        double duration;
        double value;
    };
    const Case cases[] = {{0.4, 0, 0.4}, {3, 0, 1}, {0.5, 1, 0.5}, {5, 10, 0.5}, {20, 10, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.duration);
        EXPECT_DOUBLE_EQ(RecordedReelsPresenter::previewProgress(c.editTime, c.duration), c.value);
    }
    // A title of spaces and tabs counts as no title, so the card carries no title text at all. The
    // 75 s length also checks the carry into minutes: 1:15.
    const ReelCard::Content spaces = RecordedReelsPresenter::card(reel(" \t ", 0, 75, KeepDecision::kept));
    EXPECT_FALSE(spaces.titleCard);
    EXPECT_EQ(spaces.duration, QStringLiteral("1:15"));
    EXPECT_EQ(spaces.state, ReelKeepState::kept);
    EXPECT_EQ(RecordedReelsPresenter::card(reel("Lens", 0, 20)).titleCard, QStringLiteral("Lens"));
    EXPECT_EQ(RecordedReelsPresenter::cardLabel(reel("Lens", 0, 20)), QStringLiteral("Reel: Lens, 0:20"));
}

// The tab over a class folder of the rig, with a fake player and builder.
struct TabRig {
    explicit TabRig(QList<qs::ReelClip> clips, double duration = 600)
        : rig(makeClasses(std::move(clips), duration))
    {
    }
    // Static so that the test with the real player can lay out the same class without the fakes.
    // The result holds a single class, made of its meta data, a reels document with the given
    // clips and a two-word transcript.
    static std::vector<recordedtest::ClassFiles> makeClasses(QList<qs::ReelClip> clips, double duration)
    {
        recordedtest::ClassFiles files{recordedtest::recordedMeta(QStringLiteral("Optics"), duration), {}, {}, {}};
        ReelsDocument reels;
        reels.clips = std::move(clips);
        files.reels = reels;
        files.transcript = Transcript(QStringLiteral("openai_whisper-small"),
                                      {{CaptionScript::hinglish,
                                        {{QStringLiteral("light"), 1, 2, false}, {QStringLiteral("bends"), 2, 3, false}}}},
                                      {});
        return {files};
    }
    // Opens the tab with factories that keep a raw pointer to each fake before ownership passes to
    // the tab. Those pointers stay null until the tab calls the factories, and they are valid only
    // as long as the tab lives. The lambdas capture this, so the rig must stay where it is while
    // the tab exists.
    RecordedReelsTab &open()
    {
        RecordedReelsTab::Seams seams;
        seams.makePlayer = [this] {
            auto p = std::make_unique<playbacktest::FakePlayer>();
            player = p.get();
            return p;
        };
        seams.makeBuilder = [this] {
            auto b = std::make_unique<playbacktest::FakeBuilder>();
            builder = b.get();
            return b;
        };
        tab = std::make_unique<RecordedReelsTab>(*rig.model, *rig.model->store(), rig.scheduler, rig.id,
                                                 std::move(seams));
        tab->resize(1000, 700);
        tab->show();
        settle();
        return *tab;
    }
    // Events run first so that queued notifications reach the tab before it is flushed. The null
    // check lets this be called before open().
    void settle()
    {
        QCoreApplication::processEvents();
        if (tab)
            tab->flush();
    }
    // Returns a fresh copy on each call. A lecture saved in a local variable is therefore a
    // snapshot and does not show later edits; tests that check a write must call this again.
    Lecture lecture() const { return *rig.lecture(); }
    QUuid lectureID() const { return QUuid::fromString(rig.id); }

    // Declared before the tab because members are destroyed in reverse order: the tab refers to
    // the model, store and scheduler in here and has to go first.
    recordedtest::Rig rig;
    playbacktest::FakePlayer *player = nullptr;
    playbacktest::FakeBuilder *builder = nullptr;
    std::unique_ptr<RecordedReelsTab> tab;
};

ReelClip clip(const QString &title, double start, double end)
{
    ReelClip c;
    c.id = QUuid::createUuid();
    c.title = title;
    c.start = start;
    c.end = end;
    c.duration = end - start;
    return c;
}

// The rig has no clips, so the failed job lands on the empty page instead of the list's status
// line. The title must change from the failure to the neutral one, which shows that the job itself
// was removed and not just hidden.
TEST(RecordedReelsTab, CutReelsAfterAFailureClearsTheJobFirst)
{
    TabRig rig({});
    RecordedReelsTab &tab = rig.open();
    JobMap jobs;
    jobs[rig.lectureID()] = Job{Job::Kind::reels, Job::State::failed("The disk is full.")};
    rig.rig.model->setJobs(jobs);
    rig.settle();
    ASSERT_TRUE(tab.emptyPage()->isVisible());
    EXPECT_EQ(tab.emptyTitle()->text(), QStringLiteral("No reels made"));
    EXPECT_EQ(tab.emptyMessage()->text(), QStringLiteral("The disk is full."));
    QTest::mouseClick(tab.cutReelsButton(), Qt::LeftButton);
    rig.settle();
    // The failed job is gone; a reel service (none here) would have queued anew.
    EXPECT_FALSE(rig.rig.model->jobs().contains(rig.lectureID()));
    EXPECT_EQ(tab.emptyTitle()->text(), QStringLiteral("No reels yet"));
}

TEST(RecordedReelsTab, AClickPreviewsTheReelsPlanAndAgainStops)
{
    TabRig rig({clip("Lens", 10, 30), clip("Mirror", 40, 60)});
    RecordedReelsTab &tab = rig.open();
    const Lecture l = rig.lecture();
    ASSERT_EQ(l.reels.size(), 2);
    RecordedReelColumn *first = tab.column(l.reels[0].id);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->card()->accessibleDescription(), QStringLiteral("Plays the reel here"));
    QTest::mouseClick(first->card(), Qt::LeftButton, {}, first->card()->rect().center());
    rig.settle();
    // The reel counts as playing as soon as it is clicked, before its video is built. The player
    // receives an item only once the builder succeeds below.
    ASSERT_EQ(tab.playing(), l.reels[0].id);
    ASSERT_EQ(rig.builder->requests.size(), 1u);
    // The build works from the movie of the whole class; the reel has no video file of its own at
    // this point.
    EXPECT_EQ(rig.builder->requests[0].movie, *l.movieURL());
    rig.builder->succeed(0);
    ASSERT_TRUE(rig.player->item.has_value());
    EXPECT_TRUE(rig.player->playing);
    ASSERT_TRUE(tab.playerCard());
    EXPECT_TRUE(tab.playerCard()->isVisible());
    EXPECT_EQ(tab.playerCard()->accessibleDescription(), QStringLiteral("Pauses the reel"));

    // Another reel moves the preview.
    RecordedReelColumn *second = tab.column(l.reels[1].id);
    // Moving on starts a second build and brings the first card back. That build is never
    // completed here, so the click on the player card below also shows that a preview still being
    // built can be stopped.
    QTest::mouseClick(second->card(), Qt::LeftButton, {}, second->card()->rect().center());
    rig.settle();
    EXPECT_EQ(tab.playing(), l.reels[1].id);
    EXPECT_EQ(rig.builder->requests.size(), 2u);
    EXPECT_TRUE(first->card()->isVisible());

    QTest::mouseClick(tab.playerCard(), Qt::LeftButton);
    rig.settle();
    EXPECT_FALSE(tab.playing());
    EXPECT_FALSE(rig.player->item.has_value());
    EXPECT_TRUE(second->card()->isVisible());
}

// The order matters, not just the outcome: the preview has to be gone by the time the model
// announces the request to delete. Checking after the click could not tell which came first.
TEST(RecordedReelsTab, DeletingThePlayingReelStopsItBeforeAsking)
{
    TabRig rig({clip("Lens", 10, 30)});
    RecordedReelsTab &tab = rig.open();
    const QUuid reelID = rig.lecture().reels[0].id;
    tab.togglePreview(reelID);
    rig.builder->succeed(0);
    ASSERT_TRUE(rig.player->item.has_value());
    bool stoppedFirst = false;
    // The lambda samples the player and the tab at the moment of the signal. The flag stays false
    // if the signal comes too early or never comes, so both failures are caught.
    QObject::connect(rig.rig.model.get(), &AppModel::pendingDeleteChanged, &tab,
                     [&] { stoppedFirst = !rig.player->item.has_value() && !tab.playing(); });
    QTest::mouseClick(tab.column(reelID)->deleteButton(), Qt::LeftButton);
    EXPECT_TRUE(stoppedFirst);
    ASSERT_TRUE(rig.rig.model->pendingDelete());
    // The click leaves a request that names the reel and its class; the reel is not deleted
    // without an answer to it.
    EXPECT_EQ(*rig.rig.model->pendingDelete(), DeleteRequest::ofReel(reelID, rig.lectureID()));
}

TEST(RecordedReelsTab, AScriptChangeOrHidingStopsThePreview)
{
    TabRig rig({clip("Lens", 10, 30)});
    RecordedReelsTab &tab = rig.open();
    const QUuid reelID = rig.lecture().reels[0].id;
    tab.togglePreview(reelID);
    rig.builder->succeed(0);
    // The captions depend on the script, so a preview made for the old one must not go on playing.
    rig.rig.model->store()->update(rig.lectureID(), [](Lecture &l) { l.script = CaptionScript::english; });
    rig.settle();
    EXPECT_FALSE(tab.playing());
    EXPECT_FALSE(rig.player->item.has_value());

    tab.togglePreview(reelID);
    // Index 1, because the builder keeps its requests across previews and the first one took index
    // 0.
    rig.builder->succeed(1);
    ASSERT_TRUE(rig.player->item.has_value());
    // Hiding takes effect at once, without a settle in between.
    tab.hide();
    EXPECT_FALSE(tab.playing());
    EXPECT_FALSE(rig.player->item.has_value());
}

// Each keystroke goes to the store and comes back to the tab as a change. If the tab rebuilt its
// columns then, the field would lose focus and cursor, so the test compares the widget pointers as
// well as the text.
TEST(RecordedReelsTab, ATitleKeepsFocusAndCursorThroughTenKeystrokes)
{
    TabRig rig({clip("Lens", 10, 30), clip("Mirror", 40, 60)});
    RecordedReelsTab &tab = rig.open();
    tab.activateWindow();
    // A widget gets keyboard focus only in an active window, so the test waits for that before it
    // calls setFocus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tab));
    const QUuid reelID = rig.lecture().reels[0].id;
    RecordedReelColumn *column = tab.column(reelID);
    InkTextField *field = column->titleField();
    field->setFocus();
    field->setCursorPosition(2);
    QTest::keyClicks(field, QStringLiteral("0123456789"));
    rig.settle();
    EXPECT_EQ(tab.column(reelID), column);
    EXPECT_EQ(column->titleField(), field);
    EXPECT_TRUE(field->hasFocus());
    // The cursor started at 2, after "Le", and ten digits move it to 12.
    EXPECT_EQ(field->cursorPosition(), 12);
    EXPECT_EQ(rig.lecture().reels[0].title, QStringLiteral("Le0123456789ns"));
    EXPECT_EQ(column->deleteButton()->accessibleName(), QStringLiteral("Delete reel Le0123456789ns"));
}

TEST(RecordedReelsTab, DecisionsAreWrittenAndTheHeaderFollows)
{
    TabRig rig({clip("Lens", 10, 30)});
    RecordedReelsTab &tab = rig.open();
    const QUuid reelID = rig.lecture().reels[0].id;
    EXPECT_FALSE(tab.exportButton()->isEnabled());
    QTest::mouseClick(tab.column(reelID)->keepButton(), Qt::LeftButton);
    rig.settle();
    EXPECT_EQ(rig.lecture().reels[0].decision, KeepDecision::kept);
    EXPECT_TRUE(tab.column(reelID)->keepButton()->isSelected());
    EXPECT_TRUE(tab.exportButton()->isEnabled());
    EXPECT_EQ(tab.headingLabel()->text(), QStringLiteral("1 reel picked from your class"));
    // Keep is not a toggle: a second click on the chosen button leaves the reel kept.
    QTest::mouseClick(tab.column(reelID)->keepButton(), Qt::LeftButton);
    rig.settle();
    EXPECT_EQ(rig.lecture().reels[0].decision, KeepDecision::kept);
}

// Four sources are painted: no path, a path to nothing, a file that is not an image and a real
// picture. The first three must all give the plain line colour.
TEST(ReelStill, AMissingOrUnreadableFileShowsTheLineFill)
{
    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("bad.jpg"));
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    // Closing writes the buffered bytes to disk, so the still really meets a file with unreadable
    // content.
    file.close();
    const QString good = dir.filePath(QStringLiteral("good.jpg"));
    // A wide picture for a tall widget, so that filling and fitting give different results. To
    // fill 20 by 40 it is doubled to 80 by 40 and cropped at the sides; fitted, it would be a 20
    // by 10 band with bare space above and below.
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(good));
    const std::optional<QString> urls[] = {std::nullopt, dir.filePath("none.jpg"), bad, good};
    for (const auto &url : urls) {
        SCOPED_TRACE(url.value_or("none").toStdString());
        ReelStill still(url);
        still.resize(20, 40);
        const QImage shown = still.grab().toImage();
        const QColor centre = shown.pixelColor(10, 20);
        // JPEG is lossy, so the red is checked against thresholds and not for an exact colour.
        if (url == good)
            EXPECT_TRUE(centre.red() > 230 && centre.green() < 30) << centre.name().toStdString(); // filled
        else
            EXPECT_EQ(centre, Palette::line());
        // One pixel below the top edge the colour must equal the centre. A fitted picture would
        // cover only rows 15 to 25 and fail here.
        EXPECT_EQ(shown.pixelColor(10, 1).name(), centre.name()); // not letterboxed
    }
}

} // namespace

namespace {

// The tab's own player, really run: a click on a card builds the reel's
// edited video and plays it in the card.
TEST(RecordedReelsTab, APreviewPlaysTheReelsRenderInTheCard)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs the sound server of the test environment";
    // No seams are passed to the tab below, so it makes its own player and builder. The rig is
    // declared first and so outlives the tab that refers to it.
    recordedtest::Rig rig(TabRig::makeClasses({clip("Lens", 10, 30)}, 600));
    const qs::Lecture lecture = *rig.lecture();
    rendertest::makeMovie(*lecture.movieURL(), 40);
    qs::RecordedReelsTab tab(*rig.model, *rig.model->store(), rig.scheduler, rig.id);
    tab.resize(1000, 700);
    tab.show();
    QCoreApplication::processEvents();
    tab.flush();
    qs::RecordedReelColumn *column = tab.column(lecture.reels[0].id);
    ASSERT_TRUE(column);
    QTest::mouseClick(column->card(), Qt::LeftButton, {}, column->card()->rect().center());
    ASSERT_TRUE(tab.playerCard());
    // Building and decoding run for real, so the test keeps the event loop going until a condition
    // holds, with generous limits: a minute for the edited video and half a minute for the first
    // frame.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab.playback().timeline().has_value(); }, 60000));
    EXPECT_TRUE(tab.playback().player().isPlaying());
    qs::PlayerItem *item = tab.playerCard()->player()->picture()->item();
    ASSERT_TRUE(item);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !item->currentFrame().isNull(); }, 30000));
    // The rig's scheduler moves only when told to, so one tick is advanced by hand before the time
    // is read.
    rig.scheduler.advance(qs::Playback::tickInterval);
    // The time is a position in the class movie, not in the cut reel: the clip runs from 10 to 30,
    // so a reading near 0 would be wrong. The upper bound leaves a second of slack.
    EXPECT_GE(tab.playback().time(), 10);
    EXPECT_LT(tab.playback().time(), 31);
}

} // namespace

namespace {

// The widget counterpart of the 60 s limit checked on the state: the class has a reel in both
// cases, and only the length decides which page is visible.
TEST(RecordedReelsTab, AClassUnderAMinuteShowsOnlyTheShortNote)
{
    struct Case {
        double duration;
        bool isShort;
    };
    for (const Case c : {Case{59.9, true}, Case{60, false}}) {
        SCOPED_TRACE(c.duration);
        TabRig rig({clip("Lens", 10, 30)}, c.duration);
        qs::RecordedReelsTab &tab = rig.open();
        // The short note may not exist for a longer class, so the pointer is tested before its
        // visibility.
        EXPECT_EQ(tab.shortState() && tab.shortState()->isVisible(), c.isShort);
        EXPECT_EQ(tab.listPage()->isVisible(), !c.isShort);
    }
}

} // namespace
