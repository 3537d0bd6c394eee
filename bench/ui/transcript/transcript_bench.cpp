// Builds the sample video tab over a 10,000-word transcript and reports what
// the transcript panel costs: building and laying it out, one step of the
// playback position (time and paragraphs repainted), and scrolling (whether
// any paragraph out of view is painted). The baseline is the same transcript
// built the plain way, one widget per token in a flow layout.
//
// usage: bench_transcript [--words N]
// Exit status 1 when a target is missed: build and layout 300 ms or more, a
// step 5 ms or more (99th percentile) or repainting more than two paragraphs,
// or a paragraph out of view painted while scrolling.
#include "app/app_model.h"
#include "design/font_registry.h"
#include "library/lecture_store.h"
#include "library/sample_lectures.h"
#include "ui/kit/animator.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/scheduler.h"
#include "ui/lecture/full_video_tab.h"
#include "ui/lecture/sample_transcript_panel.h"
#include "ui/lecture/transcript_paragraph.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <set>

using namespace qs;

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point began)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - began).count();
}

// Paragraphs of 30 to 70 words with the sample's fillers and pauses.
QList<TranscriptParagraph> longTranscript(int words)
{
    static const QStringList vocabulary{
        QStringLiteral("toh"),      QStringLiteral("recursion"), QStringLiteral("matlab"), QStringLiteral("function"),
        QStringLiteral("khud"),     QStringLiteral("ko"),        QStringLiteral("call"),   QStringLiteral("karta"),
        QStringLiteral("hai"),      QStringLiteral("base"),      QStringLiteral("case"),   QStringLiteral("stack"),
        QStringLiteral("overflow"), QStringLiteral("factorial"), QStringLiteral("dekho"),  QStringLiteral("simple")};
    std::mt19937 random(7);
    QStringList texts;
    QList<double> starts;
    double start = 0;
    int made = 0;
    while (made < words) {
        const int count = std::min(words - made, 30 + int(random() % 41));
        QStringList pieces;
        for (int i = 0; i < count; ++i) {
            const QString &word = vocabulary[int(random() % vocabulary.size())];
            pieces << (random() % 12 == 0 ? QStringLiteral("_umm_") : word);
            if (random() % 25 == 0)
                pieces << QStringLiteral("[1.4]");
        }
        texts << pieces.join(QLatin1Char(' '));
        starts << start;
        start += count * SampleTranscript::secondsPerWord + 20;
        made += count;
    }
    return SampleTranscript::parse(texts, starts);
}

// Counts paint events of the paragraphs, and those of paragraphs out of view.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QScrollArea *scroll) : scroll_(scroll) {}
    int painted = 0;
    int outside = 0;
    std::set<QObject *> paragraphs;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++painted;
            auto *widget = static_cast<QWidget *>(watched);
            const QRect shown(widget->mapTo(scroll_->viewport(), QPoint(0, 0)), widget->size());
            if (!shown.intersects(scroll_->viewport()->rect()))
                ++outside;
        }
        return false;
    }

private:
    QScrollArea *scroll_;
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

