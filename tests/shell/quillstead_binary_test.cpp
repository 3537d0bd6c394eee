/*
 * Starts the built program as a child process in its screenshot, icon and normal modes and checks
 * exit codes, printed lines and the files left on disk. The catalogue table is the reference for
 * the screenshot tests: one helper walks it in order and combines the FAILED lines with the files
 * found. The fixture runs the program to its end and hands back its output, while the test of a
 * normal start drives its own process, because that one must not end. Tests share no files, since
 * GoogleTest builds a new fixture, and so a new temporary folder, for each of them.
 */
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The name is the file name without ".png", and the sizes are in image pixels. For a height of 0
// the test only asks for more than 100 pixels, so a fitted screen may grow or shrink with its
// content.
struct Screen {
    const char *name;
    int width;
    int height; // 0: fitted
};

// The catalogue as the program must render it, in order.
const Screen kCatalogue[] = {
    {"01-onboarding-1-welcome", 720, 520},
    {"01-onboarding-2-permissions", 720, 520},
    {"01-onboarding-3-setup", 720, 520},
    {"02-menubar-1-ready", 320, 0},
    {"02-menubar-2-recording", 320, 0},
    {"03-recording-1-countdown", 1100, 640},
    {"03-recording-2-hud", 560, 200},
    {"03-recording-3-hud-paused", 560, 200},
    {"04-library-1-grid", 1280, 820},
    {"04-library-2-empty", 1280, 820},
    {"04-library-3-notes-index", 1280, 820},
    {"04-library-4-reels-index", 1280, 820},
    {"05-processing-1-in-progress", 1280, 820},
    {"05-processing-2-failed", 1280, 820},
    {"06-detail-1-notes", 1280, 820},
    {"06-detail-2-reels", 1280, 820},
    {"06-detail-3-full-video", 1280, 820},
    {"06-detail-4-reels-hindi", 1280, 820},
    {"06-detail-5-video-hindi", 1280, 820},
    {"07-settings-1-general", 860, 680},
    {"07-settings-2-recording", 860, 680},
    {"07-settings-3-captions", 860, 680},
    {"07-settings-4-account", 860, 680},
    {"07-settings-5-ai", 860, 680},
    {"07-settings-6-transcription", 860, 680},
    {"07-settings-7-about", 860, 680},
    {"09-states-1-gallery", 1000, 0},
    {"09-states-2-library-banners", 1280, 820},
    {"09-states-3-permission-missing", 1280, 820},
    {"09-states-5-no-writing", 1280, 820},
    {"09-states-6-very-short", 1280, 820},
    {"09-states-7-offline-processing", 1280, 820},
    {"00-design-system", 1100, 0},
};

// Runs the program with no display and no platform chosen, as a developer
// would on a machine without X.
class Launch : public ::testing::Test {
protected:
    // Blocks until the program ends or the time limit passes. If it does not start within 10 s,
    // the result comes back with its initial values, so callers should check finished or exitCode
    // before they trust the output.
    qstest::ProcessResult run(const QStringList &args, const QString &workingDirectory = QString())
    {
        QProcess process;
        // Starts from the caller's environment and takes out just the display and platform
        // variables, so that PATH, HOME and the like still reach the program.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        process.setProcessEnvironment(environment);
        // Without a folder the child inherits the current folder of the test itself.
        if (!workingDirectory.isEmpty())
            process.setWorkingDirectory(workingDirectory);
        process.start(QStringLiteral(QS_QUILLSTEAD), args);
        qstest::ProcessResult result;
        if (!process.waitForStarted(10000))
            return result;
        // The limit of 240 s has to cover a run that renders the whole catalogue.
        result.finished = process.waitForFinished(240000);
        // After a timeout the child is killed and waited for, so that the output printed so far
        // can still be read and no running process is left when the local QProcess is destroyed.
        if (!result.finished) {
            process.kill();
            process.waitForFinished(5000);
        }
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        // A process ended by a signal counts as a crash exit too, so a run killed for its timeout
        // has finished false and crashed true.
        result.crashed = process.exitStatus() == QProcess::CrashExit;
        result.exitCode = process.exitCode();
        return result;
    }

