// The transcript panel of a recorded class over a 60-minute class (about 9,000
// words) and reports its frames: building it, laying it out again at another
// width, scrolling it a third of the view at a time, and following playback
// tick by tick (0.2 s) through the whole class. Each frame is the work up to a
// finished repaint of the panel. The baseline is one frame of an empty panel.
//
// usage: bench_recorded_transcript [--minutes N]
// Exit status 1 when a 95th-percentile frame of layout, scrolling or following
// takes more than 16.7 ms.
#include "app/app_model.h"
#include "design/font_registry.h"
#include "library/lecture_store.h"
#include "ui/kit/animator.h"
#include "ui/kit/scheduler.h"
#include "ui/lecture/playback.h"
#include "ui/lecture/transcript_panel.h"
#include "ui/lecture/transcript_paragraph.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

using namespace qs;

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point began)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - began).count();
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

// Speech at 2.5 words a second, paragraphs of 30 to 70 words, a filler now and
// then and a pause between sentences.
QList<TranscriptParagraph> classTranscript(double seconds)
{
    static const QStringList vocabulary{
        QStringLiteral("toh"),      QStringLiteral("recursion"), QStringLiteral("matlab"), QStringLiteral("function"),
        QStringLiteral("khud"),     QStringLiteral("ko"),        QStringLiteral("call"),   QStringLiteral("karta"),
        QStringLiteral("hai"),      QStringLiteral("base"),      QStringLiteral("case"),   QStringLiteral("stack"),
        QStringLiteral("overflow"), QStringLiteral("factorial"), QStringLiteral("dekho"),  QStringLiteral("umm")};
    std::mt19937 random(7);
    QList<TranscriptParagraph> paragraphs;
    double t = 0.5;
    int index = 0;
    while (t < seconds - 1) {
        TranscriptParagraph paragraph{int(paragraphs.size()), t, {}};
        const int count = 30 + int(random() % 41);
        for (int i = 0; i < count && t < seconds - 1; ++i) {
            const QString &word = vocabulary[int(random() % vocabulary.size())];
            paragraph.tokens << TranscriptToken::word(index++, word, t, t + 0.28, word == QStringLiteral("umm"));
            t += 0.33;
            if (random() % 20 == 0) {
                paragraph.tokens << TranscriptToken::pause(index++, t, 1.4);
                t += 1.4;
            }
        }
        paragraphs << paragraph;
    }
    return paragraphs;
}

// A player that stands still: the bench moves the clock itself.
class StillPlayer final : public PlaybackPlayer {
public:
    void showMovie(const QString &) override {}
    void install(VideoRenderer::Prepared) override {}
    void clear() override {}
    bool isPlaying() const override { return false; }
    double currentTime() const override { return 0; }
    void play() override {}
    void pause() override {}
    void seek(double) override {}
};

class NoBuilder final : public PlaybackItemBuilder {
public:
    QFuture<Result> build(const QString &, const RenderPlan &) override
    {
        return QtFuture::makeReadyFuture(Result());
    }
};

