/*
 * Exercises the messages shown when recording, permissions, disk space or class length get in the
 * way, together with the buttons that act on them. ModelFixture supplies a live or a sample model
 * and records permission requests, settings openings and revealed folders, so a click is judged by
 * what reaches those records. Model changes reach the stack of banners and the permission list
 * through a gate, which tests flush, or through the event loop, which they run briefly. Time-based
 * refreshes run on a hand-driven scheduler. Changes to the default locale and PATH affect the
 * whole process and are undone at the end of their tests.
 */
#include "ui/kit/primary_button.h"
#include "ui/kit/scheduler.h"
#include "ui/kit/secondary_button.h"
#include "ui/kit/text_label.h"
#include "ui/views/permission_list.h"
#include "ui/views/short_class_state.h"
#include "ui/views/state_banners.h"
#include "views_fixture.h"

#include <QFile>
#include <QLayout>
#include <QLocale>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qs;
using viewstest::ModelFixture;

namespace {

// Gives the button its hinted size first, because many of these buttons were never laid out; press
// and release then land at the centre of a real rectangle, which Qt needs to count them as a
// click.
void click(QAbstractButton *button)
{
    button->resize(button->sizeHint());
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

} // namespace

TEST(DiskSpace, ShortTextAndBannerMessage)
{
    const QLocale previous;
    // German writes decimals with a comma. The expected texts keep the point, so they fail if the
    // formatting follows the default locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    struct Case {
        qint64 bytes;
        const char *text;
    };
    // Gigabytes are rounded to one decimal, while minutes are cut, at 2.5 GB an hour.
    // 3,200,000,000 bytes give 3.2 / 2.5 * 60 = 76.8, shown as 76; 2,499,999,999 bytes show as 2.5
    // GB but fall just short of 60 minutes, so 59.
    const Case cases[] = {
        {0, "0.0 GB free: about 0 min of recording"},
        {2'499'999'999, "2.5 GB free: about 59 min of recording"},
        {3'200'000'000, "3.2 GB free: about 76 min of recording"},
        {4'999'999'999, "5.0 GB free: about 119 min of recording"},
        {12'345'000'000'000, "12345.0 GB free: about 296280 min of recording"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(DiskSpace::shortText(c.bytes), QString::fromUtf8(c.text));
    }
    EXPECT_EQ(DiskSpace::bannerMessage(4'999'999'999),
              QStringLiteral("5.0 GB free. An hour of recording can need about 2.5 GB, so a long class may stop early."));
    QLocale::setDefault(previous);
}

TEST(StateBanners, StackAndHasAnyOverEveryCombination)
{
    for (bool live : {true, false}) {
        ModelFixture fixture;
        auto model = fixture.make(live);
        // Each bit switches one cause on, so 0 to 15 covers every mix: bits 5 means a failed
        // recording and a full disk, and should give those two banners in that order.
        for (int bits = 0; bits < 16; ++bits) {
            SCOPED_TRACE(testing::Message() << "live " << live << " bits " << bits);
            const bool failed = bits & 1, permission = bits & 2, disk = bits & 4, offline = bits & 8;
            SimulatedSet simulated;
            if (permission)
                simulated.insert(SimulatedState::permissionMissing);
            if (disk)
                simulated.insert(SimulatedState::diskAlmostFull);
            if (offline)
                simulated.insert(SimulatedState::offline);
            model->setSimulated(simulated);
            model->setLastRecordingFailed(failed);

            // The pushes below run in display order, so the comparison checks the order of the
            // banners as well as their presence.
            std::vector<StateBannerKind> expected;
            if (failed)
                expected.push_back(StateBannerKind::recordingFailed);
            // The simulated missing permission brings up this banner with the live model alone; in
            // sample mode it must add nothing.
            if (permission && live)
                expected.push_back(StateBannerKind::screenRecording);
            if (disk)
                expected.push_back(StateBannerKind::diskAlmostFull);
            if (offline)
                expected.push_back(StateBannerKind::offline);
            EXPECT_EQ(StateBannersPresenter::banners(*model), expected);
            EXPECT_EQ(StateBannersPresenter::hasAny(*model, model->store()), !expected.empty());

            StateBanners stack(*model, model->store(), [] {});
            const std::vector<Banner *> shown = stack.shownBanners();
            // Stops here on a mismatch, because the loop below uses the same index for `expected`.
            ASSERT_EQ(shown.size(), expected.size());
            // Indexed by the numeric value of StateBannerKind, so this order must match the enum:
            // failed recording, screen recording, disk, offline. A kind added in between needs its
            // title at the same place.
            const QString titles[] = {model->failureTitle(), StateBannerTexts::screenTitle,
                                      StateBannerTexts::diskTitle, StateBannerTexts::offlineTitle};
            for (size_t i = 0; i < shown.size(); ++i)
                EXPECT_EQ(shown[i]->titleLabel()->text(), titles[int(expected[i])]);
        }
    }
}

TEST(StateBanners, UpdatesInPlaceOncePerTurn)
{
    ModelFixture fixture;
    auto model = fixture.make(true);
    StateBanners stack(*model, model->store(), [] {});
    EXPECT_TRUE(stack.shownBanners().empty());
    // Two changes in a row leave one pending update; nothing is rebuilt until the gate is flushed,
    // and that single flush must show both banners.
    model->setSimulated({SimulatedState::offline});
    model->setLastRecordingFailed(true);
    EXPECT_TRUE(stack.gate()->isPending());
    stack.gate()->flush();
    ASSERT_EQ(stack.shownBanners().size(), 2u);
    // The failure banner comes first, so offline sits at index 1. The pointer is kept to recognise
    // the same widget after the next update.
    Banner *offline = stack.shownBanners()[1];
    model->setLastRecordingFailed(false);
    stack.gate()->flush();
    ASSERT_EQ(stack.shownBanners().size(), 1u);
    // Equal pointers prove that the remaining banner was kept and not made anew when its neighbour
    // went away.
    EXPECT_EQ(stack.shownBanners()[0], offline);

    // A banner made later still takes its place in the table's order.
    StateBanners later(*model, model->store(), [] {});
    // This stack starts with the offline banner alone, so the failure banner is created second and
    // must still be placed at index 0.
    ASSERT_EQ(later.shownBanners().size(), 1u);
    model->setLastRecordingFailed(true);
    later.gate()->flush();
    ASSERT_EQ(later.shownBanners().size(), 2u);
    EXPECT_NE(qobject_cast<RecordingFailedBanner *>(later.shownBanners()[0]), nullptr);
    model->setLastRecordingFailed(false);
    stack.gate()->flush();

    // A real disk below 5 GB counts as almost full and shows its size.
    fixture.freeBytes = 4'999'999'999;
    // The fixture's number is not seen by the model until it measures again. 4,999,999,999 is one
    // byte under the limit, yet is displayed as 5.0 GB.
    model->updateFreeSpace();
    stack.gate()->flush();
    // Offline is still simulated from above, so the disk banner joins it and, by the fixed order,
    // takes index 0.
    ASSERT_EQ(stack.shownBanners().size(), 2u);
    EXPECT_TRUE(stack.shownBanners()[0]->messageLabel()->text().startsWith(QStringLiteral("5.0 GB free.")));
}

TEST(StateBanners, ScreenButtonByPermissionState)
{
    struct Case {
        PermissionState state;
        const char *title;
        bool asks;
    };
    // A permission that was never asked for can still be requested; after an answer, either way,
    // the button leads to the system settings.
    const Case cases[] = {{PermissionState::notAsked, "Allow", true},
                          {PermissionState::notGranted, "Open Settings", false},
                          {PermissionState::granted, "Open Settings", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.state));
        ModelFixture fixture;
        (*fixture.states)[CapturePermission::screenRecording] = c.state;
        auto model = fixture.make(true);
        // The simulation brings the banner up whatever the real state is, which is how the granted
        // case can be tested at all. The button still follows the real state.
        model->setSimulated({SimulatedState::permissionMissing});
        StateBanners stack(*model, model->store(), [] {});
        ASSERT_EQ(stack.shownBanners().size(), 1u);
        auto *banner = qobject_cast<ScreenRecordingBanner *>(stack.shownBanners()[0]);
        ASSERT_NE(banner, nullptr);
        EXPECT_EQ(banner->button()->title(), QString::fromUtf8(c.title));
        click(banner->button());
        // Lets the event loop run once, so that work queued by the click is done before the
        // records are read.
        QTest::qWait(0);
        // Both records are checked, since a button that requested the permission and also opened
        // the settings would be wrong in either case.
        if (c.asks) {
            EXPECT_EQ(*fixture.requests, std::vector<CapturePermission>{CapturePermission::screenRecording});
            EXPECT_TRUE(fixture.settingsOpened.empty());
        } else {
            EXPECT_TRUE(fixture.requests->empty());
            EXPECT_EQ(fixture.settingsOpened, std::vector<CapturePermission>{CapturePermission::screenRecording});
        }
    }
}

TEST(StateBanners, DismissAndTryAgain)
{
    ModelFixture fixture;
    auto model = fixture.make(false);
    model->setLastRecordingFailed(true);
    RecordingFailedBanner banner(*model);
    EXPECT_EQ(banner.titleLabel()->text(), QStringLiteral("Recording stopped unexpectedly"));
    model->setFailureTitle(QStringLiteral("Changed"));
    // The new title reaches the label through the event loop, so it is read after one pass.
    QTest::qWait(0);
    EXPECT_EQ(banner.titleLabel()->text(), QStringLiteral("Changed"));

    click(banner.dismissButton());
    EXPECT_FALSE(model->lastRecordingFailed());
    // Dismissing clears the failure and nothing more: no recording may start from it.
    EXPECT_TRUE(model->phase().is(RecordingPhase::Kind::idle));

    // With the countdown off, Try again goes straight to recording, which is why exactly one phase
    // change is expected below.
    model->setCountdownEnabled(false);
    model->setLastRecordingFailed(true);
    // Starts at -1 so that three outcomes stay apart: no phase change at all, the failure already
    // cleared (0), or still set (1).
    int failedWhenStarted = -1;
    int phaseChanges = 0;
    QObject::connect(model.get(), &AppModel::phaseChanged, [&] {
        if (++phaseChanges == 1)
            failedWhenStarted = model->lastRecordingFailed();
    });
    click(banner.tryAgainButton());
    EXPECT_FALSE(model->lastRecordingFailed());
    // The failure must be cleared before the new phase is announced; otherwise a listener would
    // see a running recording with the old failure still standing.
    EXPECT_EQ(failedWhenStarted, 0);
    EXPECT_TRUE(model->phase().is(RecordingPhase::Kind::recording));
    EXPECT_EQ(phaseChanges, 1);
}

TEST(StateBanners, StorageButtonUsesTheOpener)
{
    int opened = 0;
    // The opener is passed in, so the click can be counted without starting a program or opening a
    // folder.
    DiskAlmostFullBanner banner(3'200'000'000, [&] { ++opened; });
    EXPECT_EQ(banner.titleLabel()->text(), QStringLiteral("Your computer is almost full"));
    click(banner.storageButton());
    EXPECT_EQ(opened, 1);
}

TEST(StateBanners, StorageOpensADiskUsageProgramElseTheLibraryFolder)
{
    ModelFixture fixture;
    auto model = fixture.make(true);
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir bin;
    // An empty directory as the whole search path hides any disk-usage program installed on the
    // machine, which forces the fallback to the folder.
    qputenv("PATH", bin.path().toLocal8Bit());
    storageOpener(*model)();
    ASSERT_EQ(fixture.revealed.size(), 1u);
    EXPECT_EQ(fixture.revealed[0], QStringList{model->outputURL()});

    // A disk-usage program on the path is started on the library folder instead.
    QFile program(bin.filePath("baobab"));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write(QStringLiteral("#!/bin/sh\necho \"$1\" > '%1'\n").arg(bin.filePath("args")).toLocal8Bit());
    // Closing writes out the buffered text and ends write access, since Linux refuses to execute a
    // file that is still open for writing.
    program.close();
    program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    storageOpener(*model)();
    // The count stays at 1 from the first call, so the program replaced the folder and was not
    // added to it.
    EXPECT_EQ(fixture.revealed.size(), 1u);
    QFile args(bin.filePath("args"));
    // The script runs as its own process. The shell creates the file before `echo` fills it, so
    // waiting for its existence alone could read it empty.
    EXPECT_TRUE(QTest::qWaitFor([&] { return args.exists() && args.size() > 0; }, 5000));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLocal8Bit(args.readAll()).trimmed(), model->outputURL());
    qputenv("PATH", path);
}

TEST(PermissionList, RowsByStateEngineAndSimulation)
{
    using S = PermissionRow::Status;
    struct Case {
        bool live;
        PermissionState state;
        bool simulatedMissing;
        S screen; // the screen-recording row
        S other;  // the microphone row, given the same state
        const char *action;
        const char *screenAction;
    };
    // Simulation changes the status of the screen row but not its button: `notAsked` with the
    // simulation shows `notGranted` and still offers Allow. The microphone row keeps its real
    // status throughout, so the two columns differ in just the simulated cases.
    const Case cases[] = {
        {true, PermissionState::granted, false, S::granted, S::granted, "Open Settings", "Open Settings"},
        {true, PermissionState::notGranted, false, S::notGranted, S::notGranted, "Open Settings", "Open Settings"},
        {true, PermissionState::notAsked, false, S::unknown, S::unknown, "Allow", "Allow"},
        {true, PermissionState::granted, true, S::notGranted, S::granted, "Open Settings", "Open Settings"},
        {true, PermissionState::notAsked, true, S::notGranted, S::unknown, "Allow", "Allow"},
        {false, PermissionState::granted, true, S::notGranted, S::granted, "Open Settings", "Open Settings"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.live << int(c.state) << c.simulatedMissing);
        ModelFixture fixture;
        (*fixture.states)[CapturePermission::screenRecording] = c.state;
        (*fixture.states)[CapturePermission::microphone] = c.state;
        auto model = fixture.make(c.live);
        // The live model takes the fixture's states over when it refreshes, so this must come
        // before the rows are built.
        if (c.live)
            model->refreshPermissions();
        if (c.simulatedMissing)
            model->setSimulated({SimulatedState::permissionMissing});
        const auto rows = PermissionListPresenter::rows(*model);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0].permission, CapturePermission::screenRecording);
        EXPECT_EQ(rows[1].permission, CapturePermission::microphone);
        EXPECT_EQ(rows[2].permission, CapturePermission::inputMonitoring);
        EXPECT_EQ(rows[0].status, c.screen);
        EXPECT_EQ(rows[0].actionTitle, QString::fromUtf8(c.screenAction));
        // In sample mode the microphone row comes from sample data and not from the fixture, so
        // the last case's `other` and `action` are not compared.
        if (c.live) {
            EXPECT_EQ(rows[1].status, c.other);
            EXPECT_EQ(rows[1].actionTitle, QString::fromUtf8(c.action));
        }
    }
}

TEST(PermissionList, SampleModeShowsSamplesWithOpenSettings)
{
    ModelFixture fixture;
    auto model = fixture.make(false);
    const auto rows = PermissionListPresenter::rows(*model);
    // The third sample is unknown yet offers Open Settings, whereas a live row with that status
    // offers Allow.
    const PermissionRow::Status expected[] = {PermissionRow::Status::granted, PermissionRow::Status::granted,
                                              PermissionRow::Status::unknown};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i].status, expected[i]);
        EXPECT_EQ(rows[i].actionTitle, QStringLiteral("Open Settings"));
    }
}

