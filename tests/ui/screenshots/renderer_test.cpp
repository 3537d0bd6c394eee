/*
 * Tests the way from a catalogue entry to a PNG: choosing entries by name, building their widgets,
 * fitting a height and writing the picture. An entry is a name, a size and a function that makes a
 * widget; render calls that function and saves what it paints. The later tests turn to the sample
 * data behind the screens: a SampleContext carries the model and store, and a ScreenHost ties its
 * lifetime to the view reading from it.
 */
#include "ui/screenshots/catalogue_areas.h"
#include "ui/screenshots/sample_context.h"
#include "ui/screenshots/screenshot_renderer.h"

#include "platform/qs_error.h"
#include "support/test_support.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace qs;
namespace SR = qs::ScreenshotRenderer;

TEST(ScreenshotFilter, MatchesCaseSensitiveSubstrings)
{
    // No filter and an empty filter differ: the first lets every name through, the second none,
    // although a plain substring search would find an empty string in any name.
    const struct {
        const char *name;
        std::optional<QString> filter;
        bool matches;
    } cases[] = {
        {"03-recording-2-hud", std::nullopt, true},
        {"03-recording-2-hud", QStringLiteral("hud"), true},
        {"03-recording-2-hud", QStringLiteral("03-recording-2-hud"), true},
        {"03-recording-2-hud", QStringLiteral("HUD"), false},
        {"03-recording-2-hud", QString(), false},
        {"03-recording-2-hud", QStringLiteral("hud.png"), false},
        {"03-recording-2-hud", QStringLiteral("-2-"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.filter.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(SR::matches(QString::fromLatin1(c.name), c.filter), c.matches);
    }
}

TEST(ScreenshotCatalogue, EveryBuilderBelongsToOneEntry)
{
    std::set<QString> names;
    for (const SR::Entry &entry : SR::catalog())
        EXPECT_TRUE(names.insert(entry.name).second) << entry.name.toStdString();
    // The count is fixed, so adding or removing a screen means changing it here.
    EXPECT_EQ(names.size(), 33u);
    // Builders and entries are joined by name. This set spans all areas, so two areas cannot claim
    // one name. The check runs from builder to entry only; an entry without a builder in these
    // areas passes.
    std::set<QString> built;
    for (const ScreenBuilders &area :
         {overviewScreens(), settingsScreens(), recordingScreens(), lectureScreens(), libraryScreens()})
        for (const auto &[name, builder] : area) {
            EXPECT_TRUE(names.count(name)) << "no catalogue entry " << name.toStdString();
            EXPECT_TRUE(built.insert(name).second) << "two builders for " << name.toStdString();
            EXPECT_TRUE(bool(builder)) << name.toStdString();
        }
}

TEST(ScreenshotCatalogue, EachCallBuildsAFreshScreen)
{
    const std::vector<SR::Entry> entries = SR::catalog();
    const auto design = std::find_if(entries.begin(), entries.end(),
                                     [](const SR::Entry &e) { return e.name == QStringLiteral("00-design-system"); });
    ASSERT_NE(design, entries.end());
    const std::unique_ptr<QWidget> one = design->make();
    // Both widgets are alive together, so different addresses really mean two objects and not one
    // address used twice.
    const std::unique_ptr<QWidget> two = design->make();
    ASSERT_TRUE(one && two);
    EXPECT_NE(one.get(), two.get());
    EXPECT_TRUE(one->isWindow());
}

TEST(ScreenshotFit, MeasuresHeightForWidthThroughAScrollArea)
{
    // 400 letters, each replaced by the five characters of "word ", make 2000; the first 400 are
    // kept, which is 80 words with a break after each.
    QLabel label(QString(400, QLatin1Char('x')).replace(QLatin1Char('x'), QStringLiteral("word ")).left(400));
    label.setWordWrap(true);
    const int narrow = SR::fitHeight(label, 100);
    EXPECT_GT(narrow, SR::fitHeight(label, 400));

    QScrollArea scroll;
    auto *content = new QLabel(label.text());
    content->setWordWrap(true);
    scroll.setWidget(content);
    // Lets the content follow the viewport's width; otherwise it would keep its own size and never
    // wrap to the fitted width.
    scroll.setWidgetResizable(true);
    // The frame takes its width from both sides: with a frame of 1 the label wraps at 98, and 2
    // are added to its height.
    EXPECT_EQ(SR::fitHeight(scroll, 100), content->heightForWidth(100 - 2 * scroll.frameWidth()) + 2 * scroll.frameWidth());

    QWidget fixed;
    fixed.setMinimumSize(10, 10);
    auto *column = new QVBoxLayout(&fixed);
    column->addSpacing(123);
    // Nothing in this widget wraps, so the given width has no influence and the size hint decides:
    // the 123 of spacing plus the layout's margins.
    EXPECT_EQ(SR::fitHeight(fixed, 300), fixed.sizeHint().height());
}

// A small entry around a label that wraps. Every call of its function builds a new context and
// view and hands both to the host. A height of 0 in the size asks render to fit the height to the
// width.
SR::Entry plainEntry(QSize size)
{
    return {QStringLiteral("plain"), size, [] {
                auto context = std::make_unique<SampleContext>();
                auto *view = new QLabel(QStringLiteral("A screen of several words that wrap"));
                view->setWordWrap(true);
                return std::make_unique<ScreenHost>(std::move(context), view);
            }};
}

TEST(ScreenshotRender, WritesAPngOfTheEntrySize)
{
    QTemporaryDir dir;
    QString printed;
    QTextStream out(&printed);
    const QString path = dir.filePath(QStringLiteral("plain.png"));
    ASSERT_TRUE(SR::render(plainEntry(QSize(300, 120)), path, out));
    EXPECT_EQ(QImage(path).size(), QSize(300, 120));
    // Goes over the first picture at the same path, so a width of 50 can only come from this
    // second run.
    ASSERT_TRUE(SR::render(plainEntry(QSize(50, 0)), path, out));
    const QImage fitted(path);
    EXPECT_EQ(fitted.width(), 50);
    EXPECT_GT(fitted.height(), 20); // the words wrap at 50
    // The stream buffers its text; without the flush the string could be empty although something
    // was printed.
    out.flush();
    EXPECT_TRUE(printed.isEmpty());
}

TEST(ScreenshotRender, FailuresPrintOnlyWhatTheWriteSaid)
{
    QTemporaryDir dir;
    QString printed;
    QTextStream out(&printed);
    // The builder throws before there is anything to paint. render has to turn that into false,
    // with no output and no file left behind.
    const SR::Entry broken{QStringLiteral("broken"), QSize(100, 100),
                           []() -> std::unique_ptr<QWidget> { throw QsError(QStringLiteral("no view")); }};
    EXPECT_FALSE(SR::render(broken, dir.filePath(QStringLiteral("broken.png")), out));
    out.flush();
    EXPECT_TRUE(printed.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("broken.png"))));

    // A plain file standing where a folder is needed makes the write fail for any user, even one
    // whom permissions do not stop.
    qstest::writeFile(dir.filePath(QStringLiteral("file")), "x");
    EXPECT_FALSE(SR::render(plainEntry(QSize(100, 100)), dir.filePath(QStringLiteral("file/plain.png")), out));
    out.flush();
    EXPECT_TRUE(printed.startsWith(QStringLiteral("write failed: "))) << printed.toStdString();
    EXPECT_TRUE(printed.endsWith(QLatin1Char('\n')));
    // The broken entry printed nothing, so this single line comes from the failed write alone.
    EXPECT_EQ(printed.count(QLatin1Char('\n')), 1);
}

