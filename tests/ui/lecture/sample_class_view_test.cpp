/*
 * Checks the view of a sample class, first the text and tab functions in SampleClass on their own,
 * then the live view. ViewFixture joins a temporary sample-mode model and store with a visible
 * view of its one class. The view tests act on a widget or on the model and then look at the other
 * side: a widget's writes reach the store or model at once, while a change in the model or store
 * is read from the view after a flush.
 */
#include "sample_class_fixture.h"

#include "library/format.h"
#include "ui/kit/primary_button.h"
#include "ui/kit/segmented_pills.h"
#include "ui/lecture/back_button.h"
#include "ui/lecture/full_video_tab.h"
#include "ui/lecture/sample_class_view.h"
#include "ui/lecture/sample_notes_tab.h"
#include "ui/lecture/sample_reels_tab.h"
#include "ui/views/script_toggle.h"
#include "ui/views/underline_tabs.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using qs::DetailTab;
using qs::KeepDecision;
using qs::Lecture;
using qs::NotesMode;
using qs::SampleClassView;
using qs::SidebarItem;
using sampletest::SampleFixture;
using sampletest::sampleClass;
namespace SampleClass = qs::SampleClass;

// Adds one reel per decision, in the given order, to a sample class that starts without any. The
// reels differ only in id and decision, so a test that counts them depends on nothing else.
Lecture withReels(std::initializer_list<KeepDecision> decisions)
{
    Lecture lecture = sampleClass();
    for (KeepDecision decision : decisions) {
        lecture.reels.append(qs::Reel(QUuid::createUuid(), QStringLiteral("Reel"), 60, 30, {}, 0, decision,
                                      qs::BoardTopic::recursion, 0.5));
    }
    return lecture;
}

// Only the notes sidebar gets its own title. Coming from the reels sidebar still leads back to the
// Library, which is easy to get wrong when adding an entry.
TEST(SampleClass, BackTitleBySidebar)
{
    const std::pair<SidebarItem, const char *> cases[] = {{SidebarItem::library, "Library"},
                                                          {SidebarItem::notes, "Notes"},
                                                          {SidebarItem::reels, "Library"},
                                                          {SidebarItem::settings, "Library"}};
    for (const auto &[sidebar, title] : cases) {
        SCOPED_TRACE(title);
        EXPECT_EQ(SampleClass::backTitle(sidebar), QString::fromLatin1(title));
    }
}

