/*
 * Checks the transcript panel at two levels. The presenter tests hand small lectures and jobs to
 * TranscriptPresenter and compare the returned mode and texts, with no widget involved. The panel
 * tests go through PanelRig, which writes a class folder, builds an AppModel over it and shows the
 * panel above a Playback the test has made. After changing the model a test calls settle(), which
 * runs the event loop and flushes the panel, and only then reads the widgets. Two panel tests
 * click on words, one over a fake player and one over the real one.
 */
#include "app/app_model.h"
#include "library/lecture_store.h"
#include "library/processing_services.h"
#include "reels/movie_player.h"
#include "ui/kit/primary_button.h"
#include "ui/kit/secondary_button.h"
#include "ui/kit/text_label.h"
#include "ui/lecture/item_player.h"
#include "ui/lecture/renderer_item_builder.h"
#include "ui/lecture/transcript_panel.h"
#include "ui/lecture/transcript_paragraph.h"

#include "reels/render_test_support.h"
#include "recorded_class_rig.h"
#include "support/test_support.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace qs;
using Job = TranscriptionJob;
using Mode = TranscriptPresenter::Content::Mode;

// The speech service as far as the panel asks it: which models are on disk.
struct OnDisk final : TranscriptionService {
    // Names are compared whole, so a test inserts the exact model name it wants counted as
    // present. Left empty, no model is on disk.
    std::set<QString> downloaded;
    bool isDownloaded(const QString &model) const override { return downloaded.contains(model); }
    Transcript transcribe(const QString &, const QString &, const StageProgress &, const CancelToken &) override
    {
        // A test that got as far as real speech work would receive an error here rather than an
        // invented transcript.
        throw QsError("not here");
    }
    QList<TranscriptWord> translate(const QString &, const StageProgress &, const CancelToken &) override
    {
        throw QsError("not here");
    }
    // The note for a missing English translation asks about this model, whatever WhisperModel the
    // caller has chosen. DownloadNotes relies on that.
    QString translationModel() const override { return QStringLiteral("openai_whisper-small"); }
};

QList<TranscriptParagraph> paragraphs()
{
    // The numbers have to agree: the pause starts at 2, where "light" ends, and lasts 1.5 s, which
    // leads to 3.5, where "bends" starts. The first argument of each token counts words and pauses
    // alike.
    return {TranscriptParagraph{0, 1,
                                {TranscriptToken::word(0, QStringLiteral("light"), 1, 2, false),
                                 TranscriptToken::pause(1, 2, 1.5),
                                 TranscriptToken::word(2, QStringLiteral("bends"), 3.5, 4, false)}}};
}

// The transcribed flag is separate from the map because the two can differ: an empty entry with
// the flag set is a class without speech, while no entry with the flag unset is a class not yet
// transcribed.
Lecture lecture(std::map<CaptionScript, QList<TranscriptParagraph>> transcripts, CaptionScript script,
                bool transcribed)
{
    Lecture l;
    l.id = QUuid::createUuid();
    l.duration = 600;
    l.script = script;
    l.transcripts = std::move(transcripts);
    l.isTranscribed = transcribed;
    return l;
}

Job running(TranscriptionStage stage, Job::Kind kind) { return Job{kind, Job::State::running(stage)}; }

