#include "ui/kit/ink_switch.h"
#include "ui/kit/link_button.h"
#include "ui/kit/scheduler.h"
#include "ui/kit/secondary_button.h"
#include "ui/kit/segmented_pills.h"
#include "ui/kit/text_label.h"
#include "ui/settings/settings_about.h"
#include "ui/settings/settings_ai.h"
#include "ui/settings/settings_captions.h"
#include "ui/settings/settings_general.h"
#include "ui/settings/settings_recording.h"
#include "ui/settings/settings_tab_bar.h"
#include "ui/settings/settings_transcription.h"
#include "ui/settings/settings_view.h"
#include "ui/views/folder_picker.h"
#include "ui/views/pill_menu.h"
#include "ui/views/script_toggle.h"
#include "ui/views/setting_row.h"
#include "ui/views/views_fixture.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QScrollBar>
#include <QMenu>
#include <QScrollArea>
#include <QSlider>
#include <QTest>

#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace qs;
using viewstest::ModelFixture;

namespace {

// A refresh runs on the next turn, and a pane it makes shows on the one after.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// A settings view over one model, its autostart entry and dialogs kept in a
// temporary folder.
struct SettingsWindow {
    // Declaration order matters here: the model is made from the fixture, and the view holds on to
    // the model and scheduler. Members are destroyed in reverse, so the view goes first, while
    // what it uses still exists.
    ModelFixture fixture;
    std::unique_ptr<AppModel> model;
    ManualScheduler scheduler;
    std::vector<QUrl> opened;
    std::optional<QString> chosenFolder;
    std::unique_ptr<SettingsView> view;

    // A live model is asked for where a test needs real effects, such as writing the autostart
    // entry; by default the model is a sample one. The view is shown and events are run, so a test
    // starts with its first pane in place.
    explicit SettingsWindow(bool live = false, SettingsPlacement placement = SettingsPlacement::window)
        : model(fixture.make(live))
    {
        view = make(placement);
        view->resize(860, 680);
        view->show();
        settle();
    }

    // Builds the outside world a view sees. The chooser answers during the call with whatever
    // chosenFolder holds, so a test sets that before clicking, and links are recorded in opened
    // instead of being launched. Both callbacks capture this, so an environment must not be used
    // after its window is gone.
    SettingsEnvironment environment()
    {
        SettingsEnvironment environment;
        environment.launchAtLogin =
            LaunchAtLogin(fixture.dir.filePath("config/autostart/app.quillstead.Quillstead.desktop"), "/usr/bin/qs");
        environment.folderChooser = [this](QWidget *, const FolderRequest &,
                                           std::function<void(std::optional<QString>)> done) { done(chosenFolder); };
        environment.openURL = [this](const QUrl &url) { opened.push_back(url); };
        return environment;
    }

    // Makes another view over the same model, with its own environment. The caller owns it and
    // must drop it before this window; a local declared after the window does that by itself.
    std::unique_ptr<SettingsView> make(SettingsPlacement placement)
    {
        return std::make_unique<SettingsView>(*model, *model->store(), scheduler, placement, environment());
    }

    // Goes through the tab button as a user would, then runs events so the new pane exists on
    // return. Pane pointers taken before a change of tab are dangling afterwards.
    void choose(SettingsTab tab)
    {
        view->tabBar()->button(tab)->click();
        settle();
    }

    // Returns the current pane as the type asked for. A pane of another type gives null and
    // records a failure, but the test carries on, so the caller must have chosen the right tab
    // first.
    template <typename Pane>
    Pane *pane()
    {
        auto *pane = qobject_cast<Pane *>(view->pane());
        EXPECT_NE(pane, nullptr);
        return pane;
    }
};

// QList::value gives null for an index outside the menu, where operator[] would be invalid.
QAction *menuItem(PillMenu *menu, int index) { return menu->menu()->actions().value(index); }

} // namespace