TEST(PermissionList, ButtonsAllowTheirPermission)
{
    ModelFixture fixture;
    (*fixture.states)[CapturePermission::screenRecording] = PermissionState::notGranted;
    (*fixture.states)[CapturePermission::microphone] = PermissionState::notGranted;
    auto model = fixture.make(true);
    ManualScheduler scheduler;
    // The input monitoring row keeps the fixture's own state, which leads to a request; the two
    // states set above lead to the settings.
    PermissionList list(*model, scheduler);
    for (int i = 0; i < 3; ++i)
        click(list.row(i)->actionButton());
    QTest::qWait(0);
    // The order follows the clicks, so this also checks that no button acts on its neighbour's
    // permission.
    EXPECT_EQ(fixture.settingsOpened,
              (std::vector<CapturePermission>{CapturePermission::screenRecording, CapturePermission::microphone}));
    EXPECT_EQ(*fixture.requests, std::vector<CapturePermission>{CapturePermission::inputMonitoring});
    // The refused request shows in place once the model publishes it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return list.row(2)->status() == PermissionRow::Status::notGranted; }, 2000));
    EXPECT_EQ(list.row(2)->actionButton()->title(), QStringLiteral("Open Settings"));
}

TEST(PermissionList, RefreshesEverySecondWhileShown)
{
    ModelFixture fixture;
    auto model = fixture.make(true);
    ManualScheduler scheduler;
    auto list = std::make_unique<PermissionList>(*model, scheduler);
    // Building the model and the list may already have read the state, so later counts are taken
    // relative to this one.
    const int before = *fixture.screenReads;
    scheduler.advance(3000);
    EXPECT_EQ(*fixture.screenReads, before);

    list->show();
    // Showing reads at once, without waiting for the first second to pass.
    EXPECT_EQ(*fixture.screenReads, before + 1);
    // 999 ms adds no read and one more millisecond does, which pins the interval at exactly 1000
    // ms after showing.
    scheduler.advance(999);
    EXPECT_EQ(*fixture.screenReads, before + 1);
    scheduler.advance(1);
    EXPECT_EQ(*fixture.screenReads, before + 2);
    (*fixture.states)[CapturePermission::microphone] = PermissionState::notGranted;
    scheduler.advance(1000);
    // The tick updates the model, but the rows change when the gate is flushed, so the status is
    // read after that.
    list->gate()->flush();
    EXPECT_EQ(list->row(1)->status(), PermissionRow::Status::notGranted);

    list->hide();
    const int hidden = *fixture.screenReads;
    scheduler.advance(5000);
    EXPECT_EQ(*fixture.screenReads, hidden);
    list->show();
    scheduler.advance(1000);
    // Two reads: one from showing again and one from the second that followed. A timer left over
    // from the first showing would add a third.
    EXPECT_EQ(*fixture.screenReads, hidden + 2);
    // The list is destroyed while still shown, so its destructor has to cancel the repeating task;
    // a task left behind would show up in `pending()`.
    list.reset();
    scheduler.advance(5000);
    EXPECT_EQ(*fixture.screenReads, hidden + 2);
    EXPECT_EQ(scheduler.pending(), 0);
}

