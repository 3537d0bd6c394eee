#pragma once

#include "capture/capture_catalog.h"
#include "ui/kit/symbol.h"

#include <QAbstractButton>

#include <memory>
#include <optional>

namespace qs {

class SourceThumbnail;

// What one row of the source picker shows.
struct SourceRowState {
    std::optional<CaptureSourceInfo> source;
    bool selected = false;
    std::optional<Symbol> trailing; // the header's chevron

    // "macwindow" for a window, "display" otherwise (also without a source).
    Symbol kindSymbol() const;
    // The source's name and detail, or the texts of no source.
    QString name() const;
    QString detail() const;
    bool operator==(const SourceRowState &) const = default;
};

// A capture source as a row: its thumbnail, kind symbol, name and detail, and
// a chevron (the picker's header) or a checkmark (the chosen source). The
// whole rectangle takes clicks.
class SourceRow : public QAbstractButton {
    Q_OBJECT
public:
    explicit SourceRow(SourceRowState state, QWidget *parent = nullptr);
    ~SourceRow() override;

    const SourceRowState &state() const { return state_; }
    void setState(const SourceRowState &state);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool hitButton(const QPoint &pos) const override;
    void paintEvent(QPaintEvent *event) override;

private:
    SourceRowState state_;
    std::unique_ptr<SourceThumbnail> thumbnail_; // painted into the row, never shown
};

} // namespace qs
