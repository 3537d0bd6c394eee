/*
 * Checks the video page of a recorded class, from its wording to the builds it asks for.
 * presentVideoPane() is compared directly with expected texts and flags. The VideoPane tests open
 * a whole view through Rig, whose player counts loads and whose builder keeps each request until
 * the test answers it. A test changes a setting or clicks a pill, lets the change arrive with
 * settle() or flush(), and reads those counts to see whether anything was rebuilt. The counts run
 * on through a test, so a step added in the middle shifts the numbers expected after it.
 */
#include "ui/lecture/video_pane.h"

#include "library/format.h"
#include "ui/kit/ink_switch.h"
#include "ui/kit/primary_button.h"
#include "ui/kit/secondary_button.h"
#include "ui/kit/segmented_pills.h"
#include "ui/kit/text_label.h"

#include "recorded_class_rig.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace qs;
using recordedtest::ClassFiles;
using recordedtest::recordedMeta;
using recordedtest::Rig;

namespace {

// A class whose speech has a two-second filler from 10 s.
ClassFiles classWithFiller(const QString &title = QStringLiteral("Recursion"))
{
    // The last value of a word marks it as a filler, so of the three only "umm" can be cut as one.
    // Its two seconds put the saving above the one second from which the pane mentions it.
    ClassFiles files{recordedMeta(title, 120), {}, {}, {}};
    files.transcript = Transcript(QStringLiteral("tiny"),
                                  {{CaptionScript::hinglish,
                                    {{QStringLiteral("so"), 8, 9.5, false},
                                     {QStringLiteral("umm"), 10, 12, true},
                                     {QStringLiteral("recursion"), 12.2, 13, false}}}},
                                  {});
    return files;
}

// Options count from 0; on the Before/After pills 0 is Before and 1 is After. The click doesn't
// flush the pane, so callers do that before they look at the result.
void click(SegmentedPills *pills, int option)
{
    QTest::mouseClick(pills->optionButton(option), Qt::LeftButton, {}, pills->optionButton(option)->rect().center());
}

} // namespace

TEST(VideoPanePresenter, TextsAndFlags)
{
    Rig rig({}, true);
    const QString fixed = QStringLiteral("Silences while you draw are kept. The original is too.");
    struct Case {
        const char *name;
        double saved;
        QString cut;
    };
    // The shortening is mentioned from one second on: 1 still gets the sentence, 0.4 gets only the
    // fixed text.
    const Case cuts[] = {
        {"30 s shorter", 30, QStringLiteral("The edit is ") + Format::savings(30) + QStringLiteral(" shorter. ") + fixed},
        {"exactly 1 s", 1, QStringLiteral("The edit is ") + Format::savings(1) + QStringLiteral(" shorter. ") + fixed},
        {"under a second", 0.4, fixed},
        {"nothing cut", 0, fixed},
    };
    Lecture l;
    l.folder = QStringLiteral("/library/2026-03-02 09-30");
    for (const Case &c : cuts) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(presentVideoPane(l, *rig.model, c.saved).cutDetail, c.cut);
    }
    // The rows above build their expected text with Format::savings() itself and would agree with
    // any wording, so the format is pinned here once.
    EXPECT_EQ(Format::savings(30), QStringLiteral("30 s"));

    const std::pair<CaptionScript, QString> scripts[] = {{CaptionScript::hinglish, QStringLiteral("Hinglish")},
                                                         {CaptionScript::hindi, QStringLiteral("Hindi")},
                                                         {CaptionScript::english, QStringLiteral("English")}};
    for (const auto &[script, name] : scripts) {
        l.script = script;
        EXPECT_EQ(presentVideoPane(l, *rig.model, 0).captionsDetail,
                  QStringLiteral("In ") + name + QStringLiteral(". A matching .srt is saved with the video either way."));
    }

    l.inputLogged = true;
    VideoPanePresentation p = presentVideoPane(l, *rig.model, 0);
    EXPECT_TRUE(p.penSaved);
    EXPECT_EQ(p.penText, VideoPaneTexts::penSaved);
    EXPECT_TRUE(p.showInFiles);
    EXPECT_TRUE(p.exportEnabled);
    // The same lecture turned round: no input log, no folder and an export under way. Each flag
    // that was true above has to be false now.
    l.inputLogged = false;
    l.folder.reset();
    rig.model->setExportJob(ExportJob{QUuid::createUuid(), QStringLiteral("Saving"), 0});
    p = presentVideoPane(l, *rig.model, 0);
    EXPECT_FALSE(p.penSaved);
    EXPECT_EQ(p.penText, QStringLiteral("Pen movements weren't saved, so the edit can't zoom in. Check that Input "
                                        "Monitoring is allowed before your next class."));
    EXPECT_FALSE(p.showInFiles);
    EXPECT_FALSE(p.exportEnabled);
}

