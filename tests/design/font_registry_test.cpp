/*
 * Checks how the bundled fonts are located and registered, and which messages come back when a
 * font, or the whole bundle, is absent. The process-wide FontRegistry is tested on the real
 * bundle, while separate FontRegistration objects get a folder of their own, or none, so that a
 * failing registration does not touch the shared state. BundleCopy supplies those folders. A test
 * first calls registerAll() for the messages and then reads registeredFaces() for the result,
 * because the second depends on the first having run. The last test starts the qsdev program
 * beside such a copy and reads what it prints.
 */
#include "design/font_registry.h"

#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace qs;

namespace {

// A copy of the real bundle, made in a temporary folder, with some fonts left out.
struct BundleCopy {
    // Deletes the folder when it is destroyed, so path can be used just as long as this object
    // lives.
    QTemporaryDir dir;
    QString path;

    // leaveOut holds raw face names without the suffix, such as "Inter-Medium". The loop goes over
    // kAllFontFaces, so the supporting fonts are not copied.
    explicit BundleCopy(const QStringList &leaveOut = {}, bool withLicences = true)
    {
        path = dir.filePath(QString::fromLatin1(kDesignBundleName));
        // QFile::copy does not create folders, so Fonts has to exist before the loop; mkpath also
        // creates the bundle folder above it.
        QDir().mkpath(path + QStringLiteral("/Fonts"));
        const QString source = *designBundlePath();
        for (FontFace face : kAllFontFaces) {
            const QString name = rawValue(face) + QStringLiteral(".ttf");
            if (!leaveOut.contains(rawValue(face)))
                QFile::copy(source + QStringLiteral("/Fonts/") + name, path + QStringLiteral("/Fonts/") + name);
        }
        // One licence is copied, which lets a test expect an exact count of 1. Without licences
        // the folder itself is absent, not merely empty.
        if (withLicences) {
            QDir().mkpath(path + QStringLiteral("/Fonts/Licenses"));
            QFile::copy(source + QStringLiteral("/Fonts/Licenses/Inter-OFL.txt"),
                        path + QStringLiteral("/Fonts/Licenses/Inter-OFL.txt"));
        }
    }
};

} // namespace

TEST(FontRegistry, BundleIsFoundAndHoldsSixFacesAndTheirLicences)
{
    ASSERT_TRUE(designBundlePath().has_value());
    EXPECT_TRUE(designBundlePath()->endsWith(QLatin1String(kDesignBundleName)));
    for (FontFace face : kAllFontFaces)
        EXPECT_TRUE(QFile::exists(*designBundlePath() + QStringLiteral("/Fonts/") + rawValue(face)
                                  + QStringLiteral(".ttf")))
            << rawValue(face).toStdString();
    // The supporting faces: Devanagari shares its family's licence, Kalam brings its own.
    for (const char *name : kSupportingFaces)
        EXPECT_TRUE(QFile::exists(*designBundlePath() + QStringLiteral("/Fonts/%1.ttf").arg(QLatin1String(name))))
            << name;
    // Catches a file that is listed twice or left out, which the existence checks above cannot
    // see.
    EXPECT_EQ(FontRegistry::fontFiles().size(), qsizetype(kAllFontFaces.size() + kSupportingFaces.size()));
    EXPECT_TRUE(FontRegistry::fontFiles(std::nullopt).isEmpty());
    const QList<QUrl> licences = FontRegistry::licenseURLs();
    // The number is fixed, so adding a licence text to the bundle means changing it here.
    ASSERT_EQ(licences.size(), 4);
    for (const QUrl &url : licences) {
        EXPECT_TRUE(url.isLocalFile());
        EXPECT_TRUE(url.toLocalFile().endsWith(QLatin1String(".txt")));
        EXPECT_TRUE(QFile::exists(url.toLocalFile()));
    }
}

