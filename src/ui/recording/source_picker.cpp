/*
 * Shows the current capture source as a header row and unfolds a list of the sources beneath it.
 * Model changes come in through refresh(), which rebuilds rows when the source list changed and
 * then updates their check marks; a click on a row goes through choose() into the model and folds
 * the list. The height is animated separately: setUnfolded() and refresh() set a target, and
 * placeList() applies each value on the way. unfolded_ records the wanted state, which differs
 * from what is visible while the list is moving.
 */
#include "ui/recording/source_picker.h"

#include "design/color_token.h"
#include "design/motion.h"
#include "design/shape.h"
#include "ui/recording/recording_texts.h"

#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qs {
namespace {

// The pitch of a row, not its height: the widget gets 50 - 2 = 48 and the layout's spacing
// supplies the rest.
constexpr int kRowHeight = 50;
constexpr int kListPadding = 4;
constexpr int kListRowSpacing = 2;
constexpr int kMaximumList = 208;
constexpr double kListRadius = 12;
constexpr double kListBorder = 1.5;

// The list's frame: a surface rounded rectangle behind the scrolling rows
// and its ink outline over them.
class ListFrame : public QWidget {
public:
    explicit ListFrame(QScrollArea *scroll) : outline_(new Outline(this))
    {
        auto *box = new QVBoxLayout(this);
        box->setContentsMargins(2, 1, 2, 1);
        box->addWidget(scroll);
        // The outline lies over the rows, so without this it would take their clicks.
        outline_->setAttribute(Qt::WA_TransparentForMouseEvents);
        outline_->raise();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(roundedRectPath(rect(), kListRadius, CornerStyle::continuous), Palette::surface());
    }
    void resizeEvent(QResizeEvent *) override
    {
        // The outline is in no layout, so its size has to follow the frame by hand.
        outline_->setGeometry(rect());
        outline_->raise();
    }

private:
    class Outline : public QWidget {
    public:
        using QWidget::QWidget;

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            paintInkBorderedStroke(painter, rect(), kListRadius, kListBorder, Palette::ink());
        }
    };
    Outline *outline_;
};

} // namespace

namespace SourcePickerPresenter {

int listHeight(int sourceCount)
{
    // Four sources need 4 * 48 for rows, 3 * 2 for gaps, 8 for padding and 2 for the frame's
    // margins: 208, the same as 4 * 50 + 8 and exactly the maximum. Five would give 258 and are
    // cut to 208, so the list scrolls. Zero or a negative count gives 8.
    return std::min(kRowHeight * std::max(sourceCount, 0) + 8, kMaximumList);
}

SourceRowState header(const std::optional<CaptureSourceInfo> &current, bool unfolded)
{
    // The header is never marked as selected; its chevron takes the place of a check mark.
    return {current, false, unfolded ? Symbol::chevronUp : Symbol::chevronDown};
}

QString headerLabel(const std::optional<CaptureSourceInfo> &current)
{
    return RecordingTexts::sourceLabel + (current ? current->name : RecordingTexts::noSource);
}

std::vector<SourceRowState> rows(const QList<CaptureSourceInfo> &sources, const std::optional<CaptureSourceInfo> &current)
{
    std::vector<SourceRowState> list;
    // Sources are matched by id, so a changed name or detail doesn't lose the check mark. Without
    // a current source no row is checked.
    for (const CaptureSourceInfo &source : sources)
        list.push_back({source, current && current->id == source.id, std::nullopt});
    return list;
}

} // namespace SourcePickerPresenter

