/*
 * Shows one class of the library by reading it afresh from the store on each refresh and pushing
 * the differences into the widgets. Changes of the store, the sidebar or the detail tab reach
 * refresh() through the gate, while user edits go the other way, into the store or the app model.
 * The constructor builds the fixed frame first and then calls refresh(), which makes the back
 * button, the tab bar and the tab content. Those three are deleted and made again when their input
 * changes, so pointers taken from their getters are short-lived.
 */
#include "ui/lecture/sample_class_view.h"

#include "app/app_model.h"
#include "design/color_token.h"
#include "design/type_style.h"
#include "library/format.h"
#include "library/lecture_store.h"
#include "ui/kit/primary_button.h"
#include "ui/kit/refresh_gate.h"
#include "ui/kit/segmented_pills.h"
#include "ui/kit/text.h"
#include "ui/kit/text_label.h"
#include "ui/lecture/back_button.h"
#include "ui/lecture/full_video_tab.h"
#include "ui/lecture/sample_notes_tab.h"
#include "ui/lecture/sample_reels_tab.h"
#include "ui/views/script_toggle.h"
#include "ui/views/setting_row.h"
#include "ui/views/underline_tabs.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qs {

namespace SampleClass {

QString backTitle(SidebarItem sidebar)
{
    return sidebar == SidebarItem::notes ? QStringLiteral("Notes") : QStringLiteral("Library");
}

std::vector<Tab> tabs(const Lecture &lecture)
{
    // The badge counts lecture.reels, while exportText() counts keptReels(), so the two numbers
    // need not agree. Zero reels give no badge rather than "0".
    const qsizetype reels = lecture.reels.size();
    return {
        {DetailTab::notes, QStringLiteral("Notes"),
         lecture.notesMode == NotesMode::basic ? std::optional(QStringLiteral("Basic")) : std::nullopt},
        {DetailTab::reels, QStringLiteral("Reels"), reels > 0 ? std::optional(QString::number(reels)) : std::nullopt},
        {DetailTab::video, QStringLiteral("Full video"), std::nullopt},
    };
}

std::pair<Symbol, QString> notesFact(NotesMode mode)
{
    return mode == NotesMode::basic ? std::pair{Symbol::docText, QStringLiteral("Basic notes")}
                                    : std::pair{Symbol::sparkles, QStringLiteral("AI notes")};
}

QString exportText(const Lecture &lecture, const QString &outputFolder)
{
    return QStringLiteral("Exported notes, ") +
           countNoun(lecture.keptReels().size(), QStringLiteral("reel"), QStringLiteral("reels")) +
           QStringLiteral(", video and captions to ") + outputFolder;
}

} // namespace SampleClass

namespace {

constexpr int kSide = 32;
constexpr int kTop = 24;
constexpr double kIconGap = 6;

const QString kPlaceholder = QStringLiteral("Lecture title");
const QString kRename = QStringLiteral("Click to rename");
const QString kExportAll = QStringLiteral("Export all");
const QString kDot = QStringLiteral("·");

// A symbol and a text in the small muted style, 6 apart.
class FactLabel : public QWidget {
public:
    FactLabel(Symbol symbol, QWidget *parent) : QWidget(parent), symbol_(symbol)
    {
        // The layout gives the label exactly its sizeHint(), which is why setContent() must call
        // updateGeometry() when the text changes.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    void setContent(Symbol symbol, const QString &text)
    {
        // Each refresh calls this, so unchanged content returns before any new layout or repaint.
        if (symbol == symbol_ && text == text_)
            return;
        symbol_ = symbol;
        text_ = text;
        setAccessibleName(text);
        updateGeometry();
        update();
    }
    const QString &text() const { return text_; }
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        // Rounded up so the last glyph is not cut: an icon of 11.2, the gap of 6 and a text of
        // 80.5 make 97.7, which becomes 98.
        return QSize(int(std::ceil(iconSide() + kIconGap + metrics.horizontalAdvance(text_))),
                     int(std::ceil(std::max(metrics.height(), iconSide()))));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFontMetricsF metrics(font());
        const double side = iconSide();
        paintSymbol(painter, symbol_, SymbolWeight::medium, QRectF(0, (height() - side) / 2, side, side),
                    Palette::muted());
        painter.setFont(font());
        painter.setPen(Palette::muted());
        // drawText() takes the baseline, not the top, hence the ascent. With a widget 20 high, a
        // line height of 16 and an ascent of 12, the baseline lies at 2 + 12 = 14.
        painter.drawText(QPointF(side + kIconGap, (height() - metrics.height()) / 2 + metrics.ascent()), text_);
    }

private:
    // Hides QWidget::font() inside this class, so measuring and painting share one font and
    // sizeHint() fits what is drawn.
    QFont font() const { return textStyle(TypeStyle::small, typeScale(this)); }
    // The small image scale beside the text.
    double iconSide() const { return symbolSide(font().pixelSize() * 0.85); }