TEST(FontRegistry, ProcessRegistrationRunsOnce)
{
    // The state belongs to the process, so an earlier test may have registered the faces already.
    // Both cases return an empty list, and the count of six is what shows that registration
    // worked.
    EXPECT_EQ(FontRegistry::registerAll(), QStringList());
    EXPECT_EQ(FontRegistry::registeredFaces().size(), 6);
    EXPECT_EQ(FontRegistry::registerAll(), QStringList());
    EXPECT_EQ(FontRegistry::registeredFaces().size(), 6);
    // Font::qs asks for a face by familyName(), so that name has to be among the families the file
    // brought in.
    for (const RegisteredFace &f : FontRegistry::registeredFaces())
        EXPECT_TRUE(f.families.contains(familyName(f.face))) << rawValue(f.face).toStdString();
}

TEST(FontRegistry, MissingFileGivesOneMessageAndIsNotRetried)
{
    BundleCopy bundle({QStringLiteral("Inter-Medium")});
    FontRegistration registration(bundle.path);
    // Messages are handed out once: this call returns the problem, and the second call returns an
    // empty list although the face is still absent.
    EXPECT_EQ(registration.registerAll(), QStringList{QStringLiteral("Inter-Medium: missing from bundle")});
    EXPECT_EQ(registration.registeredFaces().size(), 5);
    // The file coming back later changes nothing: registration ran already.
    QFile::copy(*designBundlePath() + QStringLiteral("/Fonts/Inter-Medium.ttf"),
                bundle.path + QStringLiteral("/Fonts/Inter-Medium.ttf"));
    EXPECT_EQ(registration.registerAll(), QStringList());
    EXPECT_EQ(registration.registeredFaces().size(), 5);
}

TEST(FontRegistry, WithoutABundleEveryFaceIsReportedAndNothingStops)
{
    FontRegistration registration(std::nullopt);
    const QStringList messages = registration.registerAll();
    ASSERT_EQ(messages.size(), 6);
    // Messages come in the order of kAllFontFaces, so one index serves both lists; the size
    // assertion above keeps it in range.
    for (std::size_t i = 0; i < kAllFontFaces.size(); ++i)
        EXPECT_EQ(messages[qsizetype(i)], rawValue(kAllFontFaces[i]) + QStringLiteral(": missing from bundle"));
    EXPECT_TRUE(registration.registeredFaces().isEmpty());
    EXPECT_TRUE(FontRegistry::licenseURLs(std::nullopt).isEmpty());
}

// An attempt made before an application exists is not final. The calls here return 6 messages, 6
// again, then 1 once the flag is set, and finally 0 because the registration has now run.
TEST(FontRegistry, CallsBeforeAGuiApplicationAreRetried)
{
    BundleCopy bundle({QStringLiteral("Inter-Medium")});
    bool gui = false;
    // gui is captured by reference, so the test can change the answer between calls on the same
    // object.
    FontRegistration registration(bundle.path, [&] { return gui; });
    const QStringList early = registration.registerAll();
    ASSERT_EQ(early.size(), 6);
    EXPECT_EQ(early[0], QStringLiteral("BricolageGrotesque-ExtraBold: fonts need a running application"));
    // A missing file is reported as missing even without an application, so that reason takes
    // precedence over the other.
    EXPECT_TRUE(early.contains(QStringLiteral("Inter-Medium: missing from bundle")));
    EXPECT_TRUE(registration.registeredFaces().isEmpty());
    EXPECT_EQ(registration.registerAll().size(), 6);

    gui = true;
    EXPECT_EQ(registration.registerAll(), QStringList{QStringLiteral("Inter-Medium: missing from bundle")});
    EXPECT_EQ(registration.registeredFaces().size(), 5);
    EXPECT_EQ(registration.registerAll(), QStringList());
    EXPECT_TRUE(FontRegistration::guiApplicationExists());
}