// One frame: the event loop's turn and the panel painted to its end.
double frame(QWidget &panel, const std::function<void()> &change)
{
    const Clock::time_point began = Clock::now();
    change();
    QApplication::processEvents();
    panel.repaint();
    return millisecondsSince(began);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    double minutes = 60;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--minutes")); at >= 0 && at + 1 < args.size())
        minutes = std::max(1.0, args[at + 1].toDouble());
    FontRegistry::registerAll();
    setMotionFrozen(true);

    const double seconds = minutes * 60;
    const QList<TranscriptParagraph> paragraphs = classTranscript(seconds);
    int words = 0;
    for (const TranscriptParagraph &p : paragraphs)
        for (const TranscriptToken &token : p.tokens)
            words += token.isWord() ? 1 : 0;
    Lecture lecture;
    lecture.id = QUuid::createUuid();
    lecture.title = QStringLiteral("Recursion");
    lecture.duration = seconds;
    lecture.script = CaptionScript::hinglish;
    lecture.isTranscribed = true;
    lecture.transcripts = std::map<CaptionScript, QList<TranscriptParagraph>>{{CaptionScript::hinglish, paragraphs}};
    Lecture empty = lecture;
    empty.id = QUuid::createUuid();
    empty.transcripts = std::map<CaptionScript, QList<TranscriptParagraph>>{};
    empty.isTranscribed = false;

    QTemporaryDir dir;
    AppModel::Collaborators c;
    c.store = std::make_shared<LectureStore>(QList<Lecture>{lecture, empty});
    c.defaults = std::make_shared<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    AppModel model(std::move(c));
    ManualScheduler scheduler;
    Playback playback(scheduler, std::make_unique<StillPlayer>(), std::make_unique<NoBuilder>());

    // Baseline: a panel with nothing to show.
    TranscriptPanel baselinePanel(model, *model.store(), scheduler, empty.id.toString(), playback);
    baselinePanel.setAttribute(Qt::WA_DontShowOnScreen);
    baselinePanel.resize(340, 860);
    baselinePanel.show();
    QApplication::processEvents();
    std::vector<double> idle;
    for (int i = 0; i < 50; ++i)
        idle.push_back(frame(baselinePanel, [] {}));
    const double baseline = percentile(idle, 0.5);
    baselinePanel.hide();

    const Clock::time_point began = Clock::now();
    TranscriptPanel panel(model, *model.store(), scheduler, lecture.id.toString(), playback);
    panel.setAttribute(Qt::WA_DontShowOnScreen);
    panel.resize(340, 860);
    panel.show();
    QApplication::processEvents();
    panel.repaint();
    const double build = millisecondsSince(began);
    std::printf("recorded transcript build: %d words in %d paragraphs built and laid out in %.1f ms\n", words,
                int(panel.paragraphs().size()), build);

    // Layout again at another width, as a window resize does.
    std::vector<double> layouts;
    for (int i = 0; i < 40; ++i)
        layouts.push_back(frame(panel, [&panel, i] { panel.resize(i % 2 ? 340 : 380, 860); }));
    const double layoutP95 = percentile(layouts, 0.95);
    std::printf("recorded transcript layout: %zu frames at another width, median %.2f ms, p95 %.2f ms\n",
                layouts.size(), percentile(layouts, 0.5), layoutP95);

    // Scrolling a third of the view at a time, top to bottom.
    QScrollArea *scroll = panel.scrollArea();
    QScrollBar *bar = scroll->verticalScrollBar();
    std::vector<double> scrolls;
    for (int y = 0; y <= bar->maximum(); y += std::max(1, scroll->viewport()->height() / 3))
        scrolls.push_back(frame(panel, [bar, y] { bar->setValue(y); }));
    const double scrollP95 = percentile(scrolls, 0.95);
    std::printf("recorded transcript scroll: %zu frames, median %.2f ms, p95 %.2f ms\n", scrolls.size(),
                percentile(scrolls, 0.5), scrollP95);

    // Following playback: one time report every 0.2 s of the class, the view
    // kept on the paragraph being spoken now and then so repaints happen.
    std::vector<double> follows;
    size_t shown = 0;
    for (double t = 0; t < seconds; t += Playback::tickInterval / 1000.0) {
        while (shown + 1 < panel.paragraphs().size() && panel.paragraphs()[shown + 1]->start() <= t)
            ++shown;
        if (follows.size() % 50 == 0)
            scroll->ensureWidgetVisible(panel.paragraphs()[shown], 0, 0);
        follows.push_back(frame(panel, [&playback, t] { playback.setTime(t); }));
    }
    const double followP95 = percentile(follows, 0.95);
    std::printf("recorded transcript follow: %zu frames, median %.2f ms, p95 %.2f ms\n", follows.size(),
                percentile(follows, 0.5), followP95);
    std::printf("recorded transcript baseline (an empty panel's frame): %.3f ms; follow p95 / baseline: %.1f\n",
                baseline, baseline > 0 ? followP95 / baseline : 0.0);

    const bool met = layoutP95 <= 16.7 && scrollP95 <= 16.7 && followP95 <= 16.7;
    return met ? 0 : 1;
}
