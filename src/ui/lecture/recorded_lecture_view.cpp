/*
 * Shows a processed lecture: a header with an editable title, facts and export controls above the
 * notes, reels and full video tabs. Store and model signals reach refresh() through gate_; it
 * computes a RecordedLectureHeader and touches the widgets only when that value has changed. Tab
 * content takes another path: show and hide events and the model's tab signal lead to showTab(),
 * which keeps at most one tab's widgets alive. One Playback belongs to the view, not to a tab, so
 * content that uses it must be deleted before it. Typed titles are stored by rename(), which runs
 * when editing ends, on hiding and on destruction.
 */
#include "ui/lecture/recorded_lecture_view.h"

#include "app/app_model.h"
#include "library/format.h"
#include "library/lecture_store.h"
#include "ui/kit/link_button.h"
#include "ui/kit/primary_button.h"
#include "ui/kit/secondary_button.h"
#include "ui/kit/text_label.h"
#include "ui/kit/thin_progress_bar.h"
#include "ui/lecture/back_button.h"
#include "ui/lecture/item_player.h"
#include "ui/lecture/recorded_notes_tab.h"
#include "ui/lecture/recorded_reels_tab.h"
#include "ui/lecture/renderer_item_builder.h"
#include "ui/lecture/transcript_panel.h"
#include "ui/views/setting_row.h"
#include "ui/views/underline_tabs.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QShowEvent>
#include <QVBoxLayout>

#include <cmath>

namespace qs {
namespace {

constexpr int kPadding = 24;
constexpr int kTranscriptWidth = 340;
constexpr int kExportBarWidth = 260;
const QString kFactSeparator = QStringLiteral(" \u00B7 ");

// Turns the row divider on its side: lifting the height limits lets it stretch with its row while
// the width is fixed at 1. It has no parent until a layout takes it.
QWidget *verticalHairline()
{
    auto *line = new RowDivider;
    line->setMinimumHeight(0);
    line->setMaximumHeight(QWIDGETSIZE_MAX);
    line->setFixedWidth(1);
    line->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    return line;
}

// Library and settings share the fallback after the switch. Leaving out a default label lets the
// compiler warn when a new sidebar item isn't handled.
QString backTitle(SidebarItem item)
{
    switch (item) {
    case SidebarItem::notes: return RecordedLectureTexts::notes;
    case SidebarItem::reels: return RecordedLectureTexts::reels;
    case SidebarItem::library:
    case SidebarItem::settings: break;
    }
    return QStringLiteral("Library");
}

} // namespace

// The current time is passed in, so the text depends on the arguments alone. The separator goes
// only between parts that exist: with no source and no creator the result is just "date ·
// duration".
QString recordedLectureFacts(const Lecture &lecture, const QDateTime &now)
{
    QStringList parts{Format::recordedDate(lecture.recordedAt, now), Format::duration(lecture.duration)};
    // A scanned class without a source has an empty name.
    if (lecture.sourceName && !lecture.sourceName->isEmpty())
        parts << *lecture.sourceName;
    if (lecture.creator)
        parts << QStringLiteral("by ") + lecture.creator->displayName();
    return parts.join(kFactSeparator);
}

// Cuts instead of rounding, so 0.426 gives "42%" and 0.999 still gives "99%"; 100 appears only
// once progress reaches 1. A progress that isn't finite becomes 0 first, since converting it to an
// integer would be undefined.
QString exportProgressText(const ExportJob &job)
{
    const double percent = std::isfinite(job.progress) ? std::trunc(job.progress * 100) : 0;
    return job.label + QStringLiteral(": ") + QString::number(qint64(percent)) + QStringLiteral("%");
}

// Returns a title only if there is something to store. With "Optics" stored, " Optics " and a
// blank field both give nullopt, while "optics" counts as a rename because case matters.
std::optional<QString> renamedTitle(const QString &typed, const QString &stored)
{
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty() || trimmed == stored)
        return std::nullopt;
    return trimmed;
}

// True when there are no notes to read and none being written. A running notes job keeps the
// lecture on the notes tab; a job of another kind doesn't.
bool opensOnFullVideo(const Lecture &lecture, const AppModel &model)
{
    if (!lecture.sections.isEmpty())
        return false;
    const auto job = model.jobs().find(lecture.id);
    return job == model.jobs().end() || job->second.kind != TranscriptionJob::Kind::notes;
}