TEST(FontRegistry, UnusableFileGivesUnknownError)
{
    // With the face left out, the test creates a new file under its name instead of overwriting a
    // copy that carries the source's permissions.
    BundleCopy bundle({QStringLiteral("Inter-SemiBold")});
    QFile broken(bundle.path + QStringLiteral("/Fonts/Inter-SemiBold.ttf"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a font at all");
    // QFile buffers writes, so the file is closed before the registration opens it by its path.
    broken.close();
    FontRegistration registration(bundle.path);
    EXPECT_EQ(registration.registerAll(), QStringList{QStringLiteral("Inter-SemiBold: unknown error")});
}

// A refusal without a reason becomes "unknown error", and a given reason is passed on after the
// face name. An empty optional means that the refusal is not a problem.
TEST(FontRegistry, RefusalMessages)
{
    EXPECT_EQ(FontRegistration::refusalMessage(FontFace::interRegular, std::nullopt),
              QStringLiteral("Inter-Regular: unknown error"));
    EXPECT_EQ(FontRegistration::refusalMessage(FontFace::bricolageBold, QStringLiteral("Permission denied")),
              QStringLiteral("BricolageGrotesque-Bold: Permission denied"));
    // A face that is there already counts as registered; the match is case-sensitive.
    EXPECT_FALSE(FontRegistration::refusalMessage(FontFace::interMedium, QStringLiteral("The font is already registered")));
    EXPECT_TRUE(FontRegistration::refusalMessage(FontFace::interMedium, QStringLiteral("Already registered")));
}

// The missing face makes the working thread recognisable: it alone gets a message, so withMessages
// ends at 1. With a complete bundle all eight lists would be empty and a second registration would
// go unnoticed.
TEST(FontRegistry, ConcurrentCallersRegisterExactlyOnce)
{
    BundleCopy bundle({QStringLiteral("Inter-Medium")});
    FontRegistration registration(bundle.path);
    std::atomic<int> withMessages{0};
    std::atomic<int> sawPartial{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            if (!registration.registerAll().isEmpty())
                ++withMessages;
            // Every caller returns only after the work is done.
            if (registration.registeredFaces().size() != 5)
                ++sawPartial;
        });
    // The threads use locals by reference, so they have to end before those go out of scope and
    // before the counters are checked.
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(withMessages.load(), 1);
    EXPECT_EQ(sawPartial.load(), 0);
}

TEST(FontRegistry, LicencesAreTheTextFilesOfTheLicencesFolder)
{
    BundleCopy bundle;
    // Creates an empty file with another ending; the count of 1 below shows that it is filtered
    // out.
    QFile(bundle.path + QStringLiteral("/Fonts/Licenses/README.md")).open(QIODevice::WriteOnly);
    const QList<QUrl> urls = FontRegistry::licenseURLs(bundle.path);
    ASSERT_EQ(urls.size(), 1);
    EXPECT_TRUE(urls[0].toLocalFile().endsWith(QLatin1String("/Fonts/Licenses/Inter-OFL.txt")));

    BundleCopy bare({}, false);
    EXPECT_TRUE(FontRegistry::licenseURLs(bare.path).isEmpty());
}

TEST(FontRegistry, BundleBesideTheBinaryComesFirstAndGapsDoNotStopIt)
{
    // An installed layout: the program with its bundle next to it, one face short.
    BundleCopy bundle({QStringLiteral("Inter-Medium")});
    // The program goes into the folder that holds the bundle, which makes the two neighbours.
    const QString program = bundle.dir.filePath(QStringLiteral("qsdev"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QS_QSDEV), program));
    ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    const auto result = qstest::runProgram(program, {QStringLiteral("fonts")});
    EXPECT_FALSE(result.crashed);
    // One message is enough for exit code 1, although the other five faces were registered.
    EXPECT_EQ(result.exitCode, 1);
    // The program prints a resolved path, so the expected one is resolved too; they would differ
    // if the temporary folder lay behind a symbolic link.
    EXPECT_TRUE(result.out.contains("bundle: " + QFileInfo(bundle.path).canonicalFilePath().toUtf8() + '\n'))
        << result.out.constData();
    EXPECT_TRUE(result.out.contains("registered faces: 5\n"));
    // The real bundle does hold Inter-Medium, so this message proves that the program used the
    // copy and did not fill the gap from elsewhere.
    EXPECT_TRUE(result.out.contains("messages: 1\n  Inter-Medium: missing from bundle\n"));
}