    Symbol symbol_;
    QString text_;
};

std::vector<UnderlineTabs::Item> itemsOf(const std::vector<SampleClass::Tab> &tabs)
{
    std::vector<UnderlineTabs::Item> items;
    for (const SampleClass::Tab &tab : tabs)
        items.push_back({tab.title, tab.badge});
    return items;
}

// The result is used as a position among the items from SampleClass::tabs(), so that list and
// allDetailTabs must keep the same order. A tab missing from allDetailTabs gives no selection.
std::optional<int> indexOf(DetailTab tab)
{
    for (size_t i = 0; i < allDetailTabs.size(); ++i)
        if (allDetailTabs[i] == tab)
            return int(i);
    return std::nullopt;
}

} // namespace

SampleClassView::SampleClassView(AppModel &model, LectureStore &store, Scheduler &scheduler,
                                 const QString &lectureId, QWidget *parent)
    : QWidget(parent), model_(model), store_(store), scheduler_(scheduler), lectureKey_(lectureId),
      lectureId_(QUuid::fromString(lectureId)), gate_(new RefreshGate(this, [this] { refresh(); }))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Everything visible sits in this one child, so refresh() can hide the whole screen when the
    // class is gone while the view itself stays.
    body_ = new QWidget(this);
    outer->addWidget(body_);

    auto *column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());

    tabsRow_ = new QWidget(body_);
    auto *tabsLayout = new QHBoxLayout(tabsRow_);
    tabsLayout->setContentsMargins(kSide, kTop, kSide, 0);
    // The stretch stays last; showTabs() inserts the tab bar at index 0, before it, which keeps
    // the bar on the left.
    tabsLayout->addStretch(1);
    column->addWidget(tabsRow_);
    column->addWidget(new RowDivider(body_));
    contentLayout_ = new QVBoxLayout;
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(contentLayout_, 1);

    // The three sources of what refresh() reads: the class, the sidebar item for the back title
    // and the chosen tab. A new input to refresh() needs its own watch here.
    gate_->watch(&store_, &LectureStore::lecturesChanged);
    gate_->watch(&model_, &AppModel::sidebarChanged);
    gate_->watch(&model_, &AppModel::detailTabChanged);
    // Runs once directly, after every widget it touches exists, so the screen is filled before the
    // first signal.
    refresh();
}

SampleClassView::~SampleClassView() = default;