RecordedLectureHeader presentRecordedLecture(const Lecture &lecture, const AppModel &model, const LectureStore &store,
                                             const QDateTime &now)
{
    RecordedLectureHeader h;
    h.backTitle = backTitle(model.sidebar());
    h.facts = recordedLectureFacts(lecture, now);
    h.addMyName = !lecture.creator && model.usesRealAccount() && store.account().isSignedIn();
    // One export runs at a time for the whole model, so a job for another lecture also disables
    // the button. The progress text below appears only on the lecture that the job belongs to.
    h.exportAllEnabled = !model.exportJob().has_value();
    if (model.exportJob() && model.exportJob()->lectureID == lecture.id) {
        h.exportText = exportProgressText(*model.exportJob());
        h.exportProgress = model.exportJob()->progress;
    }
    // Without sections there are no notes to label, so the basic badge waits for them whatever the
    // mode says. In the same way, zero reels give no badge rather than "0".
    if (!lecture.sections.isEmpty() && lecture.notesMode == NotesMode::basic)
        h.notesBadge = RecordedLectureTexts::basic;
    if (!lecture.reels.isEmpty())
        h.reelsBadge = QString::number(lecture.reels.size());
    return h;
}

RecordedLectureView::RecordedLectureView(AppModel &model, LectureStore &store, Scheduler &scheduler, QString lectureID,
                                         QWidget *parent)
    : RecordedLectureView(model, store, scheduler, std::move(lectureID), Seams{}, parent)
{
}

