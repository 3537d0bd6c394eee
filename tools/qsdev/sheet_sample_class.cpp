/*
 * Builds the sheets for a sample class: the whole screen, its video tab and its transcript panel.
 * A SamplePage hands out one AppModel per view, each with its own settings file and its own store
 * of sample lectures at the same fixed time. The sheet functions find a lecture by the start of
 * its title, change it through the store, and build the view from its id, so edits come before the
 * view. All views of a page share its one scheduler, which nothing here advances.
 */
#include "sheet.h"

#include "app/app_model.h"
#include "library/lecture_store.h"
#include "library/sample_lectures.h"
#include "ui/kit/scheduler.h"
#include "ui/lecture/full_video_tab.h"
#include "ui/lecture/sample_class_view.h"
#include "ui/lecture/sample_transcript_panel.h"
#include "ui/lecture/transcript_paragraph.h"

#include <QSettings>
#include <QTemporaryDir>

namespace qsdev {
namespace {

using namespace qs;

// The sample library as of a fixed afternoon, so dates read the same in every run.
const QDateTime &sheetNow()
{
    // Made on the first call and kept, so the returned reference is good for the rest of the run.
    static const QDateTime now(QDate(2026, 3, 12), QTime(17, 0));
    return now;
}

// A page owning the sample-mode app models its views read; the views go first.
class SamplePage : public SheetPage {
public:
    using SheetPage::SheetPage;
    ~SamplePage() override
    {
        // The views refer to the models, their stores and the scheduler, all members here, so they
        // must go before the base class destructor would delete them.
        while (QWidget *child = findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            delete child;
    }

    // A sample-mode model over its own copy of the sample library.
    AppModel &model()
    {
        AppModel::Collaborators c;
        c.onboardingComplete = true;
        // Numbered by the models made so far: settings0.ini, then settings1.ini. Sharing a file
        // would carry one view's settings into another.
        c.defaults = std::make_shared<QSettings>(dir_.filePath(QStringLiteral("settings%1.ini").arg(models_.size())),
                                                 QSettings::IniFormat);
        // The store and the model's clock below get the same moment. If only one were fixed, dates
        // relative to today could disagree between them.
        c.store = std::make_shared<LectureStore>(sampleLectures(sheetNow()), sheetNow());
        AppModel::Seams seams;
        seams.clock.now = [] { return sheetNow(); };
        models_.push_back(std::make_unique<AppModel>(std::move(c), std::move(seams)));
        return *models_.back();
    }
    ManualScheduler &scheduler() { return scheduler_; }

private:
    // Destroyed after models_, whose settings files lie in this folder.
    QTemporaryDir dir_;
    std::vector<std::unique_ptr<AppModel>> models_;
    ManualScheduler scheduler_;
};

// QUuid adds braces by default, so the plain form has to be asked for.
QString idOf(const Lecture &lecture) { return lecture.id.toString(QUuid::WithoutBraces); }

// The sample class whose title starts so.
Lecture lectureTitled(AppModel &model, const QString &start)
{
    // The first match in store order wins. The result is a copy, so later store updates do not
    // show in it.
    for (const Lecture &lecture : model.store()->lectures())
        if (lecture.title.startsWith(start))
            return lecture;
    // With no match the first lecture stands in, so a renamed sample changes the picture without
    // an error. The store must not be empty, as first() needs an element.
    return model.store()->lectures().first();
}

// Returns the same widget, so a view can be made and sized inside the call that adds it.
QWidget *sized(QWidget *widget, int width, int height)
{
    widget->setFixedSize(width, height);
    return widget;
}

// The first token of the script that fits, for a position on a current word or filler.
std::optional<double> startOf(const Lecture &lecture, const std::function<bool(const TranscriptToken &)> &fits)
{
    // Searches the transcript of the lecture's current script, paragraph by paragraph, and stops
    // at the first fit. Pass a lecture read after its script was changed, or the wrong transcript
    // is searched.
    for (const TranscriptParagraph &paragraph : lecture.transcript(lecture.script))
        for (const TranscriptToken &token : paragraph.tokens)
            if (fits(token))
                return token.start;
    return std::nullopt;
}

std::unique_ptr<QWidget> sampleClassSheet()
{
    auto page = std::make_unique<SamplePage>(QStringLiteral("Sample class"), 1600);
    const struct {
        const char *label;
        const char *title;
        DetailTab tab;
        SidebarItem sidebar;
    } screens[] = {
        {"AI notes, video tab, from the library", "Recursion", DetailTab::video, SidebarItem::library},
        {"basic notes, notes tab, from the notes list", "Trigonometry", DetailTab::notes, SidebarItem::notes},
        {"reels tab with its count", "Recursion", DetailTab::reels, SidebarItem::reels},
    };
    for (const auto &s : screens) {
        // Tab and sidebar are state of the model, so each screen needs its own, set before the
        // view is built.
        AppModel &model = page->model();
        model.setDetailTab(s.tab);
        model.setSidebar(s.sidebar);
        auto *view = new SampleClassView(model, *model.store(), page->scheduler(),
                                         idOf(lectureTitled(model, QString::fromLatin1(s.title))));
        page->addWide(QString::fromLatin1(s.label), sized(view, 1360, 860), 1360);
    }
    AppModel &renamed = page->model();
    const Lecture trig = lectureTitled(renamed, QStringLiteral("Trigonometry"));
    // trig is a copy from before this update. Only its id is used below, and the update leaves
    // that alone.
    renamed.store()->update(trig.id, [](Lecture &l) {
        l.title = QStringLiteral("त्रिकोणमिति: sin, cos and tan with the memory trick everyone forgets before the exam");
        l.script = CaptionScript::hindi;
    });
    renamed.setDetailTab(DetailTab::notes);
    page->addWide(QStringLiteral("long Devanagari title, Hindi script"),
                  sized(new SampleClassView(renamed, *renamed.store(), page->scheduler(), idOf(trig)), 1360, 300),
                  1360);
    AppModel &empty = page->model();
    // A newly created id matches no lecture in the store, which is how the missing class is
    // brought about.
    page->addWide(QStringLiteral("a class the store no longer holds"),
                  sized(new SampleClassView(empty, *empty.store(), page->scheduler(), QUuid::createUuid().toString()),
                        1360, 60),
                  1360);
    return page;
}

std::unique_ptr<QWidget> sampleVideoSheet()
{
    auto page = std::make_unique<SamplePage>(QStringLiteral("Sample video tab"), 1600);
    const struct {
        const char *label;
        bool smartEdit;
        bool captions;
        CaptionScript script;
        std::optional<double> position; // none: where the tab starts
        bool playing;
    } states[] = {
        {"smart edit and captions on, at 16:52", true, true, CaptionScript::hinglish, std::nullopt, false},
        {"original, captions off, playing", false, false, CaptionScript::hinglish, std::nullopt, true},
        {"Devanagari captions, scrubber at the start", true, true, CaptionScript::hindi, 0.0, false},
        {"scrubber at the end, fillers kept", true, true, CaptionScript::english, 1e9, false},
    };
    for (const auto &s : states) {
        AppModel &model = page->model();
        // Captions are set on the model, but smart edit, position and fillers on the tab, hence
        // some calls before it is built and some after.
        model.setBurnInCaptions(s.captions);
        Lecture lecture = lectureTitled(model, QStringLiteral("Recursion"));
        model.store()->update(lecture.id, [&](Lecture &l) { l.script = s.script; });
        auto *tab = new FullVideoTab(model, *model.store(), page->scheduler(), idOf(lecture));
        tab->setSmartEdit(s.smartEdit);
        // Tests whether a position is given, not its value, so 0.0 still moves the scrubber to the
        // start. A value past the end is cut back: 1e9 becomes the lecture's duration.
        if (s.position)
            tab->setPosition(std::min(*s.position, lecture.duration));
        // Tied to the script and not to a field of the table: another English row would keep its
        // fillers too.
        if (s.script == CaptionScript::english)
            tab->setCutFillers(false);
        // Relies on a new tab not playing yet, since this toggles.
        if (s.playing)
            tab->togglePlaying();
        page->addWide(QString::fromLatin1(s.label), sized(tab, 1360, 860), 1360);
    }
    AppModel &slow = page->model();
    slow.setSpeedUpFactor(1.5);
    auto *bare = new FullVideoTab(slow, *slow.store(), page->scheduler(),
                                  idOf(lectureTitled(slow, QStringLiteral("Chemical"))));
    page->addWide(QStringLiteral("52-s class, speed 1.5x, narrow"), sized(bare, 1000, 640), 1000);
    return page;
}

std::unique_ptr<QWidget> transcriptSheet()
{
    auto page = std::make_unique<SamplePage>(QStringLiteral("Sample transcript panel"), 1500);
    QList<QWidget *> panels;
    const struct {
        CaptionScript script;
        // Picks the token to stand on; the first one that fits is used.
        std::function<bool(const TranscriptToken &)> at;
    } states[] = {
        {CaptionScript::hinglish,
         [](const TranscriptToken &t) { return t.isWord() && !t.isFiller && t.text == QStringLiteral("recursion"); }},
        {CaptionScript::hindi, [](const TranscriptToken &t) { return t.isWord() && t.isFiller && t.start > 900; }},
        {CaptionScript::hindi,
         [](const TranscriptToken &t) {
             // Hindi text can hold words in Latin letters, so the style is checked to land on a
             // Devanagari one. 1450 s is 24:10.
             return t.isWord() && !t.isFiller && t.start > 1450 && TranscriptText::wordStyle(CaptionScript::hindi, t.text) ==
                                                                    TypeStyle::devanagari;
         }},
    };
    for (const auto &s : states) {
        AppModel &model = page->model();
        const Lecture lecture = lectureTitled(model, QStringLiteral("Recursion"));
        model.store()->update(lecture.id, [&](Lecture &l) { l.script = s.script; });
        // The panel works through its tab, which stays hidden on the page.
        auto *tab = new FullVideoTab(model, *model.store(), page->scheduler(), idOf(lecture), page.get());
        tab->hide();
        // Read from the store again because the copy above still has the old script. If no token
        // fits, the tab keeps its starting position.
        if (const auto start = startOf(*model.store()->lecture(lecture.id), s.at))
            tab->setPosition(*start);
        SampleTranscriptPanel *panel = tab->transcriptPanel();
        // Taken out of the hidden tab, as a child of a hidden widget would not show. The tab stays
        // alive as a child of the page.
        panel->setParent(nullptr);
        panels << sized(panel, SampleTranscriptPanel::kWidth, 760);
    }
    page->addRow(QStringLiteral("Hinglish on a word, Hindi on a filler, Hindi on a Devanagari word"), panels);

    AppModel &model = page->model();
    const Lecture chem = lectureTitled(model, QStringLiteral("Chemical"));
    // An empty map removes the transcripts of every script, so there is nothing to fall back on.
    model.store()->update(chem.id, [](Lecture &l) { l.transcripts = std::map<CaptionScript, QList<TranscriptParagraph>>(); });
    auto *tab = new FullVideoTab(model, *model.store(), page->scheduler(), idOf(chem), page.get());
    tab->hide();
    SampleTranscriptPanel *empty = tab->transcriptPanel();
    empty->setParent(nullptr);
    page->addRow(QStringLiteral("no paragraphs in the script or Hinglish"), {sized(empty, SampleTranscriptPanel::kWidth, 420)});

    page->addSection(QStringLiteral("Paragraphs alone"));
    // 3725 s is 1:02:05. It is given as the label, as the paragraph's start and as the position,
    // and the three must agree for the opening filler to be the current token. One start time goes
    // with the one paragraph that first() takes.
    auto *paragraph = new TranscriptParagraphView(
        3725, SampleTranscript::parse(QStringLiteral("_umm_ ek bahut lambaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaword [0.0] aur "
                                                     "pause [12.34] ke baad _basically_ khatam"),
                                      {3725})
                  .first()
                  .tokens,
        CaptionScript::hinglish);
    paragraph->setPosition(3725.0);
    page->addWide(QStringLiteral("over an hour, a long word, current filler"), paragraph, 240);
    return page;
}

// These three entries give only a sheet, with no view to run.
SheetRegistration sampleClass{{QStringLiteral("sample-class"),
                               QStringLiteral("the sample class screen in each tab, basic and AI notes"),
                               sampleClassSheet}};
SheetRegistration sampleVideo{{QStringLiteral("sample-video"),
                               QStringLiteral("the sample video tab: smart edit, captions, scrubber ends"),
                               sampleVideoSheet}};
SheetRegistration transcript{{QStringLiteral("transcript"),
                              QStringLiteral("the sample transcript panel in Hinglish and Hindi, and empty"),
                              transcriptSheet}};

} // namespace
} // namespace qsdev