TEST(VideoPane, RebuildsOncePerEditKey)
{
    Rig rig({classWithFiller()});
    RecordedLectureView &view = rig.open();
    VideoPane *pane = view.videoPane();
    ASSERT_TRUE(pane);
    ASSERT_TRUE(pane->appliedKey());
    EXPECT_TRUE(pane->appliedKey()->transcribed);
    // The saving comes from the filler: it drops to 0 below as soon as fillers are kept.
    EXPECT_GT(view.videoState().saved, 1);
    EXPECT_TRUE(pane->cutDetail()->text().startsWith(QStringLiteral("The edit is ")));

    // Before: a new shortening text, the movie itself is not loaded again.
    rig.model->setCutFillers(false);
    rig.settle();
    pane->flush();
    EXPECT_EQ(view.videoState().saved, 0);
    EXPECT_EQ(pane->cutDetail()->text(), VideoPaneTexts::keptSilences);
    EXPECT_FALSE(pane->cutSwitch()->isChecked());
    // Still the one load from opening the view. While Before is shown, a changed edit setting
    // alters the text but neither reloads the movie nor asks for a build.
    EXPECT_EQ(rig.player->loads, 1);
    EXPECT_TRUE(rig.builder->requests.empty());

    // After builds the edited video of the current settings.
    click(pane->beforeAfter(), 1);
    pane->flush();
    ASSERT_EQ(rig.builder->requests.size(), 1u);
    EXPECT_EQ(rig.builder->requests[0].movie, QDir(rig.folders[0]).filePath(QStringLiteral("original.mov")));
    // Fillers are kept at this point, so the edit is as long as the class, the full 120 s.
    EXPECT_EQ(rig.builder->requests[0].plan.timeline.duration(), 120);

    // The same value again changes no key; each other setting does, once.
    rig.model->setCutFillers(false);
    rig.settle();
    pane->flush();
    EXPECT_EQ(rig.builder->requests.size(), 1u);
    // Two settings change before the pane is flushed, and together they cause a single build: the
    // count goes from 1 to 2, not to 3.
    rig.model->setBurnInCaptions(false);
    rig.model->setCaptionSize(1.5);
    rig.settle();
    pane->flush();
    EXPECT_EQ(rig.builder->requests.size(), 2u);
    EXPECT_FALSE(rig.builder->requests[1].plan.captions);
    // The first speed option stands for a factor of 1.5, and choosing it is one more change of the
    // key.
    click(pane->speedPills(), 0);
    pane->flush();
    EXPECT_EQ(rig.model->speedUpFactor(), 1.5);
    EXPECT_EQ(rig.builder->requests.size(), 3u);

    // Before again: the movie comes back, the late build is dropped.
    click(pane->beforeAfter(), 0);
    pane->flush();
    EXPECT_EQ(rig.player->loads, 2);
    // Request 2 is the build for the new speed, still unanswered when the pane went back to
    // Before. Its result arrives late and must not replace the movie, so the item still has no
    // plan and the load count stays at 2.
    rig.builder->succeed(2);
    ASSERT_TRUE(rig.player->item);
    EXPECT_FALSE(rig.player->item->plan);
    EXPECT_EQ(rig.player->loads, 2);
    EXPECT_EQ(rig.builder->requests.size(), 3u);
}