// The id text is moved into lectureIDText_, and lectureID_ is parsed from that member, not from
// the emptied parameter. Members initialise in declaration order, so lectureIDText_ must be
// declared first. An empty seam selects the standard chooser, player or builder.
RecordedLectureView::RecordedLectureView(AppModel &model, LectureStore &store, Scheduler &scheduler, QString lectureID,
                                         Seams seams, QWidget *parent)
    : QWidget(parent), model_(model), store_(store), scheduler_(scheduler), lectureIDText_(std::move(lectureID)),
      lectureID_(QUuid::fromString(lectureIDText_)), seams_(std::move(seams)),
      gate_(new RefreshGate(this, [this] { refresh(); }))
{
    if (!seams_.chooseFolder)
        seams_.chooseFolder = standardFolderChooser();
    std::unique_ptr<PlaybackPlayer> player;
    if (seams_.makePlayer) {
        player = seams_.makePlayer();
    } else {
        auto items = std::make_unique<ItemPlayer>();
        // Taken before the move, because the unique_ptr is empty afterwards. picture_ is a
        // borrowed pointer to the player handed to playback_, and it is set only for the built-in
        // player.
        picture_ = items.get();
        player = std::move(items);
    }
    std::unique_ptr<PlaybackItemBuilder> builder =
        seams_.makeBuilder ? seams_.makeBuilder() : std::make_unique<RendererItemBuilder>();
    playback_ = std::make_unique<Playback>(scheduler_, std::move(player), std::move(builder));

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    // Everything sits in this inner widget, so refresh() can hide it all when the lecture is
    // missing without hiding the view and setting off hideEvent().
    body_ = new QWidget;
    root->addWidget(body_);
    auto *column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    headerBox_ = new QWidget;
    header_ = new QVBoxLayout(headerBox_);
    header_->setContentsMargins(kPadding, kPadding, kPadding, 0);
    header_->setSpacing(12);
    column->addWidget(headerBox_);
    backRow_ = new QHBoxLayout;
    // The stretch goes in first; rebuildBack() later inserts the button at index 0, which keeps it
    // at the left edge. tabsRow_ works the same way.
    backRow_->addStretch(1);
    header_->addLayout(backRow_);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(16);
    title_ = new QLineEdit;
    title_->setFrame(false);
    title_->setPlaceholderText(RecordedLectureTexts::titlePlaceholder);
    title_->setAccessibleName(RecordedLectureTexts::titlePlaceholder);
    title_->setFont(textStyle(TypeStyle::h2, typeScale(this)));
    QPalette palette = title_->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Palette::ink());
    palette.setColor(QPalette::PlaceholderText, Palette::muted());
    title_->setPalette(palette);
    delete_ = new SecondaryButton(RecordedLectureTexts::deleteClass, Symbol::trash, ControlSize::small,
                                  SecondaryButton::Tone::danger);
    exportAll_ = new PrimaryButton(RecordedLectureTexts::exportAll, Symbol::squareAndArrowUp, ControlSize::small);
    titleRow->addWidget(title_, 1, Qt::AlignVCenter);
    titleRow->addWidget(delete_, 0, Qt::AlignVCenter);
    titleRow->addWidget(exportAll_, 0, Qt::AlignVCenter);
    header_->addLayout(titleRow);

    auto *factsRow = new QHBoxLayout;
    factsRow->setSpacing(12);
    facts_ = new TextLabel(QString(), TypeStyle::body, ColorToken::muted);
    addMyName_ = new LinkButton(RecordedLectureTexts::addMyName);
    factsRow->addWidget(facts_, 0, Qt::AlignVCenter);
    factsRow->addWidget(addMyName_, 0, Qt::AlignVCenter);
    factsRow->addStretch(1);
    header_->addLayout(factsRow);

    exportRow_ = new QWidget;
    auto *exportLayout = new QHBoxLayout(exportRow_);
    exportLayout->setContentsMargins(0, 0, 0, 0);
    exportLayout->setSpacing(12);
    exportText_ = new TextLabel(QString(), TypeStyle::smallSemibold, ColorToken::ink);
    exportBar_ = new ThinProgressBar(0, Palette::accent(), 6);
    exportBar_->setMaximumWidth(kExportBarWidth);
    cancelExport_ = new LinkButton(RecordedLectureTexts::cancel);
    exportLayout->addWidget(exportText_, 0, Qt::AlignVCenter);
    exportLayout->addWidget(exportBar_, 1, Qt::AlignVCenter);
    exportLayout->addWidget(cancelExport_, 0, Qt::AlignVCenter);
    exportLayout->addStretch(0);
    exportRow_->hide();
    header_->addWidget(exportRow_);

    tabsRow_ = new QHBoxLayout;
    tabsRow_->setContentsMargins(kPadding, 16, kPadding, 0);
    tabsRow_->addStretch(1);
    column->addLayout(tabsRow_);
    column->addWidget(new RowDivider);
    contentBox_ = new QVBoxLayout;
    contentBox_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(contentBox_, 1);

    // Only asks for deletion by setting a pending request on the model; nothing is removed here.
    connect(delete_, &QAbstractButton::clicked, this,
            [this] { model_.setPendingDelete(DeleteRequest::ofLecture(lectureID_)); });
    connect(exportAll_, &QAbstractButton::clicked, this, &RecordedLectureView::exportAll);
    connect(addMyName_, &QAbstractButton::clicked, this, [this] { model_.claim(lectureID_); });
    connect(cancelExport_, &QAbstractButton::clicked, this, [this] { model_.cancelExport(); });
    connect(title_, &QLineEdit::editingFinished, this, &RecordedLectureView::rename);
    // Connected directly and not through the gate, because the tab isn't part of the header that
    // refresh() compares.
    connect(&model_, &AppModel::detailTabChanged, this, &RecordedLectureView::tabChanged);

    // Watching starts after the widgets exist, since refresh() uses them. The direct call below
    // fills the header for the first time.
    gate_->watch(&store_, &LectureStore::lecturesChanged);
    gate_->watch(&store_, &LectureStore::accountChanged);
    gate_->watch(&model_, &AppModel::sidebarChanged);
    gate_->watch(&model_, &AppModel::exportJobChanged);
    gate_->watch(&model_, &AppModel::showsSampleDataChanged);
    refresh();
}

RecordedLectureView::~RecordedLectureView()
{
    // Still true if the view is destroyed while showing, when disappear() hasn't stored the typed
    // title. After a normal hide that is already done.
    if (shown_)
        rename();
    // The children go after this object is no longer one: the field losing its
    // focus and the model's signals must not reach it.
    disconnect(title_, nullptr, this, nullptr);
    disconnect(&model_, nullptr, this, nullptr);
    // The tab's views use the playback; they go first.
    delete content_;
    content_ = nullptr;
    // Members such as playback_ are destroyed right after this body, but remaining child widgets
    // only later, in the QWidget destructor. That is why the content is deleted by hand above.
    playback_->stop();
}

