/*
 * Drives the notes tab of a sample class through its buttons and through the store, and checks
 * what the widgets, the model and the clipboard then hold. Each tab test builds its own rig, so no
 * state carries over between tests. Edits to the store and simulated states reach the widgets
 * through the tab's gate, so those tests call flush() before they look. Zoom, toasts and tab
 * switches are checked straight after the click, with no flush.
 */
#include "notes_fixture.h"

#include "ui/kit/icon_button.h"
#include "ui/kit/primary_button.h"
#include "ui/kit/secondary_button.h"
#include "ui/kit/section_header.h"
#include "ui/kit/text_label.h"
#include "ui/lecture/a4_page.h"
#include "ui/lecture/sample_notes_tab.h"
#include "ui/lecture/section_editor.h"
#include "ui/recording/tabular_label.h"
#include "ui/views/state_banners.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollArea>

#include <gtest/gtest.h>

using namespace qs;
using notestest::NotesRig;
using notestest::section;

namespace {

// The sample library's first class with notes, in a tab of a sample-mode model.
struct SampleRig {
    // Declared before the settings, so it is destroyed after them and the folder still exists
    // while QSettings lets go of its file.
    QTemporaryDir dir;
    std::shared_ptr<QSettings> settings =
        std::make_shared<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
    std::shared_ptr<LectureStore> store = std::make_shared<LectureStore>();
    ManualScheduler scheduler;
    std::unique_ptr<AppModel> model;
    QUuid lectureId;
    // Declared last so that it is destroyed first: it is built from references to the model, store
    // and scheduler above.
    std::unique_ptr<NotesTab> tab;