// The plain way: a widget per token in a flow layout per paragraph.
double baselineBuild(const QList<TranscriptParagraph> &paragraphs)
{
    const Clock::time_point began = Clock::now();
    QScrollArea scroll;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    for (const TranscriptParagraph &paragraph : paragraphs) {
        auto *block = new QWidget(content);
        auto *flow = new FlowLayout(4, 6, FlowAlignment::leading, block);
        for (const TranscriptToken &token : paragraph.tokens) {
            auto *item = new QWidget(block);
            const QFontMetricsF metrics(textStyle(TypeStyle::body));
            item->setFixedSize(int(metrics.horizontalAdvance(token.isWord() ? token.text : QStringLiteral("pause 1.4s"))),
                               int(metrics.height()));
            flow->addWidget(item);
        }
        column->addWidget(block);
    }
    scroll.setWidget(content);
    scroll.setWidgetResizable(true);
    scroll.setAttribute(Qt::WA_DontShowOnScreen);
    scroll.resize(400, 800);
    scroll.show();
    QApplication::processEvents();
    return millisecondsSince(began);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int words = 10000;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--words")); at >= 0 && at + 1 < args.size())
        words = std::max(1, args[at + 1].toInt());
    FontRegistry::registerAll();
    setMotionFrozen(true);

    const QList<TranscriptParagraph> paragraphs = longTranscript(words);
    Lecture lecture = LectureStore::sampleLectures(QDateTime::currentDateTime()).first();
    lecture.script = CaptionScript::hinglish;
    lecture.transcripts = std::map<CaptionScript, QList<TranscriptParagraph>>{{CaptionScript::hinglish, paragraphs}};
    lecture.duration = paragraphs.last().tokens.last().start + 10;

    QTemporaryDir dir;
    AppModel::Collaborators c;
    c.store = std::make_shared<LectureStore>(QList<Lecture>{lecture});
    c.defaults = std::make_shared<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    AppModel model(std::move(c));
    ManualScheduler scheduler;

    // Build and lay out, the first time (no widths measured yet).
    const Clock::time_point began = Clock::now();
    auto tab = std::make_unique<FullVideoTab>(model, *model.store(), scheduler, lecture.id.toString());
    tab->setAttribute(Qt::WA_DontShowOnScreen);
    tab->resize(1360, 860);
    tab->show();
    QApplication::processEvents();
    const double build = millisecondsSince(began);
    SampleTranscriptPanel *panel = tab->transcriptPanel();
    std::printf("transcript build: %d words in %d paragraphs built and laid out in %.1f ms\n", words,
                int(panel->paragraphs().size()), build);
    const double baseline = baselineBuild(paragraphs);
    std::printf("transcript baseline (a widget per token): %.1f ms; ours / baseline: %.2f\n", baseline,
                build / baseline);

    // Position steps: word by word through the whole transcript.
    QScrollArea *scroll = panel->scrollArea();
    PaintCounter counter(scroll);
    for (TranscriptParagraphView *paragraph : panel->paragraphs())
        paragraph->installEventFilter(&counter);
    std::vector<double> steps;
    int mostChanged = 0;
    int mostPainted = 0;
    for (size_t p = 0; p < panel->paragraphs().size(); ++p) {
        TranscriptParagraphView *paragraph = panel->paragraphs()[p];
        // Keep the paragraph in view now and then, so repaints really happen.
        if (p % 10 == 0)
            scroll->ensureWidgetVisible(paragraph, 0, 0);
        QApplication::processEvents();
        for (const TranscriptToken &token : paragraph->tokens()) {
            std::vector<int> before;
            for (TranscriptParagraphView *each : panel->paragraphs())
                before.push_back(each->current().value_or(-1));
            counter.painted = 0;
            const Clock::time_point step = Clock::now();
            tab->setPosition(token.start);
            QApplication::processEvents();
            steps.push_back(millisecondsSince(step));
            int changed = 0;
            for (size_t i = 0; i < panel->paragraphs().size(); ++i)
                changed += panel->paragraphs()[i]->current().value_or(-1) != before[i] ? 1 : 0;
            mostChanged = std::max(mostChanged, changed);
            mostPainted = std::max(mostPainted, counter.painted);
        }
    }
    const double p99 = percentile(steps, 0.99);
    std::printf("transcript position step: %zu steps, median %.3f ms, 99th percentile %.3f ms, max %.3f ms; "
                "at most %d paragraphs changed, %d repainted\n",
                steps.size(), percentile(steps, 0.5), p99, percentile(steps, 1.0), mostChanged, mostPainted);

    // Scrolling from top to bottom a viewport at a time.
    counter.painted = 0;
    counter.outside = 0;
    int mostPerStep = 0;
    int scrolls = 0;
    QScrollBar *bar = scroll->verticalScrollBar();
    for (int y = 0; y <= bar->maximum(); y += std::max(1, scroll->viewport()->height() / 3), ++scrolls) {
        const int before = counter.painted;
        bar->setValue(y);
        QApplication::processEvents();
        mostPerStep = std::max(mostPerStep, counter.painted - before);
    }
    std::printf("transcript scroll: %d steps of a third of the view over %d paragraphs, at most %d painted per "
                "step, %d painted outside the view\n",
                scrolls, int(panel->paragraphs().size()), mostPerStep, counter.outside);

    const bool met = build < 300 && p99 < 5 && mostChanged <= 2 && mostPainted <= 2 && counter.outside == 0;
    return met ? 0 : 1;
}