// Null unless the current content contains a video pane. Don't keep the pointer across a tab
// change, because showTab() deletes the old content.
VideoPane *RecordedLectureView::videoPane() const
{
    return content_ ? content_->findChild<VideoPane *>() : nullptr;
}

// Leaves the title field alone, so a store change can't overwrite what is being typed; appear()
// and rename() set that text.
void RecordedLectureView::refresh()
{
    const std::optional<Lecture> lecture = store_.lecture(lectureID_);
    body_->setVisible(lecture.has_value());
    // Returning before presented_ is updated keeps it in step with the hidden widgets, so they are
    // still right if the lecture comes back unchanged.
    if (!lecture)
        return;
    const RecordedLectureHeader header = presentRecordedLecture(*lecture, model_, store_, model_.clock().now());
    // Copied before update() replaces it, because the comparisons below need the old header. It is
    // empty on the first pass, which builds both the back button and the tabs.
    const std::optional<RecordedLectureHeader> last = presented_.last();
    if (!presented_.update(header))
        return;
    if (!last || last->backTitle != header.backTitle)
        rebuildBack(header.backTitle);
    if (!last || last->notesBadge != header.notesBadge || last->reelsBadge != header.reelsBadge)
        rebuildTabs(header);
    facts_->setText(header.facts);
    addMyName_->setVisible(header.addMyName);
    exportAll_->setEnabled(header.exportAllEnabled);
    exportRow_->setVisible(header.exportText.has_value());
    exportText_->setText(header.exportText.value_or(QString()));
    exportBar_->setValue(header.exportProgress);
}

void RecordedLectureView::rebuildBack(const QString &title)
{
    delete back_;
    back_ = new BackButton(title, [this] { model_.setOpenLectureID(std::nullopt); });
    backRow_->insertWidget(0, back_);
}

void RecordedLectureView::rebuildTabs(const RecordedLectureHeader &header)
{
    delete tabs_;
    tabs_ = new UnderlineTabs({{RecordedLectureTexts::notes, header.notesBadge},
                               {RecordedLectureTexts::reels, header.reelsBadge},
                               {RecordedLectureTexts::fullVideo, std::nullopt}});
    // The tabs must stand in the same order as the labels above and as the numeric values of
    // DetailTab, because tabChanged() uses int(tab) as the index.
    new UnderlineTabsOf<DetailTab>(tabs_, {DetailTab::notes, DetailTab::reels, DetailTab::video},
                                   [this] { return model_.detailTab(); },
                                   [this](const DetailTab &tab) { model_.setDetailTab(tab); });
    tabsRow_->insertWidget(0, tabs_);
}

// Spontaneous events come from the window system, for example when a minimised window is restored.
// They are skipped here and in hideEvent(), so minimising neither discards the tab nor stops
// playback. shown_ keeps appear() and disappear() strictly alternating.
void RecordedLectureView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous() && !shown_)
        appear();
}

void RecordedLectureView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous() && shown_)
        disappear();
}

void RecordedLectureView::appear()
{
    // Set before anything else, because setDetailTab() below can lead to tabChanged(), which
    // builds content only while this is true.
    shown_ = true;
    const std::optional<Lecture> lecture = store_.lecture(lectureID_);
    if (!lecture)
        return;
    title_->setText(lecture->title);
    // A long title shows from its start.
    title_->setCursorPosition(0);
    if (const auto movie = lecture->movieURL())
        playback_->showOriginal(*movie);
    // Only the notes tab gives way to the video; a reels tab that is already selected stays.
    if (model_.detailTab() == DetailTab::notes && opensOnFullVideo(*lecture, model_))
        model_.setDetailTab(DetailTab::video);
    // Does nothing if the tab change above has already built this content.
    showTab(model_.detailTab());
}

// The order matters: clearing shown_ stops tab signals from building new content, the title is
// stored, the widgets using the playback are deleted, and only then does it stop.
void RecordedLectureView::disappear()
{
    shown_ = false;
    rename();
    showTab(std::nullopt);
    playback_->stop();
}

