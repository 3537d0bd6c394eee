/*
 * Checks the card that edits one section of a class's notes: first the functions behind its texts
 * and picture, then the live widget. In the widget tests an edit goes from a field into the store,
 * the store announces the change, and the rig presents the stored section back to the same card.
 * That loop runs on each keystroke, so the tests watch that focus, cursor and text survive it.
 * Edits address points by index and sections by id, and several tests cover indexes or ids that
 * have gone stale.
 */
#include "notes_fixture.h"

#include "library/notes_document.h"
#include "ui/kit/icon_button.h"
#include "ui/lecture/section_editor.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace qs;
using notestest::NotesRig;
using notestest::section;

namespace {

// One class with one section in the store, an editor card for it inside a
// shown window, refreshed from the store as a notes tab does.
struct EditorRig : NotesRig {
    // The ids outlive any copy of the class, so the rig finds its section again after each change.
    QUuid lectureId;
    QUuid sectionId;
    // Owned by the window it is given as parent, so the rig does not delete it.
    NotesSectionEditor *editor = nullptr;
    // Counts the store's change signals since the card was connected, which lets a test tell a
    // dropped edit from a stored one.
    int publishes = 0;

    explicit EditorRig(QStringList points = {"Base case", "Call stack", "Tail calls"}, QStringList snapshots = {})
    {
        const auto s = section("Recursion", points, 0, 65, snapshots);
        sectionId = s.id;
        lectureId = addLecture("Trees", {s});
        make();
        editor = new NotesSectionEditor(*model, *store, scheduler, lectureId.toString(), lecture(lectureId).sections[0],
                                        true, {}, &window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(editor);
        window.resize(420, 400);
        window.show();
        window.activateWindow();
        // Keyboard focus is granted only in an active window, so the tests that check hasFocus()
        // depend on this wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        // Connected after the class was added, so the count starts at zero for the test. With the
        // editor as context object, Qt drops the connection when the card is destroyed.
        QObject::connect(store.get(), &LectureStore::lecturesChanged, editor, [this] {
            ++publishes;
            const Lecture l = lecture(lectureId);
            // Looks the section up by id. If it has been removed, nothing is presented and the
            // card keeps its last contents.
            for (const NotesSection &s : l.sections)
                if (s.id == sectionId)
                    editor->present(l, s);
        });
    }
    NotesSection stored() const
    {
        for (const NotesSection &s : lecture(lectureId).sections)
            if (s.id == sectionId)
                return s;
        // A section that is gone reads as a default one, so a test that expects empty values must
        // also check that the section still exists.
        return {};
    }
};

// Indexes count from 0 in code and from 1 in the spoken names, so index 2 is "Delete key point 3".
// Times are in seconds: 65 reads 1:05.
TEST(SectionEditorPresenter, TextsCountPointsFromOneAndReadOutOfRangeAsEmpty)
{
    const NotesSection s = section("Recursion", {"Base case"}, 5, 65);
    EXPECT_EQ(SectionEditorPresenter::watchText(s), QStringLiteral("Watch 0:05\u20131:05"));
    EXPECT_EQ(SectionEditorPresenter::watchName(s), QStringLiteral("Watch this part from 0:05"));
    EXPECT_EQ(SectionEditorPresenter::deleteSectionName(s), QStringLiteral("Delete section Recursion"));
    EXPECT_EQ(SectionEditorPresenter::pointName(0), QStringLiteral("Key point 1"));
    EXPECT_EQ(SectionEditorPresenter::deletePointName(2), QStringLiteral("Delete key point 3"));
    EXPECT_EQ(SectionEditorPresenter::pointText(s, 0), QStringLiteral("Base case"));
    // Index 1 is one past the single point and -1 lies before it; both read as empty text.
    EXPECT_EQ(SectionEditorPresenter::pointText(s, 1), QString());
    EXPECT_EQ(SectionEditorPresenter::pointText(s, -1), QString());
    // A carriage return with its line feed gives one space, not two, and the paragraph separator
    // U+2029 counts as a line break as well.
    EXPECT_EQ(SectionEditorPresenter::singleLine(QStringLiteral("a\r\nb\nc\u2029d")), QStringLiteral("a b c d"));
}

TEST(SectionEditorPresenter, PictureRule)
{
    QTemporaryDir dir;
    // 64 wide against 8 for the other file, so the width alone tells which snapshot was picked.
    QImage picture(64, 40, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QDir(dir.path()).mkpath("snapshots");
    ASSERT_TRUE(picture.save(dir.filePath("snapshots/b.jpg"), "JPEG"));
    ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(dir.filePath("snapshots/a.jpg"), "JPEG"));

    // The two classes differ only in the folder: without one the class counts as a sample and gets
    // the drawn board.
    Lecture sample;
    Lecture recorded;
    recorded.folder = dir.path();
    using Kind = SectionEditorPresenter::Picture::Kind;
    // The cases point at the two classes above and do not copy them.
    struct Case {
        const char *name;
        const Lecture *lecture;
        QStringList snapshots;
        bool shows;
        Kind kind;
        int width; // of the picture shown
    } cases[] = {
        {"a sample class shows its drawn board", &sample, {}, true, Kind::drawn, 0},
        {"a sample class with pictures off shows none", &sample, {}, false, Kind::none, 0},
        {"pictures off hide a snapshot", &recorded, {"snapshots/b.jpg"}, false, Kind::none, 0},
        {"the last of several snapshots", &recorded, {"snapshots/a.jpg", "snapshots/b.jpg"}, true, Kind::snapshot, 64},
        {"no snapshots: nothing, never the drawn board", &recorded, {}, true, Kind::none, 0},
        {"a missing file: nothing", &recorded, {"snapshots/a.jpg", "snapshots/gone.jpg"}, true, Kind::none, 0},
        {"a path leaving the folder: nothing", &recorded, {"../b.jpg"}, true, Kind::none, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NotesSection s = section("H", {});
        s.snapshots = c.snapshots;
        // The last snapshot alone decides. When it is missing the result is no picture, even
        // though an earlier one could be read.
        const auto p = SectionEditorPresenter::picture(*c.lecture, s, c.shows);
        EXPECT_EQ(p.kind, c.kind);
        // The width is compared just for snapshots; in the other cases its 0 is a filler.
        if (c.kind == Kind::snapshot) {
            EXPECT_EQ(p.image.width(), c.width);
        }
    }
}

TEST(SectionEditorPresenter, ASnapshotIsReadAgainOnlyWhenItsFileChanges)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("a.jpg");
    QImage small(16, 10, QImage::Format_RGB32);
    small.fill(Qt::blue);
    ASSERT_TRUE(small.save(file, "JPEG"));
    const auto first = cachedSnapshot(file);
    ASSERT_TRUE(first);
    // Equal cache keys mean that both results share the same image data, so the file was not
    // decoded a second time.
    EXPECT_EQ(cachedSnapshot(file)->cacheKey(), first->cacheKey());

    // Twice as wide as the first picture, so an outdated cache entry would show up as 16.
    QImage wider(32, 10, QImage::Format_RGB32);
    wider.fill(Qt::green);
    ASSERT_TRUE(wider.save(file, "JPEG"));
    // Another size or time: read again.
    EXPECT_EQ(cachedSnapshot(file)->width(), 32);
    QFile::remove(file);
    // A cached picture must not outlive its file.
    EXPECT_FALSE(cachedSnapshot(file));
}

// The labels carry the point's number or the section's heading, so that a screen reader can tell
// apart buttons that look alike.
TEST(NotesSectionEditor, ShowsTheSectionAndNamesItsControls)
{
    EditorRig rig;
    EXPECT_EQ(rig.editor->headingField()->text(), QStringLiteral("Recursion"));
    EXPECT_EQ(rig.editor->headingField()->accessibleName(), QStringLiteral("Section heading"));
    EXPECT_EQ(rig.editor->headingField()->placeholderText(), QStringLiteral("Heading"));
    ASSERT_EQ(rig.editor->pointCount(), 3);
    EXPECT_EQ(rig.editor->pointRow(1)->field()->text(), QStringLiteral("Call stack"));
    EXPECT_EQ(rig.editor->pointRow(1)->field()->accessibleName(), QStringLiteral("Key point 2"));
    EXPECT_EQ(rig.editor->pointRow(2)->deleteButton()->accessibleName(), QStringLiteral("Delete key point 3"));
    EXPECT_EQ(rig.editor->pointRow(2)->deleteButton()->toolTip(), QStringLiteral("Delete this point"));
    EXPECT_EQ(rig.editor->deleteButton()->label(), QStringLiteral("Delete section Recursion"));
    EXPECT_EQ(rig.editor->watchChip()->accessibleName(), QStringLiteral("Watch this part from 0:00"));
    // A recorded section without snapshots shows no picture.
    EXPECT_TRUE(rig.editor->picture()->isHidden());
}

// Each key press stores the text and presents the section again while the field is in use. If
// presenting replaced the text needlessly, the cursor would jump and the following letters would
// land in the wrong place.
TEST(NotesSectionEditor, TypingStoresEveryKeystrokeAndKeepsFocusCursorAndText)
{
    EditorRig rig;
    GrowingTextField *field = rig.editor->pointRow(0)->field();
    field->setFocus();
    QTextCursor cursor = field->textCursor();
    cursor.setPosition(4); // "Base| case"
    field->setTextCursor(cursor);
    ASSERT_TRUE(field->hasFocus());

    const QString typed = QStringLiteral("abcdefghij klmnopqrs");
    ASSERT_EQ(typed.size(), 20);
    QTest::keyClicks(field, typed);

    const QString expected = QStringLiteral("Base") + typed + QStringLiteral(" case");
    // Twenty characters make twenty store changes: edits are neither batched nor published twice.
    EXPECT_EQ(rig.publishes, 20);
    EXPECT_EQ(rig.stored().keyPoints.at(0), expected);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->text(), expected);
    // The cursor started at 4 and moved on by the 20 typed characters.
    EXPECT_EQ(field->textCursor().position(), 24);
    // And on disk, untrimmed.
    QTest::keyClicks(field, QStringLiteral("  "));
    EXPECT_EQ(qs::NotesDocument::read(rig.folderOf(rig.lectureId))->sections.at(0).keyPoints.at(0),
              QStringLiteral("Base") + typed + QStringLiteral("   case"));
}

TEST(NotesSectionEditor, ClearingTheHeadingStoresAnEmptyHeading)
{
    EditorRig rig;
    rig.editor->headingField()->selectAll();
    // textCursor() returns a copy, but editing through it changes the field's document, so the
    // edit is stored as typing would be.
    rig.editor->headingField()->textCursor().removeSelectedText();
    EXPECT_EQ(rig.stored().heading, QString());
    // Needed beside the check above, since stored() would also give an empty heading if the
    // section had been deleted.
    EXPECT_EQ(rig.lecture(rig.lectureId).sections.size(), 1);
}

TEST(NotesSectionEditor, ReturnEndsEditingAndPastedLineBreaksBecomeSpaces)
{
    EditorRig rig;
    GrowingTextField *field = rig.editor->headingField();
    field->setFocus();
    field->moveCursor(QTextCursor::End);
    // Holds both kinds of line break. The line feed becomes one space and the closing pair becomes
    // one more, which stays as a trailing space.
    QApplication::clipboard()->setText(QStringLiteral(" and\ntrees\r\n"));
    field->paste();
    EXPECT_EQ(rig.stored().heading, QStringLiteral("Recursion and trees "));
    // Return gives up the focus and must not add a line break to the heading.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(rig.stored().heading, QStringLiteral("Recursion and trees "));
}

TEST(NotesSectionEditor, EditsAimedAtARemovedSectionOrPointAreDropped)
{
    EditorRig rig;
    rig.model->deleteKeyPoint(2, rig.sectionId, rig.lectureId);
    // Read after the deletion, so the count covers only what follows.
    const int before = rig.publishes;
    // Two points are left, so index 2 is now one past the end.
    rig.editor->editPoint(2, QStringLiteral("ghost"));
    rig.editor->editPoint(-1, QStringLiteral("ghost"));
    EXPECT_EQ(rig.stored().keyPoints, (QStringList{"Base case", "Call stack"}));

    rig.store->update(rig.lectureId, [](Lecture &l) { l.sections.clear(); });
    rig.editor->editHeading(QStringLiteral("ghost"));
    rig.editor->editPoint(0, QStringLiteral("ghost"));
    EXPECT_TRUE(rig.lecture(rig.lectureId).sections.isEmpty());
    // Of the four edits aimed at something gone, not one may publish, so the single new signal
    // comes from clearing the sections.
    EXPECT_EQ(rig.publishes, before + 1); // only the clearing itself
}

// A field edits its point by index. With a point above it removed, the indexes shift, and a field
// still in use could write to the wrong point, so deletion ends the editing first.
TEST(NotesSectionEditor, DeletingAPointWhileAnotherIsEditedEndsEditingAndLaterPointsMoveUp)
{
    EditorRig rig;
    GrowingTextField *last = rig.editor->pointRow(2)->field();
    last->setFocus();
    last->moveCursor(QTextCursor::End);
    QTest::keyClicks(last, QStringLiteral(" too"));
    ASSERT_TRUE(last->hasFocus());

    QTest::mouseClick(rig.editor->pointRow(0)->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
    // The text typed just before the deletion is kept with its point, which has moved from index 2
    // to 1.
    EXPECT_EQ(rig.stored().keyPoints, (QStringList{"Call stack", "Tail calls too"}));
    ASSERT_EQ(rig.editor->pointCount(), 2);
    EXPECT_EQ(rig.editor->pointRow(0)->field()->text(), QStringLiteral("Call stack"));
    EXPECT_EQ(rig.editor->pointRow(1)->field()->text(), QStringLiteral("Tail calls too"));
    // The row's spoken number follows its new index, not the one it had at the start.
    EXPECT_EQ(rig.editor->pointRow(1)->field()->accessibleName(), QStringLiteral("Key point 2"));
}

TEST(NotesSectionEditor, TheWatchChipRunsItsActionElseSwitchesToTheVideoTab)
{
    EditorRig rig;
    rig.model->setDetailTab(DetailTab::notes);
    rig.editor->watchChip()->click();
    EXPECT_EQ(rig.model->detailTab(), DetailTab::video);

    int watched = 0;
    // The last constructor argument is the action; the rig's own card was given an empty one and
    // therefore switched the tab.
    NotesSectionEditor withAction(*rig.model, *rig.store, rig.scheduler, rig.lectureId.toString(), rig.stored(), true,
                                  [&watched] { ++watched; });
    // Back to the notes tab, so that an unwanted switch to the video tab would be noticed below.
    rig.model->setDetailTab(DetailTab::notes);
    withAction.watchChip()->click();
    EXPECT_EQ(watched, 1);
    EXPECT_EQ(rig.model->detailTab(), DetailTab::notes);
}

TEST(NotesSectionEditor, TheTrashAsksToDeleteTheSection)
{
    EditorRig rig;
    rig.editor->deleteButton()->click();
    ASSERT_TRUE(rig.model->pendingDelete());
    // The request must name both the section and its class, which is what a later confirmation has
    // to go by.
    EXPECT_EQ(*rig.model->pendingDelete(), DeleteRequest::ofSection(rig.sectionId, rig.lectureId));
}

TEST(NotesSectionEditor, TheFieldGrowsWithItsWrappedText)
{
    EditorRig rig;
    GrowingTextField *field = rig.editor->pointRow(0)->field();
    // The height of a single line at this width, as the measure for the wrapped text.
    const int one = field->heightForWidth(200);
    field->setPlainText(QString(40, QLatin1Char('w')) + QStringLiteral(" ") + QString(40, QLatin1Char('w')));
    // Two runs of 40 letters need at least two lines at this width. The 4 taken off leaves room
    // for any part of the height that does not double with the lines.
    EXPECT_GT(field->heightForWidth(200), 2 * one - 4);
}

} // namespace