TEST(VideoPane, AfterSurvivesAnotherTabAndIsBuiltAgainOnReturn)
{
    Rig rig({classWithFiller()});
    RecordedLectureView &view = rig.open();
    click(view.videoPane()->beforeAfter(), 1);
    view.videoPane()->flush();
    ASSERT_EQ(rig.builder->requests.size(), 1u);
    rig.builder->succeed(0);
    // An item with a plan is the edited video; the plain movie has none.
    ASSERT_TRUE(rig.player->item && rig.player->item->plan);
    rig.model->setDetailTab(DetailTab::notes);
    rig.model->setDetailTab(DetailTab::video);
    // The pane is fetched from the view again after the tab change instead of being kept in a
    // variable, since the earlier one may be gone.
    ASSERT_TRUE(view.videoPane());
    EXPECT_EQ(view.videoPane()->beforeAfter()->selectedIndex(), 1);
    // The first build had succeeded, but coming back still asks for a new one.
    EXPECT_EQ(rig.builder->requests.size(), 2u);
}

TEST(VideoPane, ShowInFilesAndExportVideo)
{
    ClassFiles files = classWithFiller(QStringLiteral("Sorting: part 1/2"));
    // Has to be set before the rig is made, because the rig takes its own copy of the files.
    files.meta.inputLogged = true;
    Rig rig({files});
    RecordedLectureView &view = rig.open();
    VideoPane *pane = view.videoPane();
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->penNote()->text(), VideoPaneTexts::penSaved);

    ASSERT_FALSE(pane->showInFilesButton()->isHidden());
    EXPECT_EQ(pane->showInFilesButton()->title(), QStringLiteral("Show in Files"));
    pane->showInFilesButton()->click();
    ASSERT_EQ(rig.fixture.revealed.size(), 1u);
    EXPECT_EQ(rig.fixture.revealed[0], QStringList{QDir(rig.folders[0]).filePath(QStringLiteral("original.mov"))});

    pane->exportButton()->click();
    ASSERT_EQ(rig.fileRequests.size(), 1u);
    EXPECT_EQ(rig.fileRequests[0].proposedName, AppModel::fileName(files.meta.title) + QStringLiteral(".mp4"));
    // The colon and the slash each become a space. The colon already had a space after it, which
    // is why two follow "Sorting". The check before ties the name to AppModel::fileName(), this
    // one fixes the outcome.
    EXPECT_EQ(rig.fileRequests[0].proposedName, QStringLiteral("Sorting  part 1 2.mp4"));
    EXPECT_EQ(rig.fileRequests[0].filters, QStringList{QStringLiteral("MPEG-4 movie (*.mp4)")});
    // No chosen file means the dialog was cancelled, and then no export job may start.
    rig.fileAnswer(std::nullopt);
    EXPECT_FALSE(rig.model->exportJob());

    // The job has a fresh id that belongs to no class in the rig, yet both export buttons go off:
    // one export blocks the others, whichever class it is for.
    rig.model->setExportJob(ExportJob{QUuid::createUuid(), QStringLiteral("Saving"), 0.1});
    rig.settle();
    pane->flush();
    EXPECT_FALSE(pane->exportButton()->isEnabled());
    EXPECT_FALSE(view.exportAllButton()->isEnabled());
}

TEST(VideoPane, AClassWithoutFolderHasNoButtonAndNoRebuild)
{
    Lecture l;
    l.id = QUuid::createUuid();
    l.title = QStringLiteral("Sample");
    l.duration = 600;
    // This rig takes the lecture as it is, with no folder set, so there is no movie to load or to
    // build from.
    Rig rig(QList<Lecture>{l});
    RecordedLectureView &view = rig.open();
    VideoPane *pane = view.videoPane();
    ASSERT_TRUE(pane);
    EXPECT_TRUE(pane->showInFilesButton()->isHidden());
    // Choosing After would normally ask for a build; here both counts stay at zero.
    click(pane->beforeAfter(), 1);
    pane->flush();
    EXPECT_EQ(rig.player->loads, 0);
    EXPECT_TRUE(rig.builder->requests.empty());
    EXPECT_EQ(pane->penNote()->text(), VideoPaneTexts::penMissing);
}