// Runs for hidden views too: the player is paused when the tab isn't the video and the tab strip
// is brought into line, but content waits for appear(). tabs_ can still be null if the lecture was
// missing from the start.
void RecordedLectureView::tabChanged()
{
    const DetailTab tab = model_.detailTab();
    if (tab != DetailTab::video)
        playback_->player().pause();
    if (tabs_ && tabs_->selectedIndex() != int(tab))
        tabs_->setSelectedIndex(int(tab), true);
    if (shown_)
        showTab(tab);
}

void RecordedLectureView::showTab(std::optional<DetailTab> tab)
{
    // The same tab is left alone only if its content exists; nullopt needs none. This keeps
    // repeated calls from throwing away a tab's widgets and their state.
    if (tab == contentTab_ && (content_ || !tab))
        return;
    delete content_;
    // Cleared at once, so videoPane() sees null and not a deleted widget while the next tab is
    // being built.
    content_ = nullptr;
    contentTab_ = tab;
    if (!tab)
        return;
    switch (*tab) {
    case DetailTab::notes:
    {
        auto *notes = new RecordedNotesTab(model_, store_, scheduler_, lectureIDText_,
                                           [this](double source) { watch(source); });
        if (seams_.chooseFile)
            notes->setSaveFileChooser(seams_.chooseFile);
        content_ = notes;
        break;
    }
    case DetailTab::reels:
        content_ = new RecordedReelsTab(model_, store_, scheduler_, lectureIDText_);
        break;
    case DetailTab::video: {
        content_ = new QWidget;
        auto *row = new QHBoxLayout(content_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        // The pane and the transcript panel get the same playback, so both work with one player.
        row->addWidget(new VideoPane(model_, store_, scheduler_, lectureIDText_,
                                     VideoPane::Shared{*playback_, picture_, videoState_, seams_.chooseFile}),
                       1);
        row->addWidget(verticalHairline());
        auto *panel = new TranscriptPanel(model_, store_, scheduler_, lectureIDText_, *playback_);
        panel->setFixedWidth(kTranscriptWidth);
        row->addWidget(panel);
        break;
    }
    }
    contentBox_->addWidget(content_);
}

void RecordedLectureView::rename()
{
    const std::optional<Lecture> lecture = store_.lecture(lectureID_);
    if (!lecture)
        return;
    const std::optional<QString> renamed = renamedTitle(title_->text(), lecture->title);
    if (renamed) {
        const QString title = *renamed;
        // Changes only the title inside the store's own record, so the copy read above doesn't
        // overwrite other fields.
        store_.update(lectureID_, [title](Lecture &l) { l.title = title; });
    } else if (title_->text().trimmed().isEmpty()) {
        // A lecture can't lose its title: a blank field goes back to the stored one.
        title_->setText(lecture->title);
    }
}

void RecordedLectureView::exportAll()
{
    // Checked again although the button is disabled during an export, because its state follows
    // the model only through refresh().
    if (model_.exportJob())
        return;
    FolderRequest request;
    request.title = RecordedLectureTexts::exportAll;
    request.acceptLabel = RecordedLectureTexts::exportHere;
    request.startFolder = QDir::homePath();
    request.message = RecordedLectureTexts::exportMessage;
    // The answer arrives through a callback, possibly after the view is gone; QPointer turns null
    // when that happens.
    QPointer<RecordedLectureView> guard(this);
    const QUuid id = lectureID_;
    seams_.chooseFolder(this, request, [guard, id](std::optional<QString> folder) {
        if (!guard || !folder)
            return;
        // Looked up again when the folder is chosen, so the export uses the lecture as it is then
        // and is skipped if it has been removed.
        if (const std::optional<Lecture> lecture = guard->store_.lecture(id))
            guard->model_.exportAll(*lecture, *folder);
    });
}

// The tab comes first, so tabChanged() can build the video pane before the playback moves. If the
// video tab is already open, only the position changes.
void RecordedLectureView::watch(double source)
{
    model_.setDetailTab(DetailTab::video);
    playback_->jump(source);
}

} // namespace qs