TEST(SampleContext, NeverTouchesTheUsersSettings)
{
    // The user's settings live in a folder of the test's own here.
    QTemporaryDir home;
    // Has to come before the context is made, because setPath does not affect QSettings objects
    // that already exist.
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, home.path());
    {
        SampleContext context;
        AppModel &model = context.model();
        EXPECT_FALSE(model.isLive());
        // Whatever the value was at first, one of the two calls changes it.
        model.setOnboardingComplete(false);
        model.setOnboardingComplete(true);
        // Writes pending values to disk now, so that the file can be looked for.
        model.defaults().sync();
        EXPECT_TRUE(QFile::exists(model.defaults().fileName()));
        EXPECT_FALSE(model.defaults().fileName().startsWith(home.path()));
    }
    // Checked after the context is gone, so anything written while it was being destroyed counts
    // as well.
    EXPECT_TRUE(QDir(home.path()).isEmpty()) << QDir(home.path()).entryList().join(u' ').toStdString();
}

TEST(SampleContext, ShowsTheSampleLibraryAtAFixedMoment)
{
    // Two calls give the same moment, so it does not come from the running clock and pictures stay
    // the same from day to day.
    EXPECT_EQ(SampleContext::now(), SampleContext::now());
    EXPECT_EQ(SampleContext::now().timeSpec(), Qt::UTC);

    SampleContext sample;
    ASSERT_EQ(sample.store().lectures().size(), 6);
    EXPECT_EQ(sample.store().lectures().at(0).title, QStringLiteral("Recursion: notes for tomorrow"));
    EXPECT_EQ(sample.model().clock().now(), SampleContext::now());
    sample.openLectureAt(5);
    EXPECT_EQ(sample.model().openLectureID(), sample.store().lectures().at(5).id);
    // Six lectures make 0 to 5 the valid positions; 6 is the first one past the end.
    EXPECT_THROW(sample.lectureAt(6), QsError);
    EXPECT_THROW(sample.lectureAt(-1), QsError);

    SampleContext empty(SampleContext::Library::empty);
    EXPECT_TRUE(empty.store().lectures().isEmpty());
    EXPECT_THROW(empty.openLectureAt(0), QsError);
}

TEST(ScreenHost, TheViewGoesBeforeWhatItReads)
{
    auto context = std::make_unique<SampleContext>();
    // The reference stays good after the move below, since only the unique_ptr changes hands and
    // the context stays where it is.
    AppModel &model = context->model();
    bool viewGone = false;
    auto *view = new QWidget;
    QObject::connect(view, &QObject::destroyed, [&] { viewGone = true; });
    // destroyed is emitted while the object is being destroyed, so this handler runs just as the
    // model goes and must find the view gone already.
    QObject::connect(&model, &QObject::destroyed, [&] { EXPECT_TRUE(viewGone); });
    { ScreenHost host(std::move(context), view); }
    // Needed besides the check in the handler, which would never run if the model were leaked.
    EXPECT_TRUE(viewGone);
}

} // namespace