TEST(ShortClass, WholeSecondsAndExplanation)
{
    struct Case {
        double duration;
        long long seconds;
    };
    // Fractions are cut, not rounded, so 59.99 never reads as the full minute that reels need.
    // Negative and non-finite durations become 0, which keeps them out of the conversion to an
    // integer.
    const Case cases[] = {{52, 52}, {52.9, 52}, {0.4, 0}, {59.99, 59}, {1, 1}, {-3, 0},
                          {std::numeric_limits<double>::quiet_NaN(), 0},
                          {std::numeric_limits<double>::infinity(), 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.duration);
        EXPECT_EQ(ShortClassPresenter::wholeSeconds(c.duration), c.seconds);
    }
    EXPECT_EQ(ShortClassPresenter::explanation(52.9),
              QStringLiteral("Reels need at least a minute of teaching. This class is 52 seconds, so we made notes "
                             "and captions only."));
    // 1.5 is cut to 1 before the wording is chosen, so the singular is used.
    EXPECT_TRUE(ShortClassPresenter::explanation(1.5).contains(QStringLiteral(" is 1 second, so")));

    VeryShortReelsState card(52);
    const int narrow = card.heightForWidth(300);
    EXPECT_GT(narrow, card.heightForWidth(700));
    card.resize(700, card.heightForWidth(700));
    // The card is not shown, so its layout has to be run by hand before the label's geometry means
    // anything.
    card.layout()->activate();
    EXPECT_LE(card.explanationLabel()->width(), 420);
    // Half of 700 is 350. A label 420 wide would span 140 to 559, whose integer centre is 349,
    // hence the tolerance of 1.
    EXPECT_NEAR(card.explanationLabel()->geometry().center().x(), 350, 1);
}