// The notes badge depends on the notes mode alone, with or without sections. The reels badge
// counts every reel, discarded ones included, so kept, discarded and undecided give 3; with no
// reels there is no badge rather than a 0.
TEST(SampleClass, TabBadges)
{
    Lecture basicBare = sampleClass();
    basicBare.notesMode = NotesMode::basic;
    basicBare.sections.clear();
    Lecture basic = sampleClass();
    basic.notesMode = NotesMode::basic;
    const struct {
        const char *name;
        Lecture lecture;
        std::optional<QString> notes;
        std::optional<QString> reels;
    } cases[] = {
        {"basic without sections", basicBare, QStringLiteral("Basic"), std::nullopt},
        {"basic with sections", basic, QStringLiteral("Basic"), std::nullopt},
        {"AI notes, no reels", sampleClass(), std::nullopt, std::nullopt},
        {"three reels, one discarded",
         withReels({KeepDecision::kept, KeepDecision::discarded, KeepDecision::undecided}), std::nullopt,
         QStringLiteral("3")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<SampleClass::Tab> tabs = SampleClass::tabs(c.lecture);
        ASSERT_EQ(tabs.size(), 3u);
        // The extra parentheses are needed: the preprocessor would otherwise split the macro's
        // arguments at the commas inside the braces.
        EXPECT_EQ(tabs[0], (SampleClass::Tab{DetailTab::notes, QStringLiteral("Notes"), c.notes}));
        EXPECT_EQ(tabs[1], (SampleClass::Tab{DetailTab::reels, QStringLiteral("Reels"), c.reels}));
        EXPECT_EQ(tabs[2], (SampleClass::Tab{DetailTab::video, QStringLiteral("Full video"), std::nullopt}));
    }
}

// Unlike the tab badge, this text counts only kept reels: two kept and one discarded give 2. The
// word is singular for exactly 1, so zero reads "0 reels".
TEST(SampleClass, ExportTextCountsKeptReels)
{
    const QString folder = QStringLiteral("~/Videos/Quillstead");
    const struct {
        Lecture lecture;
        const char *text;
    } cases[] = {
        {withReels({KeepDecision::kept, KeepDecision::kept, KeepDecision::discarded}),
         "Exported notes, 2 reels, video and captions to ~/Videos/Quillstead"},
        {withReels({KeepDecision::kept, KeepDecision::undecided}),
         "Exported notes, 1 reel, video and captions to ~/Videos/Quillstead"},
        {sampleClass(), "Exported notes, 0 reels, video and captions to ~/Videos/Quillstead"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SampleClass::exportText(c.lecture, folder), QString::fromUtf8(c.text));
    }
}

// The order of the members matters. The view is built from the model, store and scheduler in f, so
// f must be constructed first and, by the reverse order of destruction, outlive the view.
struct ViewFixture {
    SampleFixture f;
    SampleClassView view;
    explicit ViewFixture(Lecture lecture = sampleClass())
        : f({std::move(lecture)}), view(*f.model, *f.store, f.scheduler, f.id())
    {
        view.resize(1280, 860);
        view.show();
    }
    // Looks the class up in the store on each call, so it shows the latest write. It takes the id
    // from the first stored lecture and must not be called once the store is empty.
    std::optional<Lecture> lecture() const { return f.store->lecture(f.lecture().id); }
};

TEST(SampleClassView, BackLinkFollowsTheSidebarAndCloses)
{
    ViewFixture v;
    v.f.model->setSidebar(SidebarItem::notes);
    v.view.flush();
    EXPECT_EQ(v.view.backButton()->title(), QStringLiteral("Notes"));
    EXPECT_EQ(v.view.backButton()->accessibleName(), QStringLiteral("Back to Notes"));
    v.f.model->setSidebar(SidebarItem::reels);
    v.view.flush();
    EXPECT_EQ(v.view.backButton()->title(), QStringLiteral("Library"));

    // The fixture never opens the class in the model. Without this line the id might be empty
    // already and the click would prove nothing.
    v.f.model->setOpenLectureID(v.f.lecture().id);
    v.view.backButton()->click();
    EXPECT_EQ(v.f.model->openLectureID(), std::nullopt);
}

TEST(SampleClassView, EveryKeystrokeIsStoredAsTypedKeepingFocusAndCursor)
{
    ViewFixture v;
    QLineEdit *title = v.view.titleField();
    EXPECT_EQ(title->text(), QStringLiteral("Recursion: notes for tomorrow"));
    EXPECT_EQ(title->placeholderText(), QStringLiteral("Lecture title"));
    EXPECT_EQ(title->accessibleName(), QStringLiteral("Lecture title"));
    EXPECT_EQ(title->toolTip(), QStringLiteral("Click to rename"));

    QApplication::setActiveWindow(&v.view);
    title->setFocus();
    title->setCursorPosition(9); // after "Recursion"
    // Created after the checks above, so it counts only the changes made by the typing that
    // follows.
    QSignalSpy writes(v.f.store.get(), &qs::LectureStore::lecturesChanged);
    QTest::keyClicks(title, QStringLiteral(" 1"));
    // Two keys, a space and a digit, make two store changes: a write for each key and no delay
    // until editing ends.
    EXPECT_EQ(writes.size(), 2);
    EXPECT_EQ(v.lecture()->title, QStringLiteral("Recursion 1: notes for tomorrow"));
    v.view.flush();
    // The cursor was at 9 and two characters were typed, so it belongs at 11. The flush comes
    // first because showing the stored title again is what could move it.
    EXPECT_EQ(title->cursorPosition(), 11);
    EXPECT_EQ(title->hasFocus(), QApplication::focusWidget() == title);
    EXPECT_EQ(QApplication::focusWidget(), title);

    // Clearing stores an empty title; spaces are kept as typed.
    title->selectAll();
    // Removing the whole selection is a single edit, so it adds one write. An empty title is
    // stored as it is, with no default put in its place.
    QTest::keyClick(title, Qt::Key_Backspace);
    EXPECT_EQ(v.lecture()->title, QString());
    QTest::keyClicks(title, QStringLiteral("  x "));
    EXPECT_EQ(v.lecture()->title, QStringLiteral("  x "));
    // Two writes from before, one for the deletion and four for the characters of "  x ", which
    // makes 7. Trimming or merging keystrokes would change the sum.
    EXPECT_EQ(writes.size(), 2 + 1 + 4);

    // A change from elsewhere shows.
    v.f.store->update(v.f.lecture().id, [](Lecture &l) { l.title = QStringLiteral("Renamed"); });
    // The field still has focus at this point, and even so the outside change replaces its text.
    v.view.flush();
    EXPECT_EQ(title->text(), QStringLiteral("Renamed"));
}

TEST(SampleClassView, ExportAllAnnouncesWithTheFolderSettingAndWritesNothing)
{
    ViewFixture v(withReels({KeepDecision::kept, KeepDecision::kept, KeepDecision::discarded}));
    // Set before the file list is taken, so the comparison covers the export alone. The toast
    // repeats the folder as it was entered, with the tilde unexpanded.
    v.f.model->setOutputFolder(QStringLiteral("~/Videos/Quillstead"));
    const QStringList before = v.f.files();
    v.view.exportButton()->click();
    ASSERT_TRUE(v.f.model->toast().has_value());
    EXPECT_EQ(v.f.model->toast()->text,
              QStringLiteral("Exported notes, 2 reels, video and captions to ~/Videos/Quillstead"));
    EXPECT_EQ(v.f.model->toast()->kind, qs::ToastKind::success);
    EXPECT_EQ(v.f.files(), before);
}

TEST(SampleClassView, ChoosingAScriptStoresIt)
{
    ViewFixture v;
    v.view.scriptToggle()->pills()->optionButton(1)->click();
    // The store has the new script right after the click; the flush below is for the toggle, which
    // must then show the stored choice.
    EXPECT_EQ(v.lecture()->script, qs::CaptionScript::hindi);
    v.view.flush();
    EXPECT_EQ(v.view.scriptToggle()->pills()->selectedIndex(), 1);
}

// The texts are collected from the accessible names of the widgets in the line, in no fixed order.
// The sample class lasts 2712 s, which is 45 minutes and 12 seconds.
TEST(SampleClassView, FactsLine)
{
    Lecture basic = sampleClass();
    basic.notesMode = NotesMode::basic;
    for (const auto &[lecture, mode] : {std::pair{sampleClass(), "AI notes"}, std::pair{basic, "Basic notes"}}) {
        ViewFixture v(lecture);
        QStringList texts;
        for (QWidget *child : v.view.factsLine()->findChildren<QWidget *>())
            texts << child->accessibleName();
        EXPECT_TRUE(texts.contains(QStringLiteral("45:12"))) << texts.join(u'|').toStdString();
        EXPECT_TRUE(texts.contains(QString::fromLatin1(mode))) << texts.join(u'|').toStdString();
        // The expected date is formatted against the model's own clock, so that both sides use the
        // same idea of now.
        EXPECT_TRUE(texts.contains(qs::Format::recordedDate(lecture.recordedAt, v.f.model->clock().now())));
    }
}

TEST(SampleClassView, TabsFollowTheModelAndStartAnew)
{
    ViewFixture v;
    v.f.model->setDetailTab(DetailTab::video);
    v.view.flush();
    auto *video = qobject_cast<qs::FullVideoTab *>(v.view.tabContent());
    ASSERT_NE(video, nullptr);
    EXPECT_DOUBLE_EQ(video->position(), 1012);
    EXPECT_TRUE(video->cutFillers());
    // Moved away from its starting value so that the last check can tell a new tab from one that
    // was kept.
    video->setPosition(5);

    QTest::mouseClick(v.view.tabs()->tabButton(1), Qt::LeftButton);
    EXPECT_EQ(v.f.model->detailTab(), DetailTab::reels);
    v.view.flush();
    EXPECT_NE(qobject_cast<qs::ReelsTab *>(v.view.tabContent()), nullptr);
    v.view.tabs()->tabButton(0)->click();
    v.view.flush();
    EXPECT_NE(qobject_cast<qs::NotesTab *>(v.view.tabContent()), nullptr);

    v.f.model->setDetailTab(DetailTab::video);
    v.view.flush();
    // Fetched again because the old pointer belongs to content that has since been replaced. The
    // position is back at 1012, not 5: a tab's state does not survive switching away.
    video = qobject_cast<qs::FullVideoTab *>(v.view.tabContent());
    ASSERT_NE(video, nullptr);
    EXPECT_DOUBLE_EQ(video->position(), 1012);
}

TEST(SampleClassView, AClassTheStoreNoLongerHoldsLeavesItEmpty)
{
    ViewFixture v;
    // The id is read before the removal takes place; afterwards the fixture has no first lecture
    // to ask for.
    v.f.store->remove(v.f.lecture().id);
    v.view.flush();
    // Direct children are enough, since a hidden widget hides everything inside it.
    for (QWidget *child : v.view.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        EXPECT_FALSE(child->isVisible());
}

} // namespace
