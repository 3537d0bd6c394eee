/*
 * Checks which windows are offered for capture, how sizes and thumbnails are worked out, and which
 * microphones are listed. The pure rules come first, driven by hand-made candidates and tables of
 * sizes, and need no desktop. The live tests then query the running X display and sound server,
 * and the command tests run the qsdev tool and parse its tab-separated output; both groups skip
 * themselves outside the test environment. The last test points PULSE_SERVER at a socket that
 * doesn't exist and then puts the old value back, since the environment is shared by the whole
 * process.
 */
#include "capture/capture_catalog.h"

#include "support/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using qs::CaptureCatalog;
using qs::WindowCandidate;
using qs::WindowKind;

namespace {

// Passes the whole filter as it stands, so a case that changes one field shows the effect of that
// field alone.
WindowCandidate ordinaryWindow()
{
    WindowCandidate w;
    w.number = 77;
    w.title = QStringLiteral("Lesson 4 – Fractions");
    w.kind = WindowKind::normal;
    w.size = QSize(800, 600);
    w.owner = QStringLiteral("Evince");
    w.ownerInstance = QStringLiteral("evince");
    w.ownerName = QStringLiteral("Evince");
    return w;
}

} // namespace

TEST(CaptureCatalogWindowFilter, OffersOnlyOrdinaryTitledWindowsOfOtherApplications)
{
    const std::optional<QString> own = CaptureCatalog::ownBundleID();
    // The size limits are inclusive: 240 x 180 is offered, while 239 x 600 and 800 x 179 each miss
    // by one pixel in one direction. Class and instance of the owner count separately: with the
    // instance "plank" a window is refused although its owner is still "Evince".
    struct Case {
        const char *name;
        // A lambda without captures converts to this plain function pointer, which keeps the table
        // a simple aggregate.
        void (*change)(WindowCandidate &);
        bool offered;
    } const cases[] = {
        {"ordinary window", [](WindowCandidate &) {}, true},
        {"dialog", [](WindowCandidate &w) { w.kind = WindowKind::dialog; }, true},
        {"exactly 240 x 180", [](WindowCandidate &w) { w.size = QSize(240, 180); }, true},
        {"239 wide", [](WindowCandidate &w) { w.size = QSize(239, 600); }, false},
        {"179 high", [](WindowCandidate &w) { w.size = QSize(800, 179); }, false},
        {"no title", [](WindowCandidate &w) { w.title.clear(); }, false},
        {"one-character title", [](WindowCandidate &w) { w.title = QStringLiteral("x"); }, true},
        {"no owning application", [](WindowCandidate &w) { w.owner.reset(); }, false},
        {"our own window", [](WindowCandidate &w) { w.owner = CaptureCatalog::ownBundleID(); }, false},
        {"dock", [](WindowCandidate &w) { w.kind = WindowKind::dock; }, false},
        {"panel of the desktop", [](WindowCandidate &w) { w.owner = QStringLiteral("Xfce4-panel"); }, false},
        {"dock program by instance", [](WindowCandidate &w) { w.ownerInstance = QStringLiteral("plank"); }, false},
        {"notification", [](WindowCandidate &w) { w.kind = WindowKind::notification; }, false},
        {"desktop", [](WindowCandidate &w) { w.kind = WindowKind::desktop; }, false},
        {"utility palette", [](WindowCandidate &w) { w.kind = WindowKind::utility; }, false},
        {"menu", [](WindowCandidate &w) { w.kind = WindowKind::menu; }, false},
        {"shell of the desktop", [](WindowCandidate &w) { w.owner = QStringLiteral("Gnome-shell"); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so changes don't add up from one row to the next.
        WindowCandidate w = ordinaryWindow();
        c.change(w);
        EXPECT_EQ(CaptureCatalog::isOffered(w, own), c.offered);
    }
    // Without an identifier to leave out, our own windows are offered like any other.
    WindowCandidate mine = ordinaryWindow();
    mine.owner = CaptureCatalog::ownBundleID();
    EXPECT_TRUE(CaptureCatalog::isOffered(mine, std::nullopt));
}

TEST(CaptureCatalogThumbnail, Is224PixelsWideInProportion)
{
    // The width is fixed and the height follows: 1440 x 900 gives 900 * 224 / 1440 = 140. For 1000
    // x 5 the proportion gives only 1.12, yet 2 is expected, so very flat content keeps a usable
    // height. Tall content isn't capped, as 224 x 1000 shows. A zero or negative side gives no
    // size at all.
    struct Case {
        QSizeF content;
        std::optional<QSize> size;
    } const cases[] = {
        {{1440, 900}, QSize(224, 140)}, {{1000, 5}, QSize(224, 2)},  {{1920, 1080}, QSize(224, 126)},
        {{2560, 1440}, QSize(224, 125)}, {{224, 1000}, QSize(224, 1000)}, {{0, 900}, std::nullopt},
        {{1440, 0}, std::nullopt},      {{-5, 900}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.content.width() << "x" << c.content.height());
        EXPECT_EQ(CaptureCatalog::thumbnailSize(c.content), c.size);
    }
}

TEST(CaptureCatalogDetail, GivesPixelsWithTheFractionDropped)
{
    // The size is multiplied by the scale, so 1440 x 900 at 2.0 reads the same as 2880 x 1800 at
    // 1.0.
    EXPECT_EQ(CaptureCatalog::sizeDetail({2880, 1800}, 1.0), QStringLiteral("2880 \u00d7 1800"));
    EXPECT_EQ(CaptureCatalog::sizeDetail({1440, 900}, 2.0), QStringLiteral("2880 \u00d7 1800"));
    // Rounding would give 1367 and 769 here; the expected text shows that the fraction is cut off.
    EXPECT_EQ(CaptureCatalog::sizeDetail({1366.7, 768.9}, 1.0), QStringLiteral("1366 \u00d7 768"));
    // The largest 32-bit unsigned number, which would come out as -1 if it passed through a signed
    // int.
    EXPECT_EQ(qs::CaptureSourceInfo::displayID(4294967295u), QStringLiteral("display:4294967295"));
    EXPECT_EQ(qs::CaptureSourceInfo::windowID(123), QStringLiteral("window:123"));
}

TEST(CaptureCatalogLive, ListsTheDisplayFirstWithItsSizeAndThumbnail)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs the X display of scripts/test-env";
    const auto sources = CaptureCatalog::sources(CaptureCatalog::ownBundleID(), 8);
    // An assertion, not an expectation, because front() on an empty vector is undefined.
    ASSERT_FALSE(sources.empty());
    const qs::CaptureSourceInfo &display = sources.front();
    EXPECT_TRUE(display.id.startsWith(QStringLiteral("display:")));
    EXPECT_FALSE(display.isWindow);
    EXPECT_EQ(display.detail, QStringLiteral("1920 \u00d7 1080"));
    ASSERT_TRUE(display.thumbnail.has_value());
    // In proportion to the display: 1080 * 224 / 1920 = 126.
    EXPECT_EQ(display.thumbnail->size(), QSize(224, 126));
}

TEST(CaptureCatalogLive, LeavesOutOurOwnWindowsAndKeepsAtMostTheMaximum)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs the X display of scripts/test-env";
    std::vector<std::unique_ptr<QWidget>> windows;
    // Twelve windows are more than the maximum of 8 asked for below, and 320 x 240 is above the
    // filter's minimum of 240 x 180, so size keeps none of them out.
    for (int i = 0; i < 12; ++i) {
        auto w = std::make_unique<QWidget>();
        w->setWindowTitle(QStringLiteral("Board %1").arg(i));
        w->setGeometry(20 + i * 10, 20 + i * 10, 320, 240);
        w->show();
        windows.push_back(std::move(w));
    }
    // show() only asks the X server for a window. The catalog reads what the server has, so the
    // list is taken once the windows are really on screen.
    for (const auto &w : windows)
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    QCoreApplication::processEvents();

    const auto countWindows = [](const std::vector<qs::CaptureSourceInfo> &list) {
        return std::count_if(list.begin(), list.end(), [](const auto &s) { return s.isWindow; });
    };
    // Passing no identifier lets this process's own windows through, which makes them usable as
    // test data.
    const auto all = CaptureCatalog::sources(std::nullopt, 8);
    // Only windows are counted, so a display in the same list doesn't use up one of the eight
    // places.
    EXPECT_EQ(countWindows(all), 8);
    for (const auto &s : all)
        if (s.isWindow) {
            EXPECT_TRUE(s.name.startsWith(QStringLiteral("Board "))) << s.name.toStdString();
            EXPECT_EQ(s.detail, QStringLiteral("Quillstead window"));
            EXPECT_TRUE(s.thumbnail.has_value());
        }
    // The same twelve windows are still open; only the identifier passed in differs, so the drop
    // to 0 comes from leaving out our own.
    EXPECT_EQ(countWindows(CaptureCatalog::sources(CaptureCatalog::ownBundleID(), 8)), 0);
    EXPECT_EQ(countWindows(CaptureCatalog::sources(std::nullopt, 0)), 0);
}