QWidget *SampleClassView::buildHeader()
{
    auto *header = new QWidget(body_);
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(kSide, kTop, kSide, 0);
    column->setSpacing(16);

    backRow_ = new QHBoxLayout;
    backRow_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(backRow_);
    // As in the tabs row, the back button is inserted at index 0, before this stretch.
    backRow_->addStretch(1);

    title_ = new QLineEdit(header);
    title_->setFrame(false);
    title_->setPlaceholderText(kPlaceholder);
    title_->setAccessibleName(kPlaceholder);
    title_->setToolTip(kRename);
    title_->setFont(textStyle(TypeStyle::h1, typeScale(this)));
    title_->setTextMargins(0, 0, 0, 0);
    title_->setContentsMargins(0, 0, 0, 0);
    QPalette palette = title_->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Palette::ink());
    palette.setColor(QPalette::PlaceholderText, Palette::muted());
    title_->setPalette(palette);
    title_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Every keystroke is stored as typed: no trimming, an empty title stays empty.
    connect(title_, &QLineEdit::textEdited, this, [this](const QString &text) {
        // textEdited fires for the user's typing only, so the setText() in refresh() does not
        // write back to the store. The text is captured by value, as the lambda's own copy.
        store_.update(lectureId_, [text](Lecture &lecture) { lecture.title = text; });
    });

    facts_ = new QWidget(header);
    auto *facts = new QHBoxLayout(facts_);
    facts->setContentsMargins(0, 0, 0, 0);
    facts->setSpacing(12);
    // showFacts() finds these labels by position: items 0, 2 and 4 are FactLabels, 1 and 3 are the
    // dots. Adding or moving an item here means changing the indexes there, since the casts are
    // unchecked.
    facts->addWidget(new FactLabel(Symbol::calendar, facts_), 0, Qt::AlignVCenter);
    facts->addWidget(new TextLabel(kDot, TypeStyle::small, ColorToken::muted, facts_), 0, Qt::AlignVCenter);
    facts->addWidget(new FactLabel(Symbol::clock, facts_), 0, Qt::AlignVCenter);
    facts->addWidget(new TextLabel(kDot, TypeStyle::small, ColorToken::muted, facts_), 0, Qt::AlignVCenter);
    facts->addWidget(new FactLabel(Symbol::sparkles, facts_), 0, Qt::AlignVCenter);
    facts->addStretch(1);

    auto *titleBlock = new QVBoxLayout;
    titleBlock->setContentsMargins(0, 0, 0, 0);
    titleBlock->setSpacing(8);
    titleBlock->addWidget(title_);
    titleBlock->addWidget(facts_);

    script_ = new ScriptToggle(
        [this] {
            // Read from the store at each call, so the toggle holds no copy of the script; the
            // fallback only matters once the class is gone.
            const std::optional<Lecture> lecture = store_.lecture(lectureId_);
            return lecture ? lecture->script : CaptionScript::hinglish;
        },
        [this](const CaptionScript &script) {
            store_.update(lectureId_, [script](Lecture &lecture) { lecture.script = script; });
        },
        false, header);
    export_ = new PrimaryButton(kExportAll, Symbol::squareAndArrowUp, ControlSize::regular, header);
    connect(export_, &QAbstractButton::clicked, this, &SampleClassView::exportAll);

    // The title block is the flexible part; the spacer's 16 sits between two gaps of 24.
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    // With no spacing of its own the row shows exactly the gaps added below: 64 before the script
    // toggle and 24 before the button.
    row->setSpacing(0);
    row->addLayout(titleBlock, 1);
    row->addSpacing(24 + 16 + 24);
    row->addWidget(script_, 0, Qt::AlignBottom);
    row->addSpacing(24);
    row->addWidget(export_, 0, Qt::AlignBottom);
    column->addLayout(row);
    return header;
}

void SampleClassView::flush()
{
    gate_->flush();
}

void SampleClassView::refresh()
{
    const std::optional<Lecture> lecture = store_.lecture(lectureId_);
    // A class missing from the store hides the body and leaves the widgets with their last
    // content; if it returns, the next refresh shows it again.
    body_->setVisible(lecture.has_value());
    if (!lecture)
        return;
    // Set only when it differs, so focus and cursor stay while typing.
    if (title_->text() != lecture->title) {
        // setText() puts the cursor at the end, which would disturb typing in the middle of the
        // title. After a keystroke the store already holds the same text, so this branch is
        // skipped.
        title_->setText(lecture->title);
        if (!title_->hasFocus())
            title_->setCursorPosition(0); // a long title shows its start
    }
    // Only an outside change moves the pills; a click slides them itself.
    const auto script = std::find(allCaptionScripts.begin(), allCaptionScripts.end(), lecture->script);
    // The distance from the start of allCaptionScripts is the pill's index, so the third script
    // gives 2. The pills must therefore follow the order of that list.
    if (script_->pills()->selectedIndex() != int(script - allCaptionScripts.begin()))
        script_->refresh();

    const QString back = SampleClass::backTitle(model_.sidebar());
    if (!back_ || back_->title() != back) {
        // The title is given to the button when it is made, so a new title means a new button.
        // Deleting the old one also takes it out of backRow_, and on the first run back_ is null,
        // which delete ignores.
        delete back_;
        back_ = new BackButton(back, [this] { model_.setOpenLectureID(std::nullopt); }, body_);
        backRow_->insertWidget(0, back_);
    }
    showFacts(*lecture);
    showTabs(SampleClass::tabs(*lecture));
    showTab(model_.detailTab());
}

