/*
 * Checks two controls: the field that records a keyboard shortcut and the picker that chooses a
 * folder. While the shortcut field listens it takes the keys of the whole window, so the tests
 * send them to a line edit beside it and check that neither the edit nor the window's own shortcut
 * reacts. The model's isEditingShortcut flag has to follow the start and end of listening. The
 * folder picker reads, writes and asks through callbacks, which lets the tests answer in place of
 * a dialog.
 */
#include "ui/kit/keyboard_shortcut_hint.h"
#include "ui/kit/secondary_button.h"
#include "ui/kit/text_label.h"
#include "ui/views/folder_picker.h"
#include "ui/views/shortcut_field.h"
#include "views_fixture.h"

#include <QAction>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace qs;
using viewstest::ModelFixture;

namespace {

// Gives the button its preferred size first, so its centre is a sensible target even in a picker
// that was never shown or laid out.
void click(QAbstractButton *button)
{
    button->resize(button->sizeHint());
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

// A window holding a shortcut field and a line edit, with a window shortcut
// on Ctrl+Alt+R, over a sample model.
struct FieldWindow {
    // The model comes before the window, so the field, which the window owns through its layout,
    // is destroyed while the model still exists.
    ModelFixture fixture;
    std::unique_ptr<AppModel> model = fixture.make(false);
    QWidget window;
    ShortcutField *field = new ShortcutField(*model);
    QLineEdit *edit = new QLineEdit;
    QAction *action = new QAction(&window);
    // Counts how often the window's Ctrl+Alt+R got through; it must stay 0 while the field
    // listens.
    int fired = 0;
    // Counts the toastChanged signals, so a second toast with the same text is noticed too.
    int toasts = 0;

    FieldWindow()
    {
        auto *column = new QVBoxLayout(&window);
        column->addWidget(field);
        column->addWidget(edit);
        action->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+R")));
        window.addAction(action);
        QObject::connect(action, &QAction::triggered, [this] { ++fired; });
        QObject::connect(model.get(), &AppModel::toastChanged, [this] { ++toasts; });
        window.show();
        window.activateWindow();
        // Window shortcuts need an active window. The result is kept for the test to assert, as a
        // constructor can't use ASSERT.
        active = QTest::qWaitForWindowActive(&window);
        edit->setFocus();
    }
    bool active = false;
};

} // namespace

TEST(ShortcutKeys, LabelsByKeysym)
{
    struct Case {
        std::uint32_t keysym;
        const char *label;
    };
    // F1 to F12 are the twelve values from 0xffbe to 0xffc9, and the next one, 0xffca, has no
    // label. Letters are shown in upper case, also beyond ASCII: 0x010003b1 is 0x01000000 plus the
    // code point U+03B1, a small alpha, and gives the capital. An empty label means there is
    // nothing to show for the key.
    const Case cases[] = {{0x20, "Space"}, {0xff0d, "↩"}, {0xff09, "⇥"}, {0xff08, "⌫"}, {0xff51, "←"},
                          {0xff53, "→"},   {0xff54, "↓"}, {0xff52, "↑"}, {0xffbe, "F1"}, {0xffc2, "F5"},
                          {0xffc9, "F12"}, {'r', "R"},    {'1', "1"},    {0xe9, "É"},    {0x010003b1, "Α"},
                          {0xffca, ""},    {0xff50, ""},  {0, ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keysym);
        EXPECT_EQ(ShortcutKeys::label(c.keysym), QString::fromUtf8(c.label));
    }
    // Without native codes the Qt key stands in for the keysym, unshifted.
    EXPECT_EQ(ShortcutKeys::keysymOfQtKey(Qt::Key_R), std::uint32_t('r'));
    // F5 lies four above F1: 0xffbe + 4 = 0xffc2.
    EXPECT_EQ(ShortcutKeys::keysymOfQtKey(Qt::Key_F5), 0xffc2u);
    EXPECT_EQ(ShortcutKeys::keysymOfQtKey(Qt::Key_Escape), ShortcutKeys::escape);
    // A key without a keysym gives 0, which has no label by the last row of the table. The next
    // test expects the same key to be refused as a shortcut.
    EXPECT_EQ(ShortcutKeys::keysymOfQtKey(Qt::Key_VolumeUp), 0u);
}

TEST(ShortcutField, RecordsRefusesAndCancels)
{
    using M = Qt::KeyboardModifier;
    // One key press while the field listens, and what it must leave behind. A refused key shows a
    // toast and keeps the field listening; an accepted or cancelling one ends it quietly.
    struct Case {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool stillListening;
        bool toast;
        QStringList symbols; // of the stored shortcut afterwards
    };
    // What a new model holds; rows that record nothing must leave it in place.
    const QStringList standard = RecordShortcut::standard().symbols();
    // The first row is also the window's own shortcut, so it shows that recording wins over the
    // action. Ctrl alone is neither stored nor refused, since it may be the start of a
    // combination. Escape cancels even with Ctrl, although Ctrl with another key would be
    // accepted.
    const Case cases[] = {
        {"Ctrl+Alt+R", Qt::Key_R, M::ControlModifier | M::AltModifier, false, false, {"Ctrl", "Alt", "R"}},
        {"Ctrl+Shift+F5", Qt::Key_F5, M::ControlModifier | M::ShiftModifier, false, false, {"Ctrl", "Shift", "F5"}},
        {"Super+Space", Qt::Key_Space, M::MetaModifier, false, false, {"Super", "Space"}},
        {"Shift+A", Qt::Key_A, M::ShiftModifier, true, true, standard},
        {"plain key", Qt::Key_Q, M::NoModifier, true, true, standard},
        {"no text", Qt::Key_VolumeUp, M::ControlModifier, true, true, standard},
        {"Ctrl alone", Qt::Key_Control, M::ControlModifier, true, false, standard},
        {"Escape", Qt::Key_Escape, M::NoModifier, false, false, standard},
        {"Ctrl+Escape", Qt::Key_Escape, M::ControlModifier, false, false, standard},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FieldWindow w;
        ASSERT_TRUE(w.active);
        click(w.field->changeButton());
        ASSERT_TRUE(w.field->isListening());
        EXPECT_TRUE(w.model->isEditingShortcut());
        // Sent to the line edit, which has the focus, and not to the field: the field has to catch
        // keys meant for other widgets.
        QTest::keyClick(w.edit, c.key, c.modifiers);
        EXPECT_EQ(w.field->isListening(), c.stillListening);
        EXPECT_EQ(w.model->isEditingShortcut(), c.stillListening);
        EXPECT_EQ(w.model->recordShortcut().symbols(), c.symbols);
        EXPECT_EQ(w.toasts, c.toast ? 1 : 0);
        if (c.toast) {
            EXPECT_EQ(w.model->toast()->text, QStringLiteral("Use Ctrl, Alt or Super together with a key."));
        }
        EXPECT_EQ(w.fired, 0);
        // Shift+A and plain Q would leave a letter here if the refused key were passed on.
        EXPECT_TRUE(w.edit->text().isEmpty());
        if (c.toast) { // refused again at the next press, with a new toast
            QTest::keyClick(w.edit, c.key, c.modifiers);
            EXPECT_EQ(w.toasts, 2);
        }
    }
}

TEST(ShortcutField, ShowsCapsOrPromptAndLetsKeysThroughWhenIdle)
{
    FieldWindow w;
    // Lets pending updates reach the hint before its keys are read.
    QTest::qWait(0);
    EXPECT_EQ(w.field->hint()->keys(), (QStringList{"Ctrl", "Alt", "R"}));
    EXPECT_FALSE(w.field->hint()->isHidden());
    EXPECT_TRUE(w.field->promptLabel()->isHidden());
    click(w.field->changeButton());
    EXPECT_TRUE(w.field->hint()->isHidden());
    EXPECT_FALSE(w.field->promptLabel()->isHidden());
    // Ctrl+K differs from the standard shortcut, so the hint must show a new value and not merely
    // return.
    QTest::keyClick(w.edit, Qt::Key_K, Qt::ControlModifier);
    QTest::qWait(0);
    EXPECT_EQ(w.field->hint()->keys(), (QStringList{"Ctrl", "K"}));
    EXPECT_FALSE(w.field->hint()->isHidden());

    // Idle: keys and shortcuts reach the application again.
    QTest::keyClicks(w.edit, QStringLiteral("ab"));
    EXPECT_EQ(w.edit->text(), QStringLiteral("ab"));
    // The window's action keeps Ctrl+Alt+R whatever the model stores, so it fires now that the
    // field no longer listens.
    QTest::keyClick(w.edit, Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(w.fired, 1);

    click(w.field->changeButton());
    click(w.field->cancelButton());
    EXPECT_FALSE(w.field->isListening());
    EXPECT_FALSE(w.model->isEditingShortcut());
    // Cancelling keeps the last recorded shortcut and doesn't fall back to the standard one.
    EXPECT_EQ(w.field->hint()->keys(), (QStringList{"Ctrl", "K"}));
}

TEST(ShortcutField, HidingClosingOrDestroyingEndsListening)
{
    for (const char *how : {"hide", "close", "destroy", "other field"}) {
        SCOPED_TRACE(how);
        FieldWindow w;
        click(w.field->changeButton());
        ASSERT_TRUE(w.model->isEditingShortcut());
        // Declared after w, so it is destroyed before the model it refers to.
        std::unique_ptr<ShortcutField> other;
        if (std::string(how) == "hide")
            w.field->hide();
        else if (std::string(how) == "close")
            w.window.close();
        else if (std::string(how) == "destroy")
            delete w.field;
        else {
            other = std::make_unique<ShortcutField>(*w.model);
            // This field never listened itself. The editing flag belongs to the model that both
            // share, so finishing here must end the first field's listening as well.
            other->finish();
        }
        EXPECT_FALSE(w.model->isEditingShortcut());
        // The filter is gone: keys reach the line edit.
        w.window.show();
        // The window was shown again just before, which the close case needs; in the other cases
        // it was still visible.
        w.edit->setFocus();
        QTest::keyClicks(w.edit, QStringLiteral("x"));
        EXPECT_EQ(w.edit->text(), QStringLiteral("x"));
    }
}

TEST(FolderPicker, WritesTheTildeFormOrNothing)
{
    const QByteArray home = qgetenv("HOME");
    // The tilde forms depend on HOME, so the table works with a fixed one. The variable belongs to
    // the whole process and is set back after the loop.
    qputenv("HOME", "/home/a");
    struct Case {
        // Empty stands for a chooser that was cancelled.
        std::optional<QString> chosen;
        const char *written;
    };
    // The home folder itself becomes "~" and a folder below it keeps the rest of its path.
    // /home/ab only begins with the same letters and is not inside /home/a, so it must stay whole.
    // After a cancel the path from before is expected.
    const Case cases[] = {{QStringLiteral("/home/a"), "~"},
                          {QStringLiteral("/home/a/sub/classes"), "~/sub/classes"},
                          {QStringLiteral("/media/usb/classes"), "/media/usb/classes"},
                          {QStringLiteral("/home/ab"), "/home/ab"},
                          {std::nullopt, "~/Videos/Quillstead"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.written);
        QString path = QStringLiteral("~/Videos/Quillstead");
        int writes = 0;
        std::vector<FolderRequest> requests;
        // The callbacks read the path, write it and ask for a folder, in that order. The last one
        // records the request and answers at once, so the result is there when the click returns.
        FolderPicker picker([&] { return path; },
                            [&](const QString &p) {
                                path = p;
                                ++writes;
                            },
                            [&](QWidget *, const FolderRequest &request, std::function<void(std::optional<QString>)> done) {
                                requests.push_back(request);
                                done(c.chosen);
                            });
        EXPECT_EQ(picker.pill()->path(), QStringLiteral("~/Videos/Quillstead"));
        click(picker.chooseButton());
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].acceptLabel, QStringLiteral("Use this folder"));
        // The chooser gets a full path: the "~" of the stored form is replaced by HOME.
        EXPECT_EQ(requests[0].startFolder, QStringLiteral("/home/a/Videos/Quillstead"));
        EXPECT_EQ(path, QString::fromUtf8(c.written));
        // A cancel must not write at all, not even the old value.
        EXPECT_EQ(writes, c.chosen ? 1 : 0);
        EXPECT_EQ(picker.pill()->path(), path);
    }
    qputenv("HOME", home);
}

TEST(FolderPicker, LibraryFolderFollowsTheModel)
{
    ModelFixture fixture;
    auto model = fixture.make(false);
    // Declared after the model it follows, so it is destroyed first.
    std::unique_ptr<FolderPicker> picker(FolderPicker::forLibraryFolder(
        *model, [](QWidget *, const FolderRequest &, std::function<void(std::optional<QString>)> done) {
            done(QStringLiteral("/srv/classes"));
        }));
    click(picker->chooseButton());
    EXPECT_EQ(model->outputFolder(), QStringLiteral("/srv/classes"));
    // Changed in the model and not through the picker, so the pill has to follow the model's own
    // changes.
    model->setOutputFolder(QStringLiteral("~/Elsewhere"));
    QTest::qWait(0);
    EXPECT_EQ(picker->pill()->path(), QStringLiteral("~/Elsewhere"));
    // A long path widens the pill rather than being cut.
    const int narrow = picker->pill()->sizeHint().width();
    model->setOutputFolder(QStringLiteral("/media/teacher/a very long external disk name/classes/2026/term two"));
    QTest::qWait(0);
    // The margin of 200 demands growth that fits the long path, not a few pixels.
    EXPECT_GT(picker->pill()->sizeHint().width(), narrow + 200);
}
