#pragma once

#include "design/color_token.h"
#include "design/type_style.h"

#include <QWidget>

#include <optional>
#include <vector>

namespace qs {

class Animator;

// A numbered vertical list of steps, each with a round marker (done, running,
// waiting or failed) joined to the next by a connector line. Rows are updated
// in place by position.
class ProgressSteps : public QWidget {
    Q_OBJECT
public:
    enum class StepState { done, active, pending, failed };

    struct Step {
        int id = 0;
        QString title;
        std::optional<QString> detail;
        StepState state = StepState::pending;
        friend bool operator==(const Step &, const Step &) = default;
    };

    // How a step's row is drawn.
    struct RowLook {
        TypeStyle titleStyle;
        ColorToken titleColor;
        ColorToken detailColor;
        ColorToken connector; // under this step's marker
    };
    static RowLook rowLook(StepState state);

    enum class Glyph { checkmark, arc, number, exclamationmark };
    struct MarkerLook {
        ColorToken fill;
        ColorToken outline;
        Glyph glyph;
    };
    static MarkerLook markerLook(StepState state);

    // "Step <n>: <title>, <done | in progress | waiting | failed>".
    static QString spokenLabel(int number, const QString &title, StepState state);

    explicit ProgressSteps(std::vector<Step> steps = {}, QWidget *parent = nullptr);

    const std::vector<Step> &steps() const { return steps_; }
    void setSteps(std::vector<Step> steps);
    // The row widget at a position, for tests and assistive technology.
    QWidget *row(int index) const;
    bool isSpinning(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutRows();

    std::vector<Step> steps_;
    std::vector<QWidget *> rows_;
};

} // namespace qs