    SampleRig()
    {
        AppModel::Collaborators c;
        c.store = store;
        c.defaults = settings;
        model = std::make_unique<AppModel>(std::move(c));
        // Two sections are the minimum because a later test removes the first section and expects
        // the second to take its place.
        for (const Lecture &l : store->lectures())
            if (l.sections.size() >= 2) {
                lectureId = l.id;
                break;
            }
        // EXPECT rather than ASSERT, since GoogleTest's fatal assertions cannot be used in a
        // constructor.
        EXPECT_FALSE(lectureId.isNull());
        tab = std::make_unique<NotesTab>(*model, *store, scheduler, lectureId.toString());
        tab->resize(1200, 800);
    }
    // Reads the store afresh on each call, so a test sees its own edits without a flush. The class
    // must still be in the store, as the result is dereferenced unchecked.
    Lecture lecture() const { return *store->lecture(lectureId); }
};

// The first step up gives 90%, so the start is 80%. Eight steps reach 160% and the ninth stays
// there; on the way down, eleven steps reach 50% and the twelfth stays.
TEST(SampleNotesZoom, StepsInWholeTenthsAndStopsAtTheLimits)
{
    QStringList up;
    double zoom = SampleNotesZoom::kInitial;
    for (int i = 0; i < 9; ++i) {
        zoom = SampleNotesZoom::zoomIn(zoom);
        up << SampleNotesZoom::label(zoom);
    }
    EXPECT_EQ(up, (QStringList{"90%", "100%", "110%", "120%", "130%", "140%", "150%", "160%", "160%"}));
    // An exact comparison on purpose: adding 0.1 over and over would drift away from the double
    // nearest to 1.6, and the labels would round that drift out of sight.
    EXPECT_EQ(zoom, 1.6);
    QStringList down;
    for (int i = 0; i < 12; ++i) {
        zoom = SampleNotesZoom::zoomOut(zoom);
        down << SampleNotesZoom::label(zoom);
    }
    EXPECT_EQ(down, (QStringList{"150%", "140%", "130%", "120%", "110%", "100%", "90%", "80%", "70%", "60%", "50%",
                                 "50%"}));
    EXPECT_EQ(zoom, 0.5);
}

TEST(NotesTab, ZoomReframesTheSamePages)
{
    SampleRig rig;
    NotesTab &tab = *rig.tab;
    EXPECT_EQ(tab.zoomLabel()->text(), QStringLiteral("80%"));
    const auto pages = tab.sectionPages();
    ASSERT_EQ(pages.size(), rig.lecture().sections.size());
    // A page is 595 wide at 100%, so 80% gives 595 * 0.8 = 476. The shadow is a fixed addition
    // that does not scale.
    EXPECT_EQ(tab.titlePage()->width(), 476 + PDFPage::kShadow);
    tab.zoomInButton()->click();
    tab.zoomInButton()->click();
    EXPECT_EQ(tab.zoomLabel()->text(), QStringLiteral("100%"));
    // Compares pointers: zooming must resize the existing page widgets, not build new ones.
    EXPECT_EQ(tab.sectionPages(), pages);
    for (PDFPage *page : tab.sectionPages())
        EXPECT_EQ(page->size(), QSize(595 + PDFPage::kShadow, 842 + PDFPage::kShadow));
    // Five clicks go from 100% to 50%; the other five press against the lower limit.
    for (int i = 0; i < 10; ++i)
        tab.zoomOutButton()->click();
    EXPECT_EQ(tab.zoom(), 0.5);
    // 595 * 0.5 = 297.5, which is rounded up to 298.
    EXPECT_EQ(tab.titlePage()->width(), 298 + PDFPage::kShadow);
}

TEST(NotesTab, EditsRelayTheirPageInPlace)
{
    SampleRig rig;
    NotesTab &tab = *rig.tab;
    const auto pages = tab.sectionPages();
    // Taken before the edits, because the removal below finds its section by id and not by
    // position.
    const QUuid first = rig.lecture().sections[0].id;
    rig.store->update(rig.lectureId, [](Lecture &l) { l.sections[0].heading = QStringLiteral("Edited heading"); });
    // The store already holds the new heading; the flush brings it to the page, the title page and
    // the editor card.
    tab.gate()->flush();
    EXPECT_EQ(tab.sectionPages(), pages);
    EXPECT_TRUE(pages[0]->accessibleName().contains(QStringLiteral("Edited heading")));
    EXPECT_TRUE(tab.titlePage()->accessibleName().contains(QStringLiteral("Edited heading")));
    EXPECT_EQ(tab.editors()[0]->headingField()->text(), QStringLiteral("Edited heading"));
    // A removed section takes its page and card with it.
    rig.store->update(rig.lectureId, [first](Lecture &l) {
        l.sections.erase(std::remove_if(l.sections.begin(), l.sections.end(),
                                        [first](const NotesSection &s) { return s.id == first; }),
                         l.sections.end());
    });
    tab.gate()->flush();
    EXPECT_EQ(tab.sectionPages().size(), pages.size() - 1);
    // The second page is the same widget as before, now at the front. Of the old list only this
    // pointer and the size are used, since its first entry belonged to the removed section.
    EXPECT_EQ(tab.sectionPages()[0], pages[1]);
    EXPECT_EQ(tab.editors().size(), pages.size() - 1);
}

TEST(NotesTab, BasicNotesBannerOffersAINotesAndLeaves)
{
    SampleRig rig;
    rig.store->update(rig.lectureId, [](Lecture &l) { l.notesMode = NotesMode::basic; });
    rig.tab->gate()->flush();
    ASSERT_FALSE(rig.tab->basicBanner()->isHidden());
    rig.tab->basicBanner()->button()->click();
    // The click changes the store at once, so this holds before any flush; the banner itself hides
    // only after the next one.
    EXPECT_EQ(rig.lecture().notesMode, NotesMode::ai);
    ASSERT_TRUE(rig.model->toast());
    EXPECT_EQ(rig.model->toast()->text, QStringLiteral("Making AI notes for this class…"));
    EXPECT_EQ(rig.model->toast()->kind, ToastKind::info);
    rig.tab->gate()->flush();
    EXPECT_TRUE(rig.tab->basicBanner()->isHidden());
}

TEST(NotesTab, SimulatedNoWritingShowsItsBannerAndHidesEveryPicture)
{
    SampleRig rig;
    // Establishes that the pictures start out drawn, so the later check for none shows a real
    // change.
    for (NotesSectionEditor *editor : rig.tab->editors())
        EXPECT_EQ(editor->picture()->kind(), SectionEditorPresenter::Picture::Kind::drawn);
    EXPECT_TRUE(rig.tab->noWritingBanner()->isHidden());
    rig.model->setSimulated({SimulatedState::noWritingDetected});
    rig.tab->gate()->flush();
    EXPECT_FALSE(rig.tab->noWritingBanner()->isHidden());
    for (NotesSectionEditor *editor : rig.tab->editors()) {
        EXPECT_EQ(editor->picture()->kind(), SectionEditorPresenter::Picture::Kind::none);
        EXPECT_TRUE(editor->picture()->isHidden());
    }
}

TEST(NotesTab, ButtonsAnswerWithToastsAndWriteNothing)
{
    SampleRig rig;
    // The export toast repeats this folder as given, with the tilde unexpanded.
    rig.model->setOutputFolder(QStringLiteral("~/Videos/Quillstead"));
    rig.tab->exportButton()->click();
    EXPECT_EQ(rig.model->toast()->text, QStringLiteral("Saved notes.pdf to ~/Videos/Quillstead"));
    EXPECT_EQ(rig.model->toast()->kind, ToastKind::success);
    rig.tab->regenerateButton()->click();
    EXPECT_EQ(rig.model->toast()->text, QStringLiteral("Making AI notes for this class…"));
    rig.tab->copyButton()->click();
    EXPECT_EQ(rig.model->toast()->text, QStringLiteral("Notes copied as text"));
    const Lecture l = rig.lecture();
    // The copied text is the title, a blank line, then the first section's heading, and it ends in
    // a line break.
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(l.title + QStringLiteral("\n\n") + l.sections[0].heading));
    EXPECT_TRUE(QApplication::clipboard()->text().endsWith(QStringLiteral("\n")));
    EXPECT_EQ(rig.tab->sectionsHeader()->subtitleLabel()->text(),
              QStringLiteral("%1 sections · click any text to edit").arg(l.sections.size()));
}

TEST(NotesTab, TheWatchChipSwitchesToTheVideoTab)
{
    SampleRig rig;
    // Starts from the notes tab so that the click has a switch to make.
    rig.model->setDetailTab(DetailTab::notes);
    rig.tab->editors()[0]->watchChip()->click();
    EXPECT_EQ(rig.model->detailTab(), DetailTab::video);
}

} // namespace