void SampleClassView::showFacts(const Lecture &lecture)
{
    auto *layout = facts_->layout();
    const auto [modeSymbol, modeText] = SampleClass::notesFact(lecture.notesMode);
    // The date is formatted against the app model's clock, not the system time, so it follows
    // whatever clock the model holds.
    static_cast<FactLabel *>(layout->itemAt(0)->widget())
        ->setContent(Symbol::calendar, Format::recordedDate(lecture.recordedAt, model_.clock().now()));
    static_cast<FactLabel *>(layout->itemAt(2)->widget())->setContent(Symbol::clock, Format::duration(lecture.duration));
    static_cast<FactLabel *>(layout->itemAt(4)->widget())->setContent(modeSymbol, modeText);
}

void SampleClassView::showTabs(const std::vector<SampleClass::Tab> &tabs)
{
    // The tabs are made anew only when a title or badge changes.
    QStringList key;
    // A basic class with two reels gives "Notes\nBasic", "Reels\n2" and "Full video\n", joined by
    // tab characters. A missing badge counts as an empty one, which is unambiguous because
    // SampleClass::tabs() makes no empty badges.
    for (const SampleClass::Tab &tab : tabs)
        key << tab.title + QLatin1Char('\n') + tab.badge.value_or(QString());
    const QString joined = key.join(QLatin1Char('\t'));
    if (tabs_ && tabsKey_ == joined) {
        // With the same titles and badges only the selection can differ. The check leaves the bar
        // alone when it already stands on the model's tab, as after a click on it.
        if (tabs_->selectedIndex() != indexOf(model_.detailTab()))
            tabs_->setSelectedIndex(indexOf(model_.detailTab()), true);
        return;
    }
    // Deleting the bar removes it from the row's layout, so the new one can take index 0 again.
    // tabsKey_ must be set along with tabs_, or the next refresh would compare against the wrong
    // bar.
    delete tabs_;
    tabs_ = new UnderlineTabs(itemsOf(tabs), indexOf(model_.detailTab()), tabsRow_);
    tabsKey_ = joined;
    static_cast<QHBoxLayout *>(tabsRow_->layout())->insertWidget(0, tabs_);
    // Ties the bar to the app model: the current tab is read from it and a chosen one written to
    // it. The content then changes through detailTabChanged and showTab(), not from here.
    new UnderlineTabsOf<DetailTab>(
        tabs_, std::vector<DetailTab>(allDetailTabs.begin(), allDetailTabs.end()), [this] { return model_.detailTab(); },
        [this](const DetailTab &tab) { model_.setDetailTab(tab); });
}

void SampleClassView::showTab(DetailTab tab)
{
    // Most refreshes do not change the tab, and keeping the view preserves what it holds, such as
    // its scroll position.
    if (shownTab_ == tab && content_)
        return;
    // The old view is destroyed before the new one is made, so anything it kept only in itself is
    // lost on a switch.
    delete content_;
    switch (tab) {
    case DetailTab::notes: content_ = new NotesTab(model_, store_, scheduler_, lectureKey_, body_); break;
    case DetailTab::reels: content_ = new ReelsTab(model_, store_, scheduler_, lectureKey_, body_); break;
    case DetailTab::video: content_ = new FullVideoTab(model_, store_, scheduler_, lectureKey_, body_); break;
    }
    // Set together with content_, as the early return above relies on both describing the same
    // view.
    shownTab_ = tab;
    contentLayout_->addWidget(content_);
}

void SampleClassView::exportAll()
{
    // The class is read at click time, so the count in the toast is current; a class that is gone
    // gives no toast.
    if (const std::optional<Lecture> lecture = store_.lecture(lectureId_))
        model_.show(SampleClass::exportText(*lecture, model_.outputFolder()), ToastKind::success);
}

} // namespace qs