TEST(TranscriptPanelPresenter, ContentFollowsTheScriptTheJobAndTheTranscript)
{
    const auto hinglish = CaptionScript::hinglish;
    const auto english = CaptionScript::english;
    struct Case {
        const char *name;
        Lecture lecture;
        std::optional<Job> job;
        Mode mode;
        QString text; // the note's title or the progress label
    };
    // Paragraphs for the chosen script win over a running job. Rows two and three hold the same
    // transcript and the same English job; only the script differs, and that turns the page from
    // transcript to progress. Without paragraphs or a job, the entry, the script and the
    // transcribed flag choose the note's title.
    const Case cases[] = {
        {"paragraphs", lecture({{hinglish, paragraphs()}}, hinglish, true), std::nullopt, Mode::transcript, ""},
        {"English running while Hinglish shows", lecture({{hinglish, paragraphs()}}, hinglish, true),
         running(TranscriptionStage::transcribing(0.5), Job::Kind::english), Mode::transcript, ""},
        {"translating at 0.5", lecture({{hinglish, paragraphs()}}, english, true),
         running(TranscriptionStage::transcribing(0.5), Job::Kind::english), Mode::progress,
         "Translating your class: 50%"},
        {"failed", lecture({}, hinglish, false), Job{Job::Kind::transcript, Job::State::failed("No sound.")},
         Mode::note, "That didn't finish"},
        {"empty Hinglish entry", lecture({{hinglish, {}}}, hinglish, true), std::nullopt, Mode::note,
         "No speech found"},
        {"English not translated", lecture({{hinglish, paragraphs()}}, english, true), std::nullopt, Mode::note,
         "No English yet"},
        {"no entry, not transcribed", lecture({}, hinglish, false), std::nullopt, Mode::note, "No transcript yet"},
        {"English, not transcribed", lecture({}, english, false), std::nullopt, Mode::note, "No transcript yet"},
    };
    // The checks in the loop are EXPECTs, so one failing row doesn't hide the rows after it, and
    // the trace names the row.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto content =
            TranscriptPresenter::content(c.lecture, c.job, RecordingPhase::idle(), WhisperModel::small, nullptr);
        EXPECT_EQ(content.mode, c.mode);
        // The note's title and the progress label are different fields, so the mode decides which
        // one is compared. Transcript rows compare neither, and their empty text is only a filler.
        if (c.mode == Mode::note)
            EXPECT_EQ(content.title, c.text);
        if (c.mode == Mode::progress)
            EXPECT_EQ(content.label, c.text);
    }
    // The failed job is an English one although the lecture is set to Hinglish. The job's own
    // message becomes the note's body, and the action offers another try.
    const auto failed = TranscriptPresenter::content(lecture({}, hinglish, false),
                                                     Job{Job::Kind::english, Job::State::failed("No sound.")},
                                                     RecordingPhase::idle(), WhisperModel::small, nullptr);
    EXPECT_EQ(failed.text, QStringLiteral("No sound."));
    EXPECT_EQ(failed.action, QStringLiteral("Try again"));
    const auto noSpeech = TranscriptPresenter::content(lecture({{hinglish, {}}}, hinglish, true), std::nullopt,
                                                       RecordingPhase::idle(), WhisperModel::small, nullptr);
    // Unlike a failure, a finished transcript without speech offers no action.
    EXPECT_FALSE(noSpeech.action);
}

