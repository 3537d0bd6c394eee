#pragma once

#include "app/app_model.h"
#include "ui/kit/animator.h"
#include "ui/kit/refresh_gate.h"
#include "ui/recording/source_row.h"

#include <QWidget>

#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace qs {

namespace SourcePickerPresenter {
// 50 per source plus 8, at most 208: four sources fit without scrolling.
int listHeight(int sourceCount);
SourceRowState header(const std::optional<CaptureSourceInfo> &current, bool unfolded);
// "Recording source: " and the current source's name, or "none".
QString headerLabel(const std::optional<CaptureSourceInfo> &current);
// One row per source, in order; the current one is checked.
std::vector<SourceRowState> rows(const QList<CaptureSourceInfo> &sources,
                                 const std::optional<CaptureSourceInfo> &current);
} // namespace SourcePickerPresenter

// The current capture source as a header row that unfolds into a scrolling
// list of every source. Choosing a row stores it in the app model and folds
// the list.
class SourcePicker : public QWidget {
    Q_OBJECT
public:
    explicit SourcePicker(AppModel &model, QWidget *parent = nullptr);

    bool isUnfolded() const { return unfolded_; }
    void setUnfolded(bool unfolded);
    SourceRow *header() const { return header_; }
    QScrollArea *scrollArea() const { return scroll_; }
    const std::vector<SourceRow *> &rows() const { return rows_; }
    // The list's height now, while it unfolds or folds.
    int listHeight() const;
    RefreshGate *gate() const { return gate_; }

private:
    void refresh();
    void choose(const QString &id);
    void placeList(double height);

    AppModel &model_;
    SourceRow *header_;
    QScrollArea *scroll_;
    QWidget *list_; // the frame around the scroll area
    QWidget *listContent_;
    QVBoxLayout *listLayout_;
    std::vector<SourceRow *> rows_;
    Animator unfold_;
    bool unfolded_ = false;
    RefreshGate *gate_;
    Presented<QList<CaptureSourceInfo>> presentedSources_;
};

} // namespace qs