// Each row names a tab, an action on one control and a condition on the model. Slider rows use
// positions, not scales: 9 is the last of the ten stops and means 1.3, 0 means 0.85. Pill rows use
// the index of the option, so 0 among the speeds is 1.5.
TEST(SettingsView, EachControlWritesItsSettingAtOnce)
{
    struct Case {
        const char *name;
        SettingsTab tab;
        std::function<void(SettingsWindow &)> act;
        std::function<bool(const AppModel &)> holds;
    };
    const Case cases[] = {
        {"text size, largest", SettingsTab::general,
         [](SettingsWindow &w) { w.pane<GeneralSettings>()->textSizeSlider()->setValue(9); },
         [](const AppModel &m) { return m.typeScale() == 1.3; }},
        {"text size, smallest", SettingsTab::general,
         [](SettingsWindow &w) { w.pane<GeneralSettings>()->textSizeSlider()->setValue(0); },
         [](const AppModel &m) { return m.typeScale() == 0.85; }},
        {"output folder", SettingsTab::general,
         [](SettingsWindow &w) {
             // Set before the click, because the chooser replies while the click is still being
             // handled.
             w.chosenFolder = w.fixture.dir.filePath("classes");
             w.pane<GeneralSettings>()->folderPicker()->chooseButton()->click();
         },
         [](const AppModel &m) { return m.outputFolder().endsWith("/classes"); }},
        {"countdown off", SettingsTab::recording,
         [](SettingsWindow &w) { w.pane<RecordingSettings>()->countdownSwitch()->click(); },
         [](const AppModel &m) { return !m.countdownEnabled(); }},
        {"webcam on", SettingsTab::recording,
         [](SettingsWindow &w) { w.pane<RecordingSettings>()->webcamSwitch()->click(); },
         [](const AppModel &m) { return m.webcamEnabled(); }},
        {"speed up 1.5", SettingsTab::recording,
         [](SettingsWindow &w) { w.pane<RecordingSettings>()->speedUpPills()->optionButton(0)->click(); },
         [](const AppModel &m) { return m.speedUpFactor() == 1.5; }},
        {"display", SettingsTab::recording,
         [](SettingsWindow &w) { menuItem(w.pane<RecordingSettings>()->displayMenu(), 1)->trigger(); },
         [](const AppModel &m) { return m.selectedSourceID() == QStringLiteral("sample:1"); }},
        {"microphone", SettingsTab::recording,
         [](SettingsWindow &w) { menuItem(w.pane<RecordingSettings>()->microphoneMenu(), 2)->trigger(); },
         [](const AppModel &m) { return m.selectedMicID() == QStringLiteral("Wireless earbuds"); }},
        {"caption script", SettingsTab::captions,
         [](SettingsWindow &w) { w.pane<CaptionSettings>()->scriptToggle()->pills()->optionButton(1)->click(); },
         [](const AppModel &m) { return m.defaultScript() == CaptionScript::hindi; }},
        {"caption size large", SettingsTab::captions,
         [](SettingsWindow &w) { w.pane<CaptionSettings>()->sizePills()->optionButton(2)->click(); },
         [](const AppModel &m) { return m.captionSize() == 1.2; }},
        {"burn in off", SettingsTab::captions,
         [](SettingsWindow &w) { w.pane<CaptionSettings>()->burnInSwitch()->click(); },
         [](const AppModel &m) { return !m.burnInCaptions(); }},
        {"basic notes on", SettingsTab::ai,
         [](SettingsWindow &w) { w.pane<AISettings>()->basicNotesSwitch()->click(); },
         [](const AppModel &m) { return m.basicNotesOnly(); }},
        {"small model", SettingsTab::transcription,
         [](SettingsWindow &w) { w.pane<TranscriptionSettings>()->card(0)->click(); },
         [](const AppModel &m) { return m.whisperModel() == WhisperModel::small; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh window for each row keeps one row's change out of the next.
        SettingsWindow w;
        w.choose(c.tab);
        // The condition must be false beforehand, or a control that does nothing would pass.
        ASSERT_FALSE(c.holds(*w.model));
        c.act(w);
        // No event-loop turn in between: the control wrote the setting itself.
        EXPECT_TRUE(c.holds(*w.model));
    }
}

// Two views share one model: clicks in the first must show up in the second, which was never
// clicked itself.
TEST(SettingsView, ControlsFollowChangesMadeElsewhere)
{
    SettingsWindow w;
    auto other = w.make(SettingsPlacement::embedded);
    w.choose(SettingsTab::captions);
    // Choosing the captions tab in the window also switched the embedded view, so both panes can
    // be taken now. They stay valid until the tab changes again.
    auto *mine = w.pane<CaptionSettings>();
    auto *theirs = qobject_cast<CaptionSettings *>(other->pane());
    ASSERT_NE(theirs, nullptr);

    // Option 0 is the small size, 0.85, which makes the preview 26 × 0.85 = 22.1 points. Script
    // option 2 is English, whose sample starts with "Without". One settle is enough for all three
    // clicks.
    mine->sizePills()->optionButton(0)->click();
    mine->burnInSwitch()->click();
    mine->scriptToggle()->pills()->optionButton(2)->click();
    settle();
    EXPECT_EQ(theirs->sizePills()->selectedIndex(), 0);
    EXPECT_FALSE(theirs->burnInSwitch()->isChecked());
    EXPECT_EQ(theirs->scriptToggle()->pills()->selectedIndex(), 2);
    // The preview follows the script and the size.
    EXPECT_EQ(theirs->preview()->words().first(), "Without");
    EXPECT_NEAR(theirs->preview()->fontSize(), 22.1, 1e-9);

    w.choose(SettingsTab::general);
    auto *general = w.pane<GeneralSettings>();
    w.model->setTypeScale(1.15);
    settle();
    // 1.15 is (1.15 − 0.85) / 0.05 = 6 steps up. The detail reads 114% because the percentage is
    // cut, not rounded.
    EXPECT_EQ(general->textSizeSlider()->value(), 6);
    EXPECT_EQ(general->textSizeRow()->detailLabel()->text(), "114%");
    EXPECT_EQ(w.model->typeScale(), 1.15); // moving the slider back wrote nothing
}

TEST(SettingsView, WindowAndEmbeddedViewShareTheTabAndRebuildPanes)
{
    SettingsWindow w;
    auto embedded = w.make(SettingsPlacement::embedded);
    // Only the embedded placement has a heading inside the view.
    EXPECT_EQ(w.view->title(), nullptr);
    ASSERT_NE(embedded->title(), nullptr);
    EXPECT_EQ(embedded->title()->text(), "Settings");
    EXPECT_NE(qobject_cast<GeneralSettings *>(w.view->pane()), nullptr);

    // A QPointer turns null when its object is destroyed, so these show that the old panes are
    // deleted in both views, not merely hidden.
    QPointer<QWidget> oldPane = w.view->pane();
    QPointer<QWidget> oldEmbedded = embedded->pane();
    w.choose(SettingsTab::about);
    EXPECT_EQ(w.model->settingsTab(), SettingsTab::about);
    EXPECT_TRUE(oldPane.isNull());
    EXPECT_TRUE(oldEmbedded.isNull());
    EXPECT_NE(qobject_cast<AboutSettings *>(w.view->pane()), nullptr);
    EXPECT_NE(qobject_cast<AboutSettings *>(embedded->pane()), nullptr);
    EXPECT_TRUE(embedded->tabBar()->button(SettingsTab::about)->isChecked());
    EXPECT_FALSE(embedded->tabBar()->button(SettingsTab::general)->isChecked());

    // The other way round, and a tab the model chooses by itself.
    embedded->tabBar()->button(SettingsTab::captions)->click();
    settle();
    EXPECT_NE(qobject_cast<CaptionSettings *>(w.view->pane()), nullptr);
    w.model->showAccount();
    settle();
    EXPECT_EQ(w.view->paneTab(), SettingsTab::account);
    EXPECT_TRUE(w.view->tabBar()->button(SettingsTab::account)->isChecked());

    // Choosing the selected tab again keeps its pane.
    QPointer<QWidget> same = w.view->pane();
    w.choose(SettingsTab::account);
    EXPECT_EQ(w.view->pane(), same.data());

    // The selected tab reads as selected, the others not.
    QAccessibleInterface *selected = QAccessible::queryAccessibleInterface(w.view->tabBar()->button(SettingsTab::account));
    QAccessibleInterface *other = QAccessible::queryAccessibleInterface(w.view->tabBar()->button(SettingsTab::ai));
    ASSERT_TRUE(selected && other);
    EXPECT_EQ(selected->role(), QAccessible::Button);
    EXPECT_TRUE(selected->state().selected);
    EXPECT_FALSE(other->state().selected);
}

// Extra width must not stretch the pane: at 1200 it keeps its fixed width, 32 from the left edge.
// At 420 the tab row is wider than its viewport and has to scroll, with no visible scroll bar.
TEST(SettingsView, PaneStaysAColumnOnTheLeftAndTabsScrollWhenNarrow)
{
    SettingsWindow w;
    w.view->resize(1200, 680);
    settle();
    EXPECT_EQ(w.view->pane()->width(), SettingsView::kPaneWidth);
    EXPECT_EQ(w.view->pane()->mapTo(w.view.get(), QPoint(0, 0)).x(), 32);

    w.view->resize(420, 680);
    settle();
    QScrollArea *tabs = w.view->tabBar();
    EXPECT_GT(tabs->widget()->width(), tabs->viewport()->width());
    EXPECT_FALSE(tabs->horizontalScrollBar()->isVisible());
    // Every tab keeps its full title.
    for (const SettingsTab tab : allSettingsTabs) {
        SettingsTabButton *button = w.view->tabBar()->button(tab);
        EXPECT_GE(button->width(), button->sizeHint().width());
    }
    // About is the last tab, so it's out of reach until the row scrolls. Its geometry is in the
    // coordinates of the scrolled content; taking away the scroll bar's value gives its place in
    // the viewport. A hidden scroll bar still holds that offset.
    w.choose(SettingsTab::about);
    const QRect about = w.view->tabBar()->button(SettingsTab::about)->geometry();
    EXPECT_LE(about.right() - tabs->horizontalScrollBar()->value(), tabs->viewport()->width());
}

TEST(SettingsView, MicrophoneChoiceMovesTheMeterOnlyWhileThePanelMeters)
{
    // Records the device of each start, so the test can tell both whether the meter was started
    // and for which microphone.
    struct CountingMeter final : LevelMeter {
        std::vector<std::optional<QString>> started;
        int stopped = 0;
        void start(const std::optional<QString> &device) override { started.push_back(device); }
        void stop() override { ++stopped; }
        double level() const override { return 0; }
    };
    ModelFixture fixture;
    auto meter = std::make_shared<CountingMeter>();
    // The meter has to be in the fixture before make, which builds the model from it.
    fixture.meter = meter;
    auto model = fixture.make(true);
    ManualScheduler scheduler;
    RecordingSettings pane(*model);
    pane.show();
    settle();
    // The list changes after the pane is shown, so the menu must follow the model, not just what
    // it read when built.
    model->setMicrophones({{"usb", "USB microphone"}, {"desk", "Desk & room microphone"}});
    settle();
    ASSERT_EQ(pane.microphoneMenu()->menu()->actions().size(), 2);
    // In a menu text a single & marks the next character as a shortcut, so a real one has to be
    // doubled.
    EXPECT_EQ(menuItem(pane.microphoneMenu(), 1)->text(), "Desk && room microphone"); // no mnemonic

    // With the panel closed, the choice is stored but the meter isn't started.
    menuItem(pane.microphoneMenu(), 1)->trigger();
    EXPECT_EQ(model->selectedMicID(), QStringLiteral("desk"));
    EXPECT_TRUE(meter->started.empty());

    model->panelDidOpen();
    ASSERT_NE(model->panelTimer(), nullptr);
    // Drops any start caused by opening the panel, so the count below covers the menu choice
    // alone.
    meter->started.clear();
    menuItem(pane.microphoneMenu(), 0)->trigger();
    EXPECT_EQ(model->selectedMicID(), QStringLiteral("usb"));
    ASSERT_EQ(meter->started.size(), 1u);
    EXPECT_EQ(meter->started[0], QStringLiteral("usb"));
    model->panelDidClose();

    // After closing, a choice is again only stored.
    meter->started.clear();
    menuItem(pane.microphoneMenu(), 1)->trigger();
    EXPECT_TRUE(meter->started.empty());
}

TEST(SettingsView, NoSourcesAndNoMicrophones)
{
    // Live, screen recording allowed: showing the pane lists the sources
    // again, and the environment has none.
    SettingsWindow w(true);
    // Starts from a filled list, so the empty one below can only come from the refresh.
    w.model->setSources(CaptureEnvironment::sampleSources());
    w.choose(SettingsTab::recording);
    auto *pane = w.pane<RecordingSettings>();
    ASSERT_NE(pane->refreshTask(), nullptr);
    // The refresh finishes on its own time, so the event loop runs until it's done or the wait
    // times out. The settle after it lets the menus pick up the result.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane->refreshTask()->isFinished(); }));
    settle();
    EXPECT_TRUE(w.model->sources().isEmpty());
    EXPECT_EQ(pane->displayMenu()->text(), "No screen found");
    EXPECT_TRUE(pane->displayMenu()->menu()->actions().isEmpty());
    EXPECT_EQ(pane->microphoneMenu()->text(), "No microphone");
    EXPECT_TRUE(pane->microphoneMenu()->menu()->actions().isEmpty());

    // Sample mode keeps its sample lists and names the first of each.
    SettingsWindow sample;
    sample.choose(SettingsTab::recording);
    auto *samplePane = sample.pane<RecordingSettings>();
    EXPECT_EQ(samplePane->displayMenu()->text(), "Built-in display");
    EXPECT_EQ(samplePane->displayMenu()->menu()->actions().size(), 3);
    EXPECT_EQ(samplePane->microphoneMenu()->text(), "Built-in microphone");
}

TEST(SettingsView, LaunchAtLoginActsOnTheAutostartEntry)
{
    SettingsWindow w(true);
    const QString entry = w.fixture.dir.filePath("config/autostart/app.quillstead.Quillstead.desktop");
    // General is the first tab, so its pane already exists and has found no entry in the new
    // temporary folder.
    auto *general = w.pane<GeneralSettings>();
    EXPECT_FALSE(general->launchSwitch()->isChecked());

    general->launchSwitch()->click();
    EXPECT_TRUE(w.model->launchAtLogin());
    ASSERT_TRUE(QFileInfo::exists(entry));
    const QByteArray text = qstest::readFile(entry);
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(text.contains("\nExec=\"/usr/bin/qs\"\n"));
    EXPECT_TRUE(text.contains("\nType=Application\n"));

    // A new pane reads the entry.
    w.model->setLaunchAtLogin(false);
    // The model was just set to off while the entry stayed on disk. Leaving the tab and coming
    // back builds a new pane, which reads the file and corrects the model. The old general pointer
    // is dead from here, so the pane is fetched again.
    w.choose(SettingsTab::ai);
    w.choose(SettingsTab::general);
    EXPECT_TRUE(w.model->launchAtLogin());
    EXPECT_TRUE(w.pane<GeneralSettings>()->launchSwitch()->isChecked());

    w.pane<GeneralSettings>()->launchSwitch()->click();
    EXPECT_FALSE(w.model->launchAtLogin());
    EXPECT_FALSE(QFileInfo::exists(entry));
    EXPECT_FALSE(w.model->toast().has_value());

    // A sample model leaves the desktop's entry alone, there or not.
    SettingsWindow sample;
    qstest::writeFile(w.fixture.dir.filePath("sample.desktop"), "[Desktop Entry]\n");
    SettingsEnvironment environment = sample.environment();
    environment.launchAtLogin = LaunchAtLogin(w.fixture.dir.filePath("sample.desktop"));
    // The entry exists, yet the model stays off when the pane is built. The clicks then only flip
    // the model's value, and the file survives being switched off.
    GeneralSettings pane(*sample.model, environment);
    EXPECT_FALSE(sample.model->launchAtLogin());
    pane.launchSwitch()->click();
    EXPECT_TRUE(sample.model->launchAtLogin());
    pane.launchSwitch()->click();
    EXPECT_FALSE(sample.model->launchAtLogin());
    EXPECT_TRUE(QFileInfo::exists(w.fixture.dir.filePath("sample.desktop")));
}

// The window is built before the path is blocked, so the switch starts off as usual. The click
// turns it on, the write fails, the model stays off, and the next refresh brings the switch back
// in line.
TEST(SettingsView, LaunchAtLoginFailureLeavesTheSwitchOffWithAToast)
{
    SettingsWindow w(true);
    // A file where the autostart folder should be: the entry can't be written.
    ASSERT_TRUE(QDir(w.fixture.dir.path()).mkpath("config"));
    qstest::writeFile(w.fixture.dir.filePath("config/autostart"), "not a folder");
    auto *general = w.pane<GeneralSettings>();
    general->launchSwitch()->click();
    EXPECT_FALSE(w.model->launchAtLogin());
    settle();
    EXPECT_FALSE(general->launchSwitch()->isChecked());
    ASSERT_TRUE(w.model->toast().has_value());
    EXPECT_EQ(w.model->toast()->kind, ToastKind::error);
    EXPECT_EQ(w.model->toast()->text, "Couldn't add Quillstead to the programs that start at login.");
}

// Two layers of escaping apply. Inside the quotes, a backslash goes before $, backquote, double
// quote and backslash; then the desktop file's string rules double each backslash. So $ gets two
// in front, and one backslash becomes four. A percent sign is doubled because a single one starts
// a field code. The expected values are raw strings, so their backslashes count as written.
TEST(SettingsView, AutostartExecQuotesThePath)
{
    struct Case {
        const char *path;
        const char *exec;
    };
    const Case cases[] = {
        {"/usr/bin/quillstead", R"("/usr/bin/quillstead")"},
        {"/opt/My Apps/quillstead", R"("/opt/My Apps/quillstead")"},
        {"/opt/$HOME/`x`/q", R"("/opt/\\$HOME/\\`x\\`/q")"},
        {R"(/opt/a"b\c/q)", R"("/opt/a\\"b\\\\c/q")"},
        {"/opt/100%/q", R"("/opt/100%%/q")"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(LaunchAtLogin::execArgument(QString::fromUtf8(c.path)), QString::fromUtf8(c.exec));
    }
}

TEST(SettingsView, LicenceButtonsOpenTheFirstMatchingFile)
{
    const auto file = [](const char *name) { return QUrl::fromLocalFile(QStringLiteral("/bundle/Licenses/") + name); };
    struct Case {
        const char *name;
        QList<QUrl> urls;
        std::vector<QUrl> opened; // after clicking Bricolage, Inter, Noto in turn
    };
    const QList<QUrl> bundle{file("Inter-OFL.txt"), file("BricolageGrotesque-OFL.txt"), file("Inter-Other.txt"),
                             file("NotoSansDevanagari-OFL.txt")};
    const Case cases[] = {
        {"each its own, first in order", bundle, {bundle[1], bundle[0], bundle[3]}},
        {"case-sensitive", {file("inter-OFL.txt"), file("bricolagegrotesque.txt")}, {}},
        {"empty folder", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SettingsWindow w;
        // Copied so that the callback holds its own list and doesn't refer to the table row.
        const QList<QUrl> urls = c.urls;
        SettingsEnvironment environment = w.environment();
        environment.licenceURLs = [urls] { return urls; };
        AboutSettings about(environment);
        // The clicks add to one list in order, and a button with no matching file adds nothing.
        // That is why the rows without a match expect an empty list, not three blanks.
        for (int i = 0; i < 3; ++i)
            about.licenceButton(i)->click();
        EXPECT_EQ(w.opened, c.opened);
    }
    // The version of this build; "Check for updates" does nothing.
    SettingsWindow w;
    AboutSettings about(w.environment());
    EXPECT_TRUE(about.versionLabel()->text().startsWith("Version 0.1.0 ("));
    about.updatesButton()->click();
    EXPECT_TRUE(w.opened.empty());
}

// Card 0 is small and card 1 is large, which is chosen at first. The cards behave as a single
// choice: picking one clears the other, and a second click on the chosen card must not uncheck it
// as a plain toggle would.
TEST(SettingsView, ModelCardsShowTheChoiceAndFollowIt)
{
    SettingsWindow w;
    w.choose(SettingsTab::transcription);
    auto *pane = w.pane<TranscriptionSettings>();
    EXPECT_FALSE(pane->card(0)->isChecked());
    EXPECT_TRUE(pane->card(1)->isChecked());
    QAccessibleInterface *large = QAccessible::queryAccessibleInterface(pane->card(1));
    ASSERT_NE(large, nullptr);
    EXPECT_TRUE(large->state().selected);

    pane->card(0)->click();
    settle();
    EXPECT_TRUE(pane->card(0)->isChecked());
    EXPECT_FALSE(pane->card(1)->isChecked());
    // Clicking the chosen card again changes nothing.
    pane->card(0)->click();
    settle();
    EXPECT_EQ(w.model->whisperModel(), WhisperModel::small);
    EXPECT_TRUE(pane->card(0)->isChecked());
}