// Members are initialised in the order the class declares them, and this list depends on it:
// scroll_ must exist before the frame that wraps it, and listContent_ before its layout.
SourcePicker::SourcePicker(AppModel &model, QWidget *parent)
    : QWidget(parent), model_(model), header_(new SourceRow(SourcePickerPresenter::header(model.currentSource(), false))),
      scroll_(new QScrollArea), list_(new ListFrame(scroll_)), listContent_(new QWidget), listLayout_(new QVBoxLayout(listContent_)),
      gate_(new RefreshGate(this, [this] { refresh(); }))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(header_);
    column->addWidget(list_);

    listLayout_->setContentsMargins(kListPadding, kListPadding, kListPadding, kListPadding);
    listLayout_->setSpacing(kListRowSpacing);
    // The stretch takes spare height so that rows stay at the top. It must remain the last item.
    listLayout_->addStretch(1);
    listContent_->setAutoFillBackground(false);
    scroll_->setWidget(listContent_);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setAutoFillBackground(false);
    list_->setFixedHeight(0);
    list_->hide();

    connect(header_, &QAbstractButton::clicked, this, [this] { setUnfolded(!unfolded_); });
    connect(&unfold_, &Animator::valueChanged, this, [this](double value) { placeList(value); });

    gate_->watch(&model, &AppModel::sourcesChanged);
    gate_->watch(&model, &AppModel::selectedSourceIDChanged);
    // Builds the first rows, as the watched signals only tell of later changes.
    refresh();
}

int SourcePicker::listHeight() const
{
    // isHidden() asks whether the list itself was hidden, so the height is right even when the
    // picker's window isn't on screen yet.
    return list_->isHidden() ? 0 : list_->height();
}

void SourcePicker::setUnfolded(bool unfolded)
{
    if (unfolded == unfolded_)
        return;
    unfolded_ = unfolded;
    header_->setState(SourcePickerPresenter::header(model_.currentSource(), unfolded_));
    const double target = unfolded_ ? SourcePickerPresenter::listHeight(int(model_.sources().size())) : 0;
    unfold_.animateTo(target, Motion::spring());
    // Applied at once, so an unfolding list becomes visible before the animator reports its first
    // value. unfolded_ has to be set by then, because placeList() reads it.
    placeList(unfold_.value());
}

void SourcePicker::placeList(double height)
{
    // A spring can swing past its target, so a value below zero is held at 0 when the list folds.
    const int h = std::max(0, int(std::lround(height)));
    list_->setFixedHeight(h);
    // A folding list stays visible until its height rounds to 0; an unfolding one is visible from
    // height 0.
    list_->setVisible(h > 0 || unfolded_);
}

void SourcePicker::refresh()
{
    const std::optional<CaptureSourceInfo> current = model_.currentSource();
    header_->setState(SourcePickerPresenter::header(current, unfolded_));
    header_->setAccessibleName(SourcePickerPresenter::headerLabel(current));

    const QList<CaptureSourceInfo> &sources = model_.sources();
    if (presentedSources_.update(sources)) {
        // Deleting a row also takes it out of the layout, which leaves the stretch alone at the
        // end.
        for (SourceRow *row : rows_)
            delete row;
        rows_.clear();
        for (const CaptureSourceInfo &source : sources) {
            // Made unchecked; the loop at the end of refresh() sets the real selection for new and
            // kept rows alike.
            auto *row = new SourceRow({source, false, std::nullopt});
            const QString id = source.id;
            connect(row, &QAbstractButton::clicked, this, [this, id] { choose(id); });
            // rows_.size() is the number of rows placed so far, so the index lands after them and
            // before the stretch.
            listLayout_->insertWidget(int(rows_.size()), row);
            row->setFixedHeight(kRowHeight - kListRowSpacing);
            rows_.push_back(row);
        }
        // A folded list needs no new target, since setUnfolded() works it out when the list opens.
        if (unfolded_)
            unfold_.animateTo(SourcePickerPresenter::listHeight(int(sources.size())), Motion::spring());
    }
    const std::vector<SourceRowState> states = SourcePickerPresenter::rows(sources, current);
    for (size_t i = 0; i < states.size() && i < rows_.size(); ++i)
        rows_[i]->setState(states[i]);
}

void SourcePicker::choose(const QString &id)
{
    // Stored before folding, because setUnfolded() reads the current source again for the header.
    // Choosing the row that is already current still folds the list.
    model_.setSelectedSourceID(id);
    setUnfolded(false);
}

} // namespace qs
