// The library window's menus over a model with fakes.
#include "app/app_fakes.h"
#include "shell/quillstead_commands.h"

#include "app/app_model.h"
#include "ui/views/shortcut_field.h"

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using qs::MenuShortcut;
using qs::QuillsteadCommands;
using qs::RecordingPhase;
using qs::RecordShortcut;

TEST(MenuShortcut, FromTheRecordShortcut)
{
    // commandKey maps to Control, optionKey to Alt, controlKey to Meta and shiftKey to Shift, and
    // the label is lowercased into the key. Only a label of exactly one grapheme gets a menu
    // shortcut: "F5", "Space" and the empty label give none, while E with a combining accent is
    // two code units but one grapheme and passes.
    struct Case {
        const char *name;
        RecordShortcut shortcut;
        std::optional<MenuShortcut> menu;
        QString sequence;
    } cases[] = {
        {"default", RecordShortcut::standard(), MenuShortcut{Qt::ControlModifier | Qt::AltModifier, "r"}, "Ctrl+Alt+R"},
        {"control and shift", RecordShortcut('k', RecordShortcut::controlKey | RecordShortcut::shiftKey, "K"),
         MenuShortcut{Qt::MetaModifier | Qt::ShiftModifier, "k"}, "Meta+Shift+K"},
        {"no modifier bits", RecordShortcut('1', 0, "1"), MenuShortcut{{}, "1"}, "1"},
        {"two graphemes", RecordShortcut(0xffc2, RecordShortcut::commandKey, "F5"), std::nullopt, ""},
        {"a named key", RecordShortcut(0x20, RecordShortcut::commandKey, "Space"), std::nullopt, ""},
        {"empty label", RecordShortcut('r', RecordShortcut::commandKey, ""), std::nullopt, ""},
        {"one grapheme of two code units", RecordShortcut(0x1000e9, RecordShortcut::optionKey, "E\u0301"),
         MenuShortcut{Qt::AltModifier, "e\u0301"}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto menu = qs::menuShortcut(c.shortcut);
        EXPECT_EQ(menu, c.menu);
        // A row with a menu shortcut but an empty sequence, as the accented E, leaves the text
        // form unchecked.
        if (menu && !c.sequence.isEmpty())
            EXPECT_EQ(menu->sequence().toString(QKeySequence::PortableText), c.sequence);
    }
}

TEST(QuillsteadCommands, TitlesAndEnablingFollowThePhase)
{
    struct Case {
        RecordingPhase phase;
        const char *record;
        const char *pause;
        bool pauseEnabled;
    } cases[] = {
        {RecordingPhase::idle(), "Start Recording", "Pause Recording", false},
        {RecordingPhase::countdown(3), "Start Recording", "Pause Recording", false},
        {RecordingPhase::starting(), "Start Recording", "Pause Recording", false},
        {RecordingPhase::recording(), "Stop Recording", "Pause Recording", true},
        {RecordingPhase::paused(), "Stop Recording", "Resume Recording", true},
        {RecordingPhase::saving(), "Start Recording", "Pause Recording", false},
    };
    apptest::ModelFixture fixture;
    auto model = fixture.make(false);
    // No actions are given, as this test never opens a window.
    QuillsteadCommands commands(*model, {});
    // One commands object goes through all six phases, so the actions must follow each change and
    // also return to their earlier titles, as from paused to saving.
    for (const Case &c : cases) {
        SCOPED_TRACE(qs::describe(c.phase).toStdString());
        EXPECT_EQ(qs::recordingCommands(c.phase), (qs::RecordingCommands{c.record, c.pause, c.pauseEnabled}));
        model->setPhase(c.phase);
        EXPECT_EQ(commands.recordAction()->text(), c.record);
        EXPECT_EQ(commands.pauseAction()->text(), c.pause);
        EXPECT_EQ(commands.pauseAction()->isEnabled(), c.pauseEnabled);
        // Record stays enabled in each phase, even while saving; only pause is switched off.
        EXPECT_TRUE(commands.recordAction()->isEnabled());
    }
    EXPECT_EQ(commands.recordAction()->shortcut().toString(QKeySequence::PortableText), "Ctrl+Alt+R");
    model->setRecordShortcut(RecordShortcut(0xffc2, RecordShortcut::commandKey, "F5"));
    // "F5" has no menu form, so the previous Ctrl+Alt+R has to be removed and not left standing.
    // The next step shows that a usable shortcut is taken up again.
    EXPECT_TRUE(commands.recordAction()->shortcut().isEmpty());
    model->setRecordShortcut(RecordShortcut('k', RecordShortcut::controlKey | RecordShortcut::shiftKey, "K"));
    EXPECT_EQ(commands.recordAction()->shortcut().toString(QKeySequence::PortableText), "Meta+Shift+K");
}

TEST(QuillsteadCommands, GoClosesTheClassSelectsTheListThenOpensTheLibrary)
{
    apptest::ModelFixture fixture;
    auto model = fixture.make(false);
    QStringList events;
    // Both signals and the window action write into one list, so the test can compare their order
    // and not only their effects.
    QObject::connect(model.get(), &qs::AppModel::openLectureIDChanged, [&] { events << "close class"; });
    QObject::connect(model.get(), &qs::AppModel::sidebarChanged,
                     [&] { events << "sidebar " + qs::rawValue(model->sidebar()); });
    QuillsteadCommands::Actions actions;
    actions.openWindow = [&](const QString &window) { events << "open " + window; };
    QuillsteadCommands commands(*model, actions);

    model->setOpenLectureID(QUuid::createUuid());
    // Opening the class emitted openLectureIDChanged too. Without the clear, the list would start
    // with a "close class" that go() did not cause.
    events.clear();
    commands.go(qs::SidebarItem::notes);
    EXPECT_EQ(events, (QStringList{"close class", "sidebar notes", "open library"}));
    EXPECT_EQ(model->openLectureID(), std::nullopt);
    EXPECT_EQ(model->sidebar(), qs::SidebarItem::notes);
}

// The menus in a window: Ctrl+2 reaches the Go item, unless the shortcut field listens.
TEST(QuillsteadCommands, KeysReachTheMenusUnlessTheShortcutFieldListens)
{
    apptest::ModelFixture fixture;
    auto model = fixture.make(false);
    QMainWindow window;
    int opened = 0;
    QuillsteadCommands::Actions actions;
    actions.openWindow = [&](const QString &) { ++opened; };
    QuillsteadCommands commands(*model, actions);
    commands.install(window.menuBar());
    // The raw pointers are owned through Qt's parents: the layout puts the field into content, and
    // the window takes content. The window is declared after the model, so the field goes before
    // the model it refers to.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    auto *field = new qs::ShortcutField(*model);
    column->addWidget(field);
    window.setCentralWidget(content);
    window.show();
    window.activateWindow();
    // Menu shortcuts are only matched in the active window, so the key presses below would do
    // nothing earlier.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const QStringList menus{window.menuBar()->actions()[0]->text(), window.menuBar()->actions()[1]->text(),
                            window.menuBar()->actions()[2]->text()};
    EXPECT_EQ(menus, (QStringList{"&File", "&Go", "&Window"}));

    model->setOpenLectureID(QUuid::createUuid());
    // The key goes to the field, not to the menu. As the field is not listening, the press is left
    // to the Go item, which closes the class, selects the notes and opens the window once.
    QTest::keyClick(field, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(model->sidebar(), qs::SidebarItem::notes);
    EXPECT_EQ(model->openLectureID(), std::nullopt);
    EXPECT_EQ(opened, 1);

    field->listen();
    ASSERT_TRUE(field->isListening());
    // Ctrl+1 would choose another Go item. The sidebar staying on notes and the count staying at 1
    // show that the menu did not get it.
    QTest::keyClick(field, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(model->sidebar(), qs::SidebarItem::notes) << "the field took the key";
    EXPECT_EQ(opened, 1);
    // The field took the press as the new record shortcut.
    EXPECT_EQ(model->recordShortcut().symbols(), (QStringList{"Ctrl", "1"}));
}

} // namespace
