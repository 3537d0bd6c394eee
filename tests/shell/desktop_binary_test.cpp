// The real program on the test display: one instance per user, links handed
// over by a later launch and by xdg-open, the record shortcut grabbed on the
// X server, and a quit by SIGTERM that saves the recording first.
#include "support/test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

namespace {

// A private home for the program: settings (onboarding done), runtime folder,
// data folder for the desktop entry, and an X display of its own with a
// window manager (and, where asked, a tray host so the application keeps
// running with its windows closed). The tests' own display stays untouched.
class Desktop : public ::testing::Test {
protected:
    // GoogleTest runs TearDown() even when this skips or fails partway, so the processes may be in
    // any state of having been started.
    void SetUp() override
    {
        if (!qstest::insideTestEnv())
            GTEST_SKIP() << "needs the X display of scripts/test-env";
        for (const char *folder : {"home", "config", "data", "runtime", "Library"})
            QDir(dir_.path()).mkpath(folder);
        // The XDG rules ask for a runtime folder that its owner alone can use.
        QFile::setPermissions(path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Another process reads this file, so it must be on disk before the program starts; sync()
        // sees to that. Its place under "config" fits the XDG_CONFIG_HOME set below.
        QSettings settings(path("config/Quillstead/Quillstead.ini"), QSettings::IniFormat);
        settings.setValue("onboardingComplete", true);
        settings.setValue("outputFolder", path("Library"));
        settings.setValue("countdownEnabled", false);
        settings.sync();
        environment_ = QProcessEnvironment::systemEnvironment();
        environment_.insert("HOME", path("home"));
        environment_.insert("XDG_CONFIG_HOME", path("config"));
        environment_.insert("XDG_DATA_HOME", path("data"));
        environment_.insert("XDG_RUNTIME_DIR", path("runtime"));
        // An inherited platform choice could keep the program off the X display that this fixture
        // sets up.
        environment_.remove("QT_QPA_PLATFORM");

        // With -displayfd, Xvfb picks a free display number itself and writes it to the given
        // descriptor, here standard output, once it is ready. The line therefore gives the number
        // and also says that clients may connect: "5" becomes ":5" below.
        display_.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
        ASSERT_TRUE(display_.waitForStarted(5000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return display_.canReadLine(); }, 10000)) << "Xvfb gave no display";
        const QString number = QString::fromLatin1(display_.readLine()).trimmed();
        environment_.insert("DISPLAY", ":" + number);
        // The inherited authority file belongs to the tests' own display, not to this one.
        environment_.remove("XAUTHORITY");
        windowManager_.setProcessEnvironment(environment_);
        // xdotool's windowactivate, used by closeLibrary(), relies on a window manager to carry
        // out the request.
        windowManager_.start("openbox", {});
        ASSERT_TRUE(windowManager_.waitForStarted(5000));
        QTest::qWait(500);
        tray_.setProcessEnvironment(environment_);
    }

    void TearDown() override
    {
        // The X server goes last, so the programs drawing on it are gone before their display
        // disappears. Processes that were never started are passed over.
        for (QProcess *process : {&app_, &tray_, &windowManager_, &display_}) {
            if (process->state() == QProcess::NotRunning)
                continue;
            process->kill();
            process->waitForFinished(5000);
        }
    }

    QString path(const QString &name) const { return dir_.filePath(name); }

    bool startTray()
    {
        tray_.start("trayer", {"--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "120",
                               "--height", "32", "--SetDockType", "true"});
        return tray_.waitForStarted(5000);
    }

    // Returns void because the ASSERT macros need it. It waits for the library window, so tests
    // can send keys and links as soon as it is back.
    void startApp(const QStringList &args = {})
    {
        app_.setProcessEnvironment(environment_);
        app_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app_.start(QStringLiteral(QS_QUILLSTEAD), args);
        ASSERT_TRUE(app_.waitForStarted(10000));
        ASSERT_TRUE(waitForLibrary(1)) << "the library window did not open";
    }

    // The library windows on screen: titled exactly "Quillstead" and window
    // sized (the tray icon's window carries the name too).
    QStringList libraryWindowIds()
    {
        // The search is limited to the process in app_, so a window opened by a later launch would
        // not count. This is what lets the tests tell a hand-over from a second instance.
        const qstest::ProcessResult found = launch(
            "xdotool", {"search", "--onlyvisible", "--pid", QString::number(app_.processId()), "--name", "^Quillstead$"});
        QStringList ids;
        for (const QByteArray &line : found.out.split('\n')) {
            const QString id = QString::fromUtf8(line).trimmed();
            if (id.isEmpty())
                continue;
            const qstest::ProcessResult geometry = launch("xdotool", {"getwindowgeometry", "--shell", id});
            // The --shell form prints lines such as WIDTH=1100. That width keeps the window, while
            // a tray icon some tens of pixels wide falls below 600 and is dropped.
            const auto width = QRegularExpression("WIDTH=(\\d+)").match(QString::fromUtf8(geometry.out));
            if (width.hasMatch() && width.captured(1).toInt() >= 600)
                ids << id;
        }
        return ids;
    }
    int libraryWindows() { return int(libraryWindowIds().size()); }
    bool waitForLibrary(int count) { return QTest::qWaitFor([&] { return libraryWindows() == count; }, 10000); }

    // Runs a helper or a second copy of the program in the private environment and blocks until it
    // ends. After 15 seconds it is killed and finished is false, which is how a launch that failed
    // to hand over shows itself.
    qstest::ProcessResult launch(const QString &program, const QStringList &args)
    {
        QProcess process;
        process.setProcessEnvironment(environment_);
        process.start(program, args);
        qstest::ProcessResult result;
        if (!process.waitForStarted(5000))
            return result;
        result.finished = process.waitForFinished(15000);
        if (!result.finished)
            process.kill();
        result.exitCode = process.exitCode();
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }

    // Closes the library window as Ctrl+W does.
    void closeLibrary()
    {
        const QStringList windows = libraryWindowIds();
        ASSERT_EQ(windows.size(), 1);
        const QString window = windows.first();
        // The key press goes to whichever window has the focus, so --sync waits for the activation
        // before Ctrl+W is sent.
        launch("xdotool", {"windowactivate", "--sync", window});
        QTest::qWait(300);
        launch("xdotool", {"key", "--clearmodifiers", "ctrl+w"});
        ASSERT_TRUE(waitForLibrary(0)) << "Ctrl+W did not close the library";
        // Holds with a tray host on the display, so tests call startTray() before they use this.
        EXPECT_EQ(app_.state(), QProcess::Running) << "the tray keeps the application";
    }

    QTemporaryDir dir_;
    QProcessEnvironment environment_;
    QProcess display_;
    QProcess windowManager_;
    QProcess tray_;
    QProcess app_;
};

TEST_F(Desktop, ALaterLaunchHandsOverAndEnds)
{
    ASSERT_TRUE(startTray());
    startApp();
    closeLibrary();

    // Without links: the running one brings its library forward.
    qstest::ProcessResult second = launch(QS_QUILLSTEAD, {});
    // A launch that became an instance of its own would keep running, so its ending by itself is
    // the first half of the proof; the library of the first process reappearing is the second.
    ASSERT_TRUE(second.finished);
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_TRUE(waitForLibrary(1)) << "activated";
    // Closed again, so that the next time the library appears it can be put down to the link.
    closeLibrary();

    // A sign-in link goes to the running one, which shows the account.
    second = launch(QS_QUILLSTEAD, {"quillstead://signin?token=abc123"});
    ASSERT_TRUE(second.finished);
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_FALSE((second.out + second.err).contains("abc123")) << "the token is never printed";
    EXPECT_TRUE(waitForLibrary(1)) << "the link reached the running application";
    EXPECT_EQ(app_.state(), QProcess::Running);
}

TEST_F(Desktop, XdgOpenReachesTheRunningApplication)
{
    ASSERT_TRUE(startTray());
    // QFile::copy() does not create folders, so the target folder has to exist first.
    QDir(path("data")).mkpath("applications");
    ASSERT_TRUE(QFile::copy(QStringLiteral(QS_BINARY_DIR "/src/shell/app.quillstead.Quillstead.desktop"),
                            path("data/applications/app.quillstead.Quillstead.desktop")));
    // The registration lands in the private folders named by the environment, so the user's own
    // link handlers stay as they are. The query that follows confirms it before xdg-open depends
    // on it.
    const qstest::ProcessResult registered =
        launch("xdg-mime", {"default", "app.quillstead.Quillstead.desktop", "x-scheme-handler/quillstead"});
    ASSERT_EQ(registered.exitCode, 0) << registered.err.toStdString();
    const qstest::ProcessResult handler = launch("xdg-mime", {"query", "default", "x-scheme-handler/quillstead"});
    EXPECT_EQ(handler.out.trimmed(), "app.quillstead.Quillstead.desktop");

    startApp();
    closeLibrary();
    const qstest::ProcessResult opened = launch("xdg-open", {"quillstead://signin?token=xyz"});
    EXPECT_EQ(opened.exitCode, 0) << opened.err.toStdString();
    EXPECT_TRUE(waitForLibrary(1)) << "xdg-open's launch handed the link over";
}

TEST_F(Desktop, AFirstLaunchTakesItsLinkAfterStarting)
{
    ASSERT_TRUE(startTray());
    // No instance is running yet, so there is nobody to hand the link to and this launch must keep
    // it, open its one library window and stay.
    startApp({"quillstead://signin?token=first"});
    EXPECT_EQ(libraryWindows(), 1);
    EXPECT_EQ(app_.state(), QProcess::Running);
}

TEST_F(Desktop, SigtermSavesTheRecordingThenEnds)
{
    startApp();
    // The record shortcut, grabbed on the X server, starts a class.
    const qstest::ProcessResult key = launch("xdotool", {"key", "--clearmodifiers", "ctrl+alt+r"});
    ASSERT_EQ(key.exitCode, 0);
    // Gives the recording a few seconds of content before the signal, so there is something to
    // save.
    QTest::qWait(4000);
    ::kill(pid_t(app_.processId()), SIGTERM);
    // Saving takes time, so the limit is a minute here, against ten seconds for the idle case
    // below.
    ASSERT_TRUE(app_.waitForFinished(60000)) << "the quit hung";
    // A process that dies from the signal itself is reported as CrashExit, so NormalExit with code
    // 0 shows that SIGTERM was handled and led to an orderly quit.
    EXPECT_EQ(app_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app_.exitCode(), 0);
    QStringList movies;
    // Searches below the output folder at any depth, so the test does not depend on how the
    // class's own folder is named.
    QDirIterator it(path("Library"), {"original.mov"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        movies << it.next();
    ASSERT_EQ(movies.size(), 1) << "the class is in the library";
    // The lower bound rules out a movie file that was created but holds next to nothing.
    EXPECT_GT(QFileInfo(movies[0]).size(), 10000);
}

TEST_F(Desktop, SigtermWhileIdleEndsAtOnce)
{
    startApp();
    ::kill(pid_t(app_.processId()), SIGTERM);
    // With no recording to save, the same signal must end the program within ten seconds, again by
    // a normal exit.
    ASSERT_TRUE(app_.waitForFinished(10000));
    EXPECT_EQ(app_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app_.exitCode(), 0);
}

} // namespace
