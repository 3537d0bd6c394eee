/*
 * Draws the reels tab, the transcript panel and the notes PDF preview in many fixed states,
 * without decoding a movie. For the first two, a Hosted widget owns a sample context, a setup
 * function edits its first lecture and its jobs, and then the real view is built over it and
 * flushed. StandingPlayer and ReadyBuilder take the place of playback and rendering, so a preview
 * comes up at a known moment. The PDF page instead writes a real file and gives the preview time
 * to draw it.
 */
#include "sheet.h"

#include "app/app_model.h"
#include "library/lecture_folders.h"
#include "library/lecture_store.h"
#include "ui/lecture/pdf_preview.h"
#include "ui/lecture/playback.h"
#include "ui/lecture/recorded_reels_tab.h"
#include "ui/lecture/transcript_panel.h"
#include "ui/screenshots/sample_context.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace qsdev {
namespace {

using namespace qs;

// A player with no picture that stands at a fixed moment: the sheets show the
// preview's frame and bar without decoding a movie.
class StandingPlayer final : public PlaybackPlayer {
public:
    void showMovie(const QString &) override {}
    void install(VideoRenderer::Prepared) override {}
    void clear() override {}
    bool isPlaying() const override { return false; }
    // Seeking is ignored, so the player reports 6 s whatever moment it is sent to, and the
    // preview's bar looks the same on each run.
    double currentTime() const override { return 6; }
    void play() override {}
    void pause() override {}
    void seek(double) override {}
};

// Stands in for the renderer: it hands the movie and plan straight back in a future that is
// already finished, so nothing is rendered.
class ReadyBuilder final : public PlaybackItemBuilder {
public:
    QFuture<Result> build(const QString &movie, const RenderPlan &plan) override
    {
        VideoRenderer::Prepared prepared;
        prepared.movie = movie;
        prepared.plan = plan;
        // The length comes from the plan's timeline, because the movie itself is never opened.
        prepared.duration = plan.timeline.duration();
        return QtFuture::makeReadyFuture(Result(std::move(prepared)));
    }
};

// One view over its own sample context, which it outlives by nothing.
class Hosted : public QWidget {
public:
    explicit Hosted(QSize size) : context_(std::make_unique<SampleContext>())
    {
        setFixedSize(size);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // Order matters: the view may refer to the playback, and the playback runs on the context's
    // scheduler. Leaving the view to QWidget would delete it after both were gone.
    ~Hosted() override
    {
        delete view_;
        playback_.reset();
    }
    SampleContext &context() { return *context_; }
    // Edits and jobs both go to the context's first lecture, and the views are opened on the same
    // one, so a setup function can't change the wrong class.
    QUuid lecture() { return context_->lectureAt(0); }
    void edit(const std::function<void(Lecture &)> &change) { context_->store().update(lecture(), change); }
    // Replaces the whole job map, so after this the lecture's job is the only one in the model.
    void setJob(TranscriptionJob job)
    {
        JobMap jobs;
        jobs[lecture()] = std::move(job);
        context_->model().setJobs(jobs);
    }
    // Made on first use and the same object afterwards. The reels tab gets its player and builder
    // through seams instead, so its hosts never create this one.
    Playback &playback()
    {
        if (!playback_)
            playback_ = std::make_unique<Playback>(context_->scheduler(), std::make_unique<StandingPlayer>(),
                                                   std::make_unique<ReadyBuilder>());
        return *playback_;
    }
    // Returns the view with its own type, so the caller can go on to flush it. Call it once per
    // host, because the destructor deletes the view remembered last.
    template <typename View>
    View *put(View *view)
    {
        view_ = view;
        layout()->addWidget(view);
        return view;
    }

private:
    std::unique_ptr<SampleContext> context_;
    std::unique_ptr<Playback> playback_;
    QWidget *view_ = nullptr;
};

Reel reel(const QString &title, double start, double duration, KeepDecision decision, const QString &caption)
{
    Reel r(QUuid::createUuid(), title, start, duration, {{CaptionScript::hinglish, caption}}, 0, decision,
           BoardTopic::recursion, 0.5);
    // Keeps the end in step with the start and duration: 30 and 42 give 72.
    r.end = start + duration;
    return r;
}

// One reel for each decision: kept at 30–72 s, undecided at 120–148 s and discarded at 300–355 s.
// The undecided one has a title of three spaces, to show how a blank title is drawn. Each call
// makes new ids, so take an id from the store and not from a second call.
QList<Reel> reels()
{
    return {reel(QStringLiteral("Why every recursion needs a base case"), 30, 42, KeepDecision::kept,
                 QStringLiteral("toh base case ke bina function khud ko call karta rehta hai aur stack bhar jaata hai")),
            reel(QStringLiteral("   "), 120, 28, KeepDecision::undecided,
                 QStringLiteral("har call ka apna frame hota hai")),
            reel(QStringLiteral("Call stack, frame by frame: पुनरावृत्ति की गहराई"), 300, 55, KeepDecision::discarded,
                 QStringLiteral("dekho yeh frame upar aata hai"))};
}

// With preview set, setUp must leave at least one reel, since the first is the one opened.
Hosted *reelsTab(const std::function<void(Hosted &)> &setUp, bool preview = false)
{
    auto *host = new Hosted(QSize(1160, 720));
    // Runs before the tab exists, so the tab is built over the finished state and needn't follow a
    // string of changes.
    setUp(*host);
    RecordedReelsTab::Seams seams;
    // Both seams make a new object per call, so the tab can own what it gets.
    seams.makePlayer = [] { return std::make_unique<StandingPlayer>(); };
    seams.makeBuilder = [] { return std::make_unique<ReadyBuilder>(); };
    auto *tab = host->put(new RecordedReelsTab(host->context().model(), host->context().store(),
                                               host->context().scheduler(), host->lecture().toString(), seams));
    tab->flush();
    if (preview) {
        // A sample class has no folder to cut from: it gets one with its record.
        const QString folder = host->context().temporaryPath(QStringLiteral("preview"));
        QDir().mkpath(folder);
        // A copy taken after setUp, so its reel ids are those the tab shows, and the edit below
        // can't change it while it is in use.
        const Lecture l = *host->context().store().lecture(host->lecture());
        LectureFolders::write(LectureMeta(l.id, l.title, l.recordedAt, l.duration, LectureMeta::State::recorded,
                                          l.script, QString(), false, std::nullopt),
                              folder);
        // The record is written first, so the folder is already complete when the store announces
        // it.
        host->edit([folder](Lecture &lecture) { lecture.folder = folder; });
        tab->togglePreview(l.reels.front().id);
        // Delivers events queued by opening the preview; then one tick lets the playback read the
        // standing player, and the flush brings the tab up to date.
        QCoreApplication::processEvents();
        host->context().scheduler().advance(Playback::tickInterval);
        tab->flush();
    }
    return host;
}

std::unique_ptr<QWidget> recordedReelsSheet()
{
    auto page = std::make_unique<SheetPage>(QStringLiteral("Recorded reels tab"), 1400);
    page->addSection(QStringLiteral("Before the reels"));
    page->addRow(QStringLiteral("empty"), {reelsTab([](Hosted &h) {
                     h.edit([](Lecture &l) {
                         l.reels.clear();
                         l.duration = 2840;
                     });
                     h.context().model().setJobs({});
                 })});
    page->addRow(QStringLiteral("cutting, 42%"), {reelsTab([](Hosted &h) {
                     h.edit([](Lecture &l) { l.reels.clear(); });
                     // 0.428 tells cutting off from rounding: it would read 43% if rounded, and
                     // the caption names 42%.
                     h.setJob({TranscriptionJob::Kind::reels,
                               TranscriptionJob::State::running(TranscriptionStage::cuttingReels(0.428))});
                 })});
    page->addRow(QStringLiteral("waiting while recording"), {reelsTab([](Hosted &h) {
                     h.edit([](Lecture &l) { l.reels.clear(); });
                     h.context().model().setPhase(RecordingPhase::recording());
                     // The waiting job is for the transcript, the step before reels, while the
                     // model's phase says a recording is running.
                     h.setJob({TranscriptionJob::Kind::transcript, TranscriptionJob::State::waiting()});
                 })});
    page->addRow(QStringLiteral("failed"), {reelsTab([](Hosted &h) {
                     h.edit([](Lecture &l) { l.reels.clear(); });
                     h.setJob({TranscriptionJob::Kind::reels,
                               TranscriptionJob::State::failed(QStringLiteral(
                                   "The class video couldn't be read. It may have been moved or damaged."))});
                 })});
    page->addRow(QStringLiteral("a 45-second class"), {reelsTab([](Hosted &h) {
                     h.edit([](Lecture &l) {
                         l.duration = 45;
                         l.reels = reels();
                     });
                 })});
    page->addSection(QStringLiteral("Reels"));
    // With no jobs and a class of 2840 s, the list itself is what this row shows: the three
    // decisions side by side.
    page->addRow(QStringLiteral("list, one kept, a title of spaces"), {reelsTab([](Hosted &h) {
                     h.edit([](Lecture &l) {
                         l.duration = 2840;
                         l.reels = reels();
                     });
                     h.context().model().setJobs({});
                 })});
    page->addRow(QStringLiteral("English running, an export elsewhere"), {reelsTab([](Hosted &h) {
                     h.edit([](Lecture &l) {
                         l.duration = 2840;
                         l.reels = reels();
                     });
                     // The job is an English transcript, so the row shows the reels that already
                     // exist while other work on the class goes on.
                     h.setJob({TranscriptionJob::Kind::english,
                               TranscriptionJob::State::running(TranscriptionStage::transcribing(0.5))});
                     // The random id belongs to none of the sample lectures, so the export counts
                     // as another class's.
                     h.context().model().setExportJob(
                         ExportJob{QUuid::createUuid(), QStringLiteral("Saving the class video"), 0.3});
                 })});
    page->addRow(QStringLiteral("Hindi captions"), {reelsTab([](Hosted &h) {
                     h.edit([](Lecture &l) {
                         l.duration = 2840;
                         l.script = CaptionScript::hindi;
                         l.reels = reels();
                         // Replaces each reel's captions outright, so the Hinglish text is gone
                         // and the three reels share one Hindi caption.
                         for (Reel &r : l.reels)
                             r.captions = std::map<CaptionScript, QString>{
                                 {CaptionScript::hindi, QStringLiteral("तो बेस केस के बिना फ़ंक्शन ख़ुद को बुलाता रहता है")}};
                     });
                     h.context().model().setJobs({});
                 })});
    page->addRow(QStringLiteral("previewing the first"), {reelsTab(
                                                              [](Hosted &h) {
                                                                  h.edit([](Lecture &l) {
                                                                      l.duration = 2840;
                                                                      l.reels = reels();
                                                                  });
                                                                  h.context().model().setJobs({});
                                                              },
                                                              true)});
    return page;
}

// Makes count paragraphs starting 20 s apart, each with 23 words and one pause. The times are
// regular, so a playback moment can be matched to a word by hand.
QList<TranscriptParagraph> paragraphs(int count)
{
    const QStringList words{QStringLiteral("toh"),  QStringLiteral("yeh"),   QStringLiteral("function"),
                            QStringLiteral("khud"), QStringLiteral("ko"),    QStringLiteral("call"),
                            QStringLiteral("karta"), QStringLiteral("hai"),  QStringLiteral("umm"),
                            QStringLiteral("aur"),  QStringLiteral("phir"),  QStringLiteral("stack")};
    QList<TranscriptParagraph> list;
    // Counts on across paragraphs, so token indexes are unique in the transcript: paragraph 1
    // holds 24 to 47.
    int index = 0;
    for (int p = 0; p < count; ++p) {
        TranscriptParagraph paragraph{p, p * 20.0, {}};
        double t = p * 20.0;
        for (int w = 0; w < 24; ++w) {
            // The pause takes the twelfth place. Eleven words reach 5.5 s, the pause runs to 6.9
            // s, and the last word ends at 12.8 s, well before the next paragraph at 20 s.
            if (w == 11) {
                paragraph.tokens << TranscriptToken::pause(index++, t, 1.4);
                t += 1.4;
                continue;
            }
            // Starting one word further in each paragraph keeps them from looking alike.
            const QString &word = words[(w + p) % words.size()];
            paragraph.tokens << TranscriptToken::word(index++, word, t, t + 0.4, word == QStringLiteral("umm"));
            t += 0.5;
        }
        list << paragraph;
    }
    return list;
}

Hosted *transcriptPanel(const std::function<void(Hosted &)> &setUp, double time = 0)
{
    auto *host = new Hosted(QSize(340, 640));
    setUp(*host);
    Playback &playback = host->playback();
    auto *panel = host->put(new TranscriptPanel(host->context().model(), host->context().store(),
                                                host->context().scheduler(), host->lecture().toString(), playback));
    panel->flush();
    // The time is set once the panel exists and has been flushed, so it arrives as a move of the
    // playback.
    playback.setTime(time);
    return host;
}

std::unique_ptr<QWidget> recordedTranscriptSheet()
{
    auto page = std::make_unique<SheetPage>(QStringLiteral("Transcript panel"), 1500);
    auto *playing = transcriptPanel(
        [](Hosted &h) {
            h.edit([](Lecture &l) {
                l.script = CaptionScript::hinglish;
                l.transcripts = std::map<CaptionScript, QList<TranscriptParagraph>>{
                    {CaptionScript::hinglish, paragraphs(6)}};
            });
            // At 22.1 s the fifth word of the second paragraph, "call", is being spoken: it lasts
            // from 22.0 to 22.4.
            h.context().model().setJobs({});
        },
        22.1);
    auto *hindi = transcriptPanel(
        [](Hosted &h) {
            // Paragraphs start 30 s apart with 18 words each, 0.6 s from one to the next. At 31.3
            // s the third word of the second paragraph is being spoken, as it lasts from 31.2 to
            // 31.7.
            QList<TranscriptParagraph> list;
            const QStringList words{QStringLiteral("तो"),     QStringLiteral("यह"),     QStringLiteral("फ़ंक्शन"),
                                    QStringLiteral("ख़ुद"),    QStringLiteral("को"),     QStringLiteral("बुलाता"),
                                    QStringLiteral("है"),     QStringLiteral("stack"), QStringLiteral("पुनरावृत्ति")};
            int index = 0;
            for (int p = 0; p < 3; ++p) {
                TranscriptParagraph paragraph{p, p * 30.0, {}};
                double t = p * 30.0;
                for (int w = 0; w < 18; ++w, t += 0.6)
                    paragraph.tokens << TranscriptToken::word(index++, words[(w + p) % words.size()], t, t + 0.5,
                                                              false);
                list << paragraph;
            }
            // Captures its own copy of the paragraphs, and the script has to match the map's key
            // for the text to belong to the chosen language.
            h.edit([list](Lecture &l) {
                l.script = CaptionScript::hindi;
                l.transcripts = std::map<CaptionScript, QList<TranscriptParagraph>>{{CaptionScript::hindi, list}};
            });
            h.context().model().setJobs({});
        },
        31.3);
    // No transcript yet and a job under way. The next two panels start from the same lecture and
    // differ only in the job's state.
    auto *progress = transcriptPanel([](Hosted &h) {
        h.edit([](Lecture &l) {
            l.transcripts = std::map<CaptionScript, QList<TranscriptParagraph>>{};
            l.isTranscribed = false;
        });
        h.setJob({TranscriptionJob::Kind::transcript,
                  TranscriptionJob::State::running(TranscriptionStage::transcribing(0.428))});
    });
    auto *loading = transcriptPanel([](Hosted &h) {
        h.edit([](Lecture &l) {
            l.transcripts = std::map<CaptionScript, QList<TranscriptParagraph>>{};
            l.isTranscribed = false;
        });
        h.setJob({TranscriptionJob::Kind::transcript,
                  TranscriptionJob::State::running(TranscriptionStage::loadingModel())});
    });
    auto *failed = transcriptPanel([](Hosted &h) {
        h.edit([](Lecture &l) {
            l.transcripts = std::map<CaptionScript, QList<TranscriptParagraph>>{};
            l.isTranscribed = false;
        });
        h.setJob({TranscriptionJob::Kind::transcript,
                  TranscriptionJob::State::failed(QStringLiteral("The speech model couldn't be loaded."))});
    });
    // Here the script has an entry whose paragraph list is empty, and the class counts as
    // transcribed. That sets a silent class apart from one with no entry at all.
    auto *noSpeech = transcriptPanel([](Hosted &h) {
        h.edit([](Lecture &l) {
            l.script = CaptionScript::hinglish;
            l.transcripts = std::map<CaptionScript, QList<TranscriptParagraph>>{{CaptionScript::hinglish, {}}};
            l.isTranscribed = true;
        });
        h.context().model().setJobs({});
    });
    // The class is transcribed, but the chosen script, English, has no entry; the Hinglish text is
    // there to show that the language alone is what's absent.
    auto *noEnglish = transcriptPanel([](Hosted &h) {
        h.edit([](Lecture &l) {
            l.script = CaptionScript::english;
            l.transcripts = std::map<CaptionScript, QList<TranscriptParagraph>>{
                {CaptionScript::hinglish, paragraphs(2)}};
            l.isTranscribed = true;
        });
        h.context().model().setJobs({});
    });
    // Same empty lecture as in the progress panels, but with no job, so nothing is running and
    // nothing has failed.
    auto *none = transcriptPanel([](Hosted &h) {
        h.edit([](Lecture &l) {
            l.transcripts = std::map<CaptionScript, QList<TranscriptParagraph>>{};
            l.isTranscribed = false;
        });
        h.context().model().setJobs({});
    });
    page->addRow(QStringLiteral("playing at 0:22; Hindi at 0:31; listening 42%; preparing"),
                 {playing, hindi, progress, loading});
    page->addRow(QStringLiteral("failed; no speech; no English; no transcript"), {failed, noSpeech, noEnglish, none});
    return page;
}

// A preview over a notes PDF the sheet writes; the folder lives with the page.
class PDFPage : public SheetPage {
public:
    PDFPage() : SheetPage(QStringLiteral("Notes PDF preview"), 1200)
    {
        const QString path = dir_.filePath(QStringLiteral("notes.pdf"));
        {
            // The inner block ends the painter and then the writer, which completes the file. The
            // preview below opens the path, so it must come after the closing brace.
            QPdfWriter writer(path);
            writer.setPageSize(QPageSize(QPageSize::A4));
            // At 72 dots per inch one unit is one point. An A4 page is about 595 points wide, so
            // boxes from 60 to 540 fit across it.
            writer.setResolution(72);
            QPainter painter(&writer);
            for (int i = 0; i < 4; ++i) {
                // The writer starts with a page open, so a new one is asked for only from the
                // second on; asking each time would put a blank page in front.
                if (i > 0)
                    writer.newPage();
                QFont font = painter.font();
                font.setPixelSize(28);
                painter.setFont(font);
                painter.drawText(QRectF(60, 60, 480, 80), QStringLiteral("Recursion, page %1").arg(i + 1));
                // The bar grows by 40 a page, with heights 6, 46, 86 and 126, so pages can be told
                // apart even when the text is too small to read.
                painter.fillRect(QRectF(60, 160, 470, 6 + i * 40), QColor(0xF6, 0xD3, 0x65));
            }
        }
        zoom_ = std::make_shared<PDFZoom>();
        auto *preview = new PDFPreview(path, 0, zoom_);
        preview->setFixedSize(560, 620);
        preview_ = preview;
        // Nothing is written at this path, so the preview meets a file that doesn't exist. It has
        // a zoom of its own and can't affect the one beside it.
        auto *missing = new PDFPreview(dir_.filePath(QStringLiteral("missing.pdf")), 0, std::make_shared<PDFZoom>());
        missing->setFixedSize(360, 620);
        addRow(QStringLiteral("four pages, fitted; a missing file"), {preview, missing});
    }

protected:
    // The view draws its pages on worker threads: give them time before the picture is taken.
    void showEvent(QShowEvent *event) override
    {
        SheetPage::showEvent(event);
        QElapsedTimer clock;
        clock.start();
        // There is no check for finished pages here, so the loop runs its full 1.5 s. Events are
        // processed between grabs because results from the workers need the event loop to reach
        // the view.
        while (clock.elapsed() < 1500) {
            // A paint asks for the pages in view; they come back later.
            preview_->grab();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
    }

private:
    QTemporaryDir dir_;
    std::shared_ptr<PDFZoom> zoom_;
    // Set in the constructor, before a show event can arrive, and used there to ask for paints.
    PDFPreview *preview_;
};

std::unique_ptr<QWidget> notesPDFSheet() { return std::make_unique<PDFPage>(); }

// Constructed at program start with a pointer to the builder, so the name is known early while the
// views are made only on request.
SheetRegistration recordedReels{{QStringLiteral("recorded-reels"),
                                 QStringLiteral("the recorded reels tab: empty, progress, failed, reels, previewing"),
                                 recordedReelsSheet}};
SheetRegistration recordedTranscript{
    {QStringLiteral("recorded-transcript"),
     QStringLiteral("the transcript panel: playing, progress, failed, no speech, notes"), recordedTranscriptSheet}};
SheetRegistration notesPDF{{QStringLiteral("notes-pdf"), QStringLiteral("the notes PDF preview"), notesPDFSheet}};

} // namespace
} // namespace qsdev