TEST(CaptureCatalogLive, ListsMicrophonesWithoutMonitorsAndNamesTheDefault)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs the sound server of scripts/test-env";
    // Tests running beside this one may add microphones of their own.
    const auto mics = CaptureCatalog::microphones();
    const qs::MicrophoneInfo virtualMic{QStringLiteral("qs_mic"), QStringLiteral("Test-microphone")};
    // The comparison takes in the whole entry, so the right id with another name would not be
    // found.
    EXPECT_NE(std::find(mics.begin(), mics.end(), virtualMic), mics.end());
    // The sound server lists a ".monitor" source for each output, which records what is being
    // played and is no microphone.
    for (const auto &m : mics)
        EXPECT_FALSE(m.id.endsWith(QStringLiteral(".monitor"))) << m.id.toStdString();
    EXPECT_EQ(CaptureCatalog::defaultMicrophoneID(), QStringLiteral("qs_mic"));
}

TEST(CaptureCatalogCommands, SourcesListTheDisplayFirstAndWriteThumbnails)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs the X display of scripts/test-env";
    QTemporaryDir dir;
    const auto r = qstest::runQsdev({QStringLiteral("sources"), dir.path()});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QStringList lines = QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    const QStringList first = lines[0].split(QLatin1Char('\t'));
    // The fields read below are 0 and 2, so a shorter line has to end the test here.
    ASSERT_GE(first.size(), 3);
    EXPECT_TRUE(first[0].startsWith(QStringLiteral("display:")));
    EXPECT_EQ(first[2], QStringLiteral("1920 \u00d7 1080"));
    // Exactly one match is required before pngs[0] is read; the pattern leaves out thumbnails of
    // windows.
    const QStringList pngs = QDir(dir.path()).entryList({QStringLiteral("display-*.png")});
    ASSERT_EQ(pngs.size(), 1);
    EXPECT_EQ(QImage(dir.filePath(pngs[0])).size(), QSize(224, 126));
}