TEST(TranscriptPanelPresenter, ProgressLabels)
{
    struct Case {
        const char *name;
        Job job;
        RecordingPhase phase;
        QString label;
        bool fraction;
    };
    // Percentages are cut, not rounded: 0.257 gives 25% and 0.999 gives 99%, where rounding would
    // give 26% and 100%. The waiting text depends on the recording phase, and paused counts as
    // still recording. Finding the board and writing notes are worded as waiting and report no
    // fraction, even though the board stage carries 0.3.
    const Case cases[] = {
        {"waiting, idle", Job{Job::Kind::transcript, Job::State::waiting()}, RecordingPhase::idle(),
         "Waiting for another class to finish", false},
        {"waiting, recording", Job{Job::Kind::english, Job::State::waiting()}, RecordingPhase::recording(),
         "Waiting until you stop recording", false},
        {"downloading", running(TranscriptionStage::downloading(0.257), Job::Kind::transcript),
         RecordingPhase::idle(), "Downloading the speech model: 25%", true},
        {"listening", running(TranscriptionStage::transcribing(0.999), Job::Kind::transcript), RecordingPhase::idle(),
         "Listening to your class: 99%", true},
        {"translating", running(TranscriptionStage::transcribing(0.5), Job::Kind::english), RecordingPhase::idle(),
         "Translating your class: 50%", true},
        {"loading", running(TranscriptionStage::loadingModel(), Job::Kind::transcript), RecordingPhase::idle(),
         "Preparing the speech model. The first time can take a couple of minutes.", false},
        {"finding the board", running(TranscriptionStage::findingBoard(0.3), Job::Kind::transcript),
         RecordingPhase::paused(), "Waiting until you stop recording", false},
        {"writing notes", running(TranscriptionStage::writingNotes(), Job::Kind::transcript), RecordingPhase::idle(),
         "Waiting for another class to finish", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop so that each row starts without a value and can't inherit the
        // fraction of the row before.
        std::optional<double> fraction;
        EXPECT_EQ(TranscriptPresenter::progressLabel(c.job, c.phase, &fraction), c.label);
        EXPECT_EQ(fraction.has_value(), c.fraction);
    }
    // The id looked up is in the map, so the empty result comes from the kind of job and not from
    // a missing key.
    JobMap jobs{{QUuid::createUuid(), Job{Job::Kind::reels, Job::State::waiting()}}};
    EXPECT_FALSE(TranscriptPresenter::job(jobs, jobs.begin()->first)) << "reels jobs are not shown here";
}

TEST(TranscriptPanelPresenter, DownloadNotes)
{
    OnDisk none;
    OnDisk large;
    large.downloaded.insert(QStringLiteral("openai_whisper-large-v3-v20240930_626MB"));
    // The leading space belongs to the sentence, because it is joined directly to the end of the
    // note's text.
    const QString sentence610 = QStringLiteral(" The speech model is downloaded once (610 MB).");
    const QString sentence480 = QStringLiteral(" The speech model is downloaded once (480 MB).");
    struct Case {
        const char *name;
        std::optional<QString> model;
        const TranscriptionService *transcriber;
        QString note;
    };
    // The 610 MB size goes with the full model name: the near name, which lacks the ending, gets
    // the 480 MB sentence. The small model still counts as missing when only the large one is on
    // disk. Without a model name or a service to ask there is no sentence at all.
    const Case cases[] = {
        {"large, missing", QStringLiteral("openai_whisper-large-v3-v20240930_626MB"), &none, sentence610},
        {"large, on disk", QStringLiteral("openai_whisper-large-v3-v20240930_626MB"), &large, ""},
        {"small, missing", QStringLiteral("openai_whisper-small"), &large, sentence480},
        {"a near name", QStringLiteral("openai_whisper-large-v3-v20240930"), &none, sentence480},
        {"no name", std::nullopt, &none, ""},
        {"no transcriber", QStringLiteral("openai_whisper-small"), nullptr, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TranscriptPresenter::downloadNote(c.model, c.transcriber), c.note);
    }
    // From here the sentence is checked as part of the whole note, once with the chosen large
    // model missing and once with it on disk.
    const Lecture fresh = lecture({}, CaptionScript::hinglish, false);
    EXPECT_EQ(TranscriptPresenter::content(fresh, std::nullopt, RecordingPhase::idle(), WhisperModel::largeV3, &none)
                  .text,
              QStringLiteral("Made on this computer. Your audio never leaves it.") + sentence610);
    EXPECT_EQ(TranscriptPresenter::content(fresh, std::nullopt, RecordingPhase::idle(), WhisperModel::largeV3, &large)
                  .text,
              QStringLiteral("Made on this computer. Your audio never leaves it."));
    // The chosen large model is on disk, yet a download is announced: translation uses the
    // service's translationModel(), the small one, which this fake doesn't hold.
    const Lecture untranslated = lecture({{CaptionScript::hinglish, paragraphs()}}, CaptionScript::english, true);
    EXPECT_EQ(TranscriptPresenter::content(untranslated, std::nullopt, RecordingPhase::idle(), WhisperModel::largeV3,
                                           &large)
                  .text,
              QStringLiteral("English captions are a translation, made on this computer. Word timings are "
                             "approximate.")
                  + sentence480);
}

// A class folder with a transcript, its app model (with the given speech
// service) and the panel over a playback of the test's choosing.
struct PanelRig {
    // The folder is written and the speech service handed to the fixture before make() builds the
    // model. With withTranscript false the class is written without any words.
    explicit PanelRig(std::shared_ptr<TranscriptionService> transcriber = nullptr, bool withTranscript = true)
    {
        recordedtest::ClassFiles files{recordedtest::recordedMeta(QStringLiteral("Optics"), 30), {}, {}, {}};
        // The times matter to the tests below. "light" and "bends" meet at exactly 2 s, which
        // tests the edge of the highlight, and "here" at 20 s lies behind the stretch that the
        // edited video leaves out.
        if (withTranscript)
            files.transcript = Transcript(QStringLiteral("openai_whisper-small"),
                                          {{CaptionScript::hinglish,
                                            {{QStringLiteral("light"), 1, 2, false},
                                             {QStringLiteral("bends"), 2, 3, false},
                                             {QStringLiteral("here"), 20, 21, false}}}},
                                          {});
        folder = recordedtest::writeClass(fixture.dir.filePath(QStringLiteral("library")), files);
        id = files.meta.id;
        fixture.transcriber = std::move(transcriber);
        model = fixture.make(true);
    }
    // Read from the store on each call and returned by value. The result is dereferenced
    // unchecked, so the id must be one the store holds.
    Lecture lecture() const { return *model->store()->lecture(id); }
    // Events run first so that queued notifications arrive before the flush. The panel may not
    // exist yet, as the model can be settled before open().
    void settle()
    {
        QCoreApplication::processEvents();
        if (panel)
            panel->flush();
    }
    // The panel is really shown, because isVisible() on its pages is false while the window is
    // hidden, and it gets a fixed size so that clicks placed by tokenRect() have a stable layout.
    TranscriptPanel &open(Playback &playback)
    {
        panel = std::make_unique<TranscriptPanel>(*model, *model->store(), scheduler, id.toString(), playback);
        panel->resize(340, 800);
        panel->show();
        settle();
        return *panel;
    }

    viewstest::ModelFixture fixture;
    QString folder;
    QUuid id;
    std::unique_ptr<AppModel> model;
    ManualScheduler scheduler;
    // Declared last, so it is destroyed before the scheduler and the model it was built with.
    std::unique_ptr<TranscriptPanel> panel;
};

TEST(TranscriptPanel, TheHighlightFollowsThePlaybackAndAClickSeeksAndPlays)
{
    PanelRig rig;
    auto owned = std::make_unique<playbacktest::FakePlayer>();
    // Playback takes ownership of the player, so this plain pointer is kept for reading what it
    // recorded and is valid only as long as playback holds it.
    playbacktest::FakePlayer *player = owned.get();
    Playback playback(rig.scheduler, std::move(owned), std::make_unique<playbacktest::FakeBuilder>());
    TranscriptPanel &panel = rig.open(playback);
    ASSERT_TRUE(panel.transcriptPage()->isVisible());
    ASSERT_FALSE(panel.paragraphs().empty());
    TranscriptParagraphView *first = panel.paragraphs().front();
    ASSERT_GE(first->tokens().size(), 2);

    // A word that ends now is no longer current; the next one, starting now, is.
    playback.setTime(2);
    EXPECT_EQ(first->current(), 1);
    playback.setTime(1.5);
    EXPECT_EQ(first->current(), 0);

    playback.showOriginal(*rig.lecture().movieURL());
    // Token 1 is "bends", from 2 to 3 s. The click lands in the middle of its box, but the seek
    // goes to the start of the word, 2, and not to a time in proportion.
    QTest::mouseClick(first, Qt::LeftButton, {}, first->tokenRect(1).center().toPoint());
    EXPECT_DOUBLE_EQ(playback.time(), 2);
    ASSERT_FALSE(player->seeks.empty());
    EXPECT_DOUBLE_EQ(player->seeks.back(), 2);
    EXPECT_TRUE(player->playing);
}

TEST(TranscriptPanel, ExportSrtWritesCaptionsAndRevealsThem)
{
    PanelRig rig;
    Playback playback(rig.scheduler, std::make_unique<playbacktest::FakePlayer>(),
                      std::make_unique<playbacktest::FakeBuilder>());
    TranscriptPanel &panel = rig.open(playback);
    // The file is looked for right after the click, without settling, so the export has to be
    // complete when the click returns.
    QTest::mouseClick(panel.exportButton(), Qt::LeftButton);
    const QString srt = QDir(rig.folder).filePath(QStringLiteral("captions.srt"));
    EXPECT_TRUE(QFile::exists(srt));
    ASSERT_EQ(rig.fixture.revealed.size(), 1u);
    EXPECT_EQ(rig.fixture.revealed[0], QStringList{srt});
}

TEST(TranscriptPanel, NoTranscriptAsksForOneAndRetryingATranslationQueuesEnglish)
{
    auto transcriber = std::make_shared<OnDisk>();
    PanelRig rig(transcriber, false);
    auto owned = std::make_unique<playbacktest::FakePlayer>();
    Playback playback(rig.scheduler, std::move(owned), std::make_unique<playbacktest::FakeBuilder>());
    TranscriptPanel &panel = rig.open(playback);
    ASSERT_TRUE(panel.notePage()->isVisible());
    EXPECT_EQ(panel.noteTitle()->text(), QStringLiteral("No transcript yet"));

    JobMap jobs;
    // The failure is put straight into the model, without running a job. Its kind is English so
    // that the retry can be told apart from a request for a plain transcript.
    jobs[rig.id] = Job{Job::Kind::english, Job::State::failed("The model didn't load.")};
    rig.model->setJobs(jobs);
    rig.settle();
    EXPECT_EQ(panel.noteTitle()->text(), QStringLiteral("That didn't finish"));
    EXPECT_EQ(panel.noteText()->text(), QStringLiteral("The model didn't load."));
    QTest::mouseClick(panel.noteButton(), Qt::LeftButton);
    ASSERT_TRUE(rig.model->jobs().contains(rig.id));
    // The retry keeps the kind of the failed job.
    EXPECT_EQ(rig.model->jobs().at(rig.id).kind, Job::Kind::english);
    rig.settle();
    // The test doesn't fix how far the queued job has come by now, so both the progress page and a
    // note are accepted.
    EXPECT_TRUE(panel.progressPage()->isVisible() || panel.notePage()->isVisible());
}

// The panel over the class view's real player: a click on a word while the
// edited video plays shows the source frame of that word.
TEST(TranscriptPanel, AClickOnAWordShowsItsFrameInTheEditedVideo)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs the sound server of the test environment";
    PanelRig rig;
    const QString movie = *rig.lecture().movieURL();
    // The real player needs pictures to decode, so a movie is written to the path the class names
    // before playback opens it.
    rendertest::makeMovie(movie, 30);
    RenderPlan plan;
    // Keeps source seconds 0 to 5 and 15 to 30 at normal speed. Source 20 is then 5 s into the
    // second piece, which follows 5 s of the first, so it plays at 10 in the edit.
    plan.timeline = EditTimeline({{0, 5, 1}, {15, 30, 1}});

    auto owned = std::make_unique<ItemPlayer>();
    ItemPlayer *player = owned.get();
    Playback playback(rig.scheduler, std::move(owned), std::make_unique<RendererItemBuilder>());
    // The spy has to exist before show(), or an early itemChanged would be missed.
    QSignalSpy installed(player, &ItemPlayer::itemChanged);
    playback.show(movie, plan, false);
    ASSERT_TRUE(installed.wait(60000));
    ASSERT_TRUE(player->item());

    TranscriptPanel &panel = rig.open(playback);
    ASSERT_FALSE(panel.paragraphs().empty());
    TranscriptParagraphView *paragraph = panel.paragraphs().front();
    // Counted from the end, since pauses are tokens too and would shift a fixed index. The next
    // check makes sure it is the right word.
    const int here = int(paragraph->tokens().size()) - 1;
    ASSERT_EQ(paragraph->tokens()[here].text, QStringLiteral("here"));
    QTest::mouseClick(paragraph, Qt::LeftButton, {}, paragraph->tokenRect(here).center().toPoint());
    // Playback keeps time in source seconds, so it says 20 here, while the item's frameTime()
    // below is in seconds of the edit, where the same moment is 10.
    EXPECT_DOUBLE_EQ(playback.time(), 20);
    EXPECT_TRUE(player->isPlaying());
    player->pause();

    const double out = plan.timeline.outputTime(20);
    ASSERT_DOUBLE_EQ(out, 10);
    PlayerItem *item = player->item().get();
    // Until the seek has taken effect an earlier picture may still be on screen, so this waits for
    // one at 10 or later. The tiny allowance absorbs rounding in the frame time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return item->frameTime() >= out - 1e-6; }, 30000))
        << "the picture on screen is of " << item->frameTime();
    const double shownAt = item->frameTime();
    // Playback ran briefly between the click and the pause, so a slightly later frame is fine, but
    // not one half a second on.
    EXPECT_LT(shownAt, out + 0.5);
    // The shown time is mapped back to the source and turned into a frame number at 30 frames a
    // second: 10 becomes 20, which is frame 600. Had the cut been ignored, 10 would be frame 300.
    // The barcode repeats after 1024, hence the remainder.
    const int frame = int(std::lround(plan.timeline.sourceTime(shownAt) * 30));
    EXPECT_EQ(rendertest::barcode(item->currentFrame()), frame % 1024);
}

} // namespace