    // Splits standard output only. Skipping empty parts drops the piece after the final newline,
    // which makes last() the summary line; it also means that blank lines in the output go
    // unnoticed.
    static QStringList lines(const qstest::ProcessResult &result)
    {
        return QString::fromUtf8(result.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Deleted with everything in it when the fixture goes away.
    QTemporaryDir dir_;
};

// Samples every seventh pixel in both directions and stops at the second colour. The result is
// therefore 0 for an image that did not load, 1 when all samples agree, and 2 for two or more
// colours.
int distinctColours(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height() && colours.size() < 2; y += 7)
        for (int x = 0; x < image.width() && colours.size() < 2; x += 7)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

// Gives the file's inode number, or 0 when stat fails. A file renamed over an old one brings its
// own inode, while a file truncated and rewritten keeps the old one.
ino_t inode(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// The names the run took up: a written file or a FAILED line, each once, in
// catalogue order; the count printed matches the files.
QStringList handledNames(const QStringList &output, const QString &folder, int &written)
{
    // Filled in table order, whatever order the output has, so the comparisons with this list say
    // nothing about the order of printing.
    QStringList handled;
    written = 0;
    for (const Screen &screen : kCatalogue) {
        const QString file = QString::fromLatin1(screen.name) + QStringLiteral(".png");
        // This compares whole lines, so a FAILED line with further text after the name would not
        // count.
        const bool failed = output.contains(QStringLiteral("FAILED ") + file);
        const bool exists = QFile::exists(QDir(folder).filePath(file));
        // A screen reported as failed must not leave a file. The check is non-fatal, so the walk
        // goes on and the caller still gets its list.
        EXPECT_FALSE(failed && exists) << screen.name;
        if (exists)
            ++written;
        if (failed || exists)
            handled.append(QString::fromLatin1(screen.name));
    }
    return handled;
}

// The first run is checked against the table and remembered as images and inodes; the second run
// into the same folder must print the same lines and show the same pixels in new files.
TEST_F(Launch, RendersTheWholeCatalogueAndReplacesItOnASecondRun)
{
    const QString folder = dir_.filePath(QStringLiteral("shots"));
    const qstest::ProcessResult first = run({QStringLiteral("--screenshots"), folder});
    ASSERT_TRUE(first.finished);
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    const QStringList output = lines(first);
    int written = 0;
    QStringList all;
    for (const Screen &screen : kCatalogue)
        all.append(QString::fromLatin1(screen.name));
    // This call also sets written, which the checks below rely on, so it has to come first.
    EXPECT_EQ(handledNames(output, folder, written), all);
    ASSERT_FALSE(output.isEmpty());
    EXPECT_EQ(output.last(), QStringLiteral("Rendered %1 screenshots to %2").arg(written).arg(folder));
    // Counts all ordinary files in the folder, so a visible temporary file left behind would make
    // the numbers differ.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), written);

    // FAILED lines come in catalogue order and nothing else is printed.
    QStringList failedInOrder;
    for (const Screen &screen : kCatalogue)
        if (output.contains(QStringLiteral("FAILED %1.png").arg(QLatin1String(screen.name))))
            failedInOrder.append(QStringLiteral("FAILED %1.png").arg(QLatin1String(screen.name)));
    // Everything before the summary must equal this list exactly, which rules out repeated,
    // reordered and unexpected lines.
    EXPECT_EQ(output.mid(0, output.size() - 1), failedInOrder);

    // Every screen of the catalogue is built today.
    EXPECT_EQ(written, 33);

    // Keeps the decoded image and the inode for each path, because the second run replaces the
    // files themselves.
    std::map<QString, std::pair<QImage, ino_t>> before;
    for (const Screen &screen : kCatalogue) {
        const QString path = QDir(folder).filePath(QLatin1String(screen.name) + QStringLiteral(".png"));
        // With all 33 files written this skips nothing. It matters when the non-fatal count above
        // has already failed: the files that do exist are still checked.
        if (!QFile::exists(path))
            continue;
        SCOPED_TRACE(screen.name);
        const QImage image(path);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), screen.width);
        if (screen.height > 0)
            EXPECT_EQ(image.height(), screen.height);
        else
            EXPECT_GT(image.height(), 100);
        // A blank screen of a single colour would have the right size, so at least two colours are
        // required.
        EXPECT_GT(distinctColours(image), 1);
        before[path] = {image, inode(path)};
    }

    const qstest::ProcessResult second = run({QStringLiteral("--screenshots"), folder});
    ASSERT_EQ(second.exitCode, 0);
    EXPECT_EQ(lines(second), output);
    for (const auto &[path, was] : before) {
        SCOPED_TRACE(path.toStdString());
        const QImage again(path);
        // A file that vanished would give inode 0 and pass here; the image comparison below
        // catches that case.
        EXPECT_NE(inode(path), was.second) << "the file was written over in place, not replaced";
        // QImage treats images of different formats as unequal, so both sides are brought to one
        // format and only the pixels decide.
        EXPECT_EQ(again.convertToFormat(QImage::Format_ARGB32), was.first.convertToFormat(QImage::Format_ARGB32));
    }
}

// Each filter runs into its own folder, and the whole catalogue is searched there, so a screen
// rendered although it does not match shows up as an extra name.
TEST_F(Launch, TheFilterIsACaseSensitiveSubstringOfTheName)
{
    struct Case {
        QString filter;
        QStringList names;
    };
    const QStringList settings{QStringLiteral("07-settings-1-general"),  QStringLiteral("07-settings-2-recording"),
                               QStringLiteral("07-settings-3-captions"), QStringLiteral("07-settings-4-account"),
                               QStringLiteral("07-settings-5-ai"),       QStringLiteral("07-settings-6-transcription"),
                               QStringLiteral("07-settings-7-about")};
    // The last three cases select nothing: "HUD" differs in case from "hud", an empty filter does
    // not mean every screen, and "png" occurs only in the file extension, which is not part of the
    // name.
    const Case cases[] = {
        {QStringLiteral("hud"), {QStringLiteral("03-recording-2-hud"), QStringLiteral("03-recording-3-hud-paused")}},
        {QStringLiteral("settings"), settings},
        {QStringLiteral("design"), {QStringLiteral("00-design-system")}},
        {QStringLiteral("HUD"), {}},
        {QString(), {}},
        {QStringLiteral("png"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        // For "hud" this is the folder "only-hud", so files of one case cannot be counted in the
        // next.
        const QString folder = dir_.filePath(QStringLiteral("only-") + c.filter);
        const qstest::ProcessResult result =
            run({QStringLiteral("--screenshots"), folder, QStringLiteral("--only"), c.filter});
        ASSERT_EQ(result.exitCode, 0);
        int written = 0;
        EXPECT_EQ(handledNames(lines(result), folder, written), c.names);
        EXPECT_EQ(written, c.names.size());
        EXPECT_EQ(lines(result).last(), QStringLiteral("Rendered %1 screenshots to %2").arg(written).arg(folder));
        if (c.names.isEmpty()) {
            // Only the summary is left, so screens that were filtered out are not reported as
            // failed.
            EXPECT_EQ(lines(result).size(), 1);
        }
    }
}

// The target lies below an ordinary file, so creating the folder fails whatever rights the user
// has. The exit code is still 0, and only the printed lines tell that nothing was written.
TEST_F(Launch, AFolderThatCannotBeMadeFailsEveryEntry)
{
    const QString plain = dir_.filePath(QStringLiteral("plain"));
    qstest::writeFile(plain, "not a folder");
    const QString folder = plain + QStringLiteral("/shots");
    const qstest::ProcessResult result = run({QStringLiteral("--screenshots"), folder});
    ASSERT_EQ(result.exitCode, 0);
    const QStringList output = lines(result);
    ASSERT_FALSE(output.isEmpty());
    EXPECT_EQ(output.last(), QStringLiteral("Rendered 0 screenshots to %1").arg(folder));
    // Each entry: a write failure when it was built, then its FAILED line.
    int at = 0;
    // The index at moves through the output, two lines for each screen. For 33 screens it ends at
    // 66, the position of the summary in 67 lines.
    for (const Screen &screen : kCatalogue) {
        SCOPED_TRACE(screen.name);
        // A missing "write failed" line is noted here and reported at the end of the round. The
        // index then stays where it is, so the FAILED line is still compared with the right
        // screen.
        const bool built = at < output.size() && output.at(at).startsWith(QStringLiteral("write failed: "));
        if (built) {
            // Something must follow the prefix, so an empty reason does not pass.
            EXPECT_GT(output.at(at++).size(), QStringLiteral("write failed: ").size());
        }
        // Stops the test before at() would read past the end of a list that is too short.
        ASSERT_LT(at, output.size());
        EXPECT_EQ(output.at(at++), QStringLiteral("FAILED %1.png").arg(QLatin1String(screen.name)));
        EXPECT_TRUE(built);
    }
    EXPECT_EQ(at, output.size() - 1);
}

// With no value after --screenshots the program uses a "screenshots" folder in its current folder.
// The filter "png" matches no screen, so the test sees the chosen path without rendering anything.
TEST_F(Launch, ScreenshotsLastRendersIntoTheCurrentFolder)
{
    const qstest::ProcessResult result =
        run({QStringLiteral("--only"), QStringLiteral("png"), QStringLiteral("--screenshots")}, dir_.path());
    ASSERT_EQ(result.exitCode, 0);
    // The system reports a process's current folder with symbolic links resolved, so the temporary
    // path is resolved as well before the two are compared.
    const QString cwd = QFileInfo(dir_.path()).canonicalFilePath();
    EXPECT_EQ(lines(result), QStringList{QStringLiteral("Rendered 0 screenshots to %1/screenshots").arg(cwd)});
}

QString expectedContents()
{
    const int points[] = {16, 32, 128, 256, 512};
    QStringList entries;
    // Each arg() call fills the lowest-numbered marker left, at all its places, so the calls must
    // stay in the order size, suffix, scale. At scale 1 the suffix is empty and %2 simply
    // disappears.
    for (int p : points)
        for (int k : {1, 2})
            entries.append(QStringLiteral("        {\n"
                                          "            \"filename\": \"icon_%1x%1%2.png\",\n"
                                          "            \"idiom\": \"mac\",\n"
                                          "            \"scale\": \"%3x\",\n"
                                          "            \"size\": \"%1x%1\"\n"
                                          "        }")
                               .arg(p)
                               .arg(k == 2 ? QStringLiteral("@2x") : QString())
                               .arg(k));
    return QStringLiteral("{\n    \"images\": [\n") + entries.join(QStringLiteral(",\n")) +
           QStringLiteral("\n    ],\n    \"info\": {\n        \"author\": \"xcode\",\n        \"version\": 1\n    }\n}\n");
}

TEST_F(Launch, WritesTheIconSet)
{
    // The parent "deep" does not exist yet, so the program has to create the whole path.
    const QString folder = dir_.filePath(QStringLiteral("deep/AppIcon.appiconset"));
    const qstest::ProcessResult result = run({QStringLiteral("--icon"), folder});
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();

    QStringList names{QStringLiteral("Contents.json")};
    const struct {
        const char *file;
        int pixels;
    } images[] = {{"icon_16x16.png", 16},     {"icon_16x16@2x.png", 32},   {"icon_32x32.png", 32},
                  {"icon_32x32@2x.png", 64},   {"icon_128x128.png", 128},   {"icon_128x128@2x.png", 256},
                  {"icon_256x256.png", 256},   {"icon_256x256@2x.png", 512}, {"icon_512x512.png", 512},
                  {"icon_512x512@2x.png", 1024}};
    std::map<QString, QByteArray> bytes;
    for (const auto &image : images) {
        SCOPED_TRACE(image.file);
        const QString path = QDir(folder).filePath(QLatin1String(image.file));
        // An image that is missing or cannot be read has size 0 x 0 and fails here.
        EXPECT_EQ(QImage(path).size(), QSize(image.pixels, image.pixels));
        names.append(QLatin1String(image.file));
        bytes[path] = qstest::readFile(path);
    }
    names.sort();
    // Equality of the complete lists means the ten images and Contents.json, with no other visible
    // file beside them.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), names);
    EXPECT_EQ(QString::fromUtf8(qstest::readFile(QDir(folder).filePath(QStringLiteral("Contents.json")))),
              expectedContents());

    const QImage large = QImage(QDir(folder).filePath(QStringLiteral("icon_512x512@2x.png")))
                             .convertToFormat(QImage::Format_ARGB32);
    // Sample points in the 1024-pixel image. The corner and the middle of the top edge must be
    // transparent, so the artwork keeps clear of them.
    const struct {
        int x, y;
        QRgb colour; // 0: transparent
    } pixels[] = {{20, 20, 0},
                  {512, 10, 0},
                  {512, 150, qRgb(0xFF, 0xF4, 0xE3)},
                  {100, 512, qRgb(0x15, 0x11, 0x0E)},
                  {770, 550, qRgb(0x15, 0x11, 0x0E)},
                  {300, 700, qRgb(0xFF, 0x5A, 0x1F)},
                  {735, 330, qRgb(0xFF, 0xC8, 0x3D)}};
    for (const auto &p : pixels) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        // qRgb() sets alpha to 0xFF, so 0 cannot be one of the listed colours and is free to mean
        // transparent. For the same reason the coloured points must be fully opaque.
        if (p.colour == 0)
            EXPECT_EQ(qAlpha(large.pixel(p.x, p.y)), 0);
        else
            EXPECT_EQ(large.pixel(p.x, p.y), p.colour);
    }

    // Writing over an existing set must work and give the same bytes, so repeated runs do not
    // change the files.
    const qstest::ProcessResult again = run({QStringLiteral("--icon"), folder});
    ASSERT_EQ(again.exitCode, 0);
    for (const auto &[path, was] : bytes)
        EXPECT_EQ(qstest::readFile(path), was) << path.toStdString();
    EXPECT_EQ(QString::fromUtf8(qstest::readFile(QDir(folder).filePath(QStringLiteral("Contents.json")))),
              expectedContents());
}

// Without a value, --icon falls back to "AppIcon.appiconset" in the current folder. The JSON file
// and the largest image stand for the whole set here.
TEST_F(Launch, IconLastWritesIntoTheCurrentFolder)
{
    const qstest::ProcessResult result = run({QStringLiteral("--icon")}, dir_.path());
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.out.isEmpty());
    EXPECT_TRUE(QFile::exists(dir_.filePath(QStringLiteral("AppIcon.appiconset/Contents.json"))));
    EXPECT_TRUE(QFile::exists(dir_.filePath(QStringLiteral("AppIcon.appiconset/icon_512x512@2x.png"))));
}

// Success means that the process is still running after 1.5 s, which is why this test does not use
// run(), with its wait for the end.
TEST_F(Launch, ANormalStartRunsUntilItIsStopped)
{
    // A joined value is no developer mode: the application starts.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Settings kept in the XDG configuration folder are then separate from those of the user who
    // runs the tests.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral("config")));
    // A home and runtime folder of its own: no running instance takes the launch over.
    QDir(dir_.path()).mkpath(QStringLiteral("home"));
    QDir(dir_.path()).mkpath(QStringLiteral("runtime"));
    // A runtime folder has to be accessible to its owner alone, and Qt checks this before it uses
    // one.
    QFile::setPermissions(dir_.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.insert(QStringLiteral("HOME"), dir_.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.filePath(QStringLiteral("runtime")));
    process.setProcessEnvironment(environment);
    // A relative "out" would be created here, where the last check looks for it.
    process.setWorkingDirectory(dir_.path());
    process.start(QStringLiteral(QS_QUILLSTEAD), {QStringLiteral("--screenshots=out")});
    ASSERT_TRUE(process.waitForStarted(10000));
    // waitForFinished() returns false when the time runs out, which is the wanted outcome here.
    EXPECT_FALSE(process.waitForFinished(1500)) << "the application ended by itself";
    process.kill();
    process.waitForFinished(5000);
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
    EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("out"))));
}

} // namespace