TEST(CaptureCatalogCommands, MicsListTheVirtualMicrophoneAndTheDefault)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs the sound server of scripts/test-env";
    const auto r = qstest::runQsdev({QStringLiteral("mics")});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QString out = QString::fromUtf8(r.out);
    EXPECT_TRUE(out.contains(QStringLiteral("qs_mic\tTest-microphone\n")));
    // The default is named on a line of its own by id alone, while the list line above carries id
    // and name.
    EXPECT_TRUE(out.contains(QStringLiteral("default\tqs_mic\n")));
    EXPECT_FALSE(out.contains(QStringLiteral(".monitor")));
}

TEST(CaptureCatalogWithoutSoundServer, ListsNoMicrophonesAndAnswersAtOnce)
{
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing, so isNull() below can restore either state.
    const QByteArray saved = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/quillstead-test");
    QElapsedTimer timer;
    timer.start();
    // Expectations rather than assertions from here on: a failed assertion would return at once
    // and leave the wrong server in the environment for later tests.
    EXPECT_TRUE(CaptureCatalog::microphones().empty());
    EXPECT_FALSE(CaptureCatalog::defaultMicrophoneID().has_value());
    // One limit for both calls together, in milliseconds, so waiting for a connection to time out
    // shows as a failure.
    EXPECT_LT(timer.elapsed(), 1500);
    if (saved.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", saved);
}
