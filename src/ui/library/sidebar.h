#pragma once

#include "app/app_types.h"
#include "ui/kit/refresh_gate.h"
#include "ui/kit/symbol.h"

#include <QAbstractButton>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace qs {

class AppModel;
class LectureStore;
class LinkButton;
class TextLabel;

struct SidebarTexts {
    static inline const QString saving = QStringLiteral("Saving your class…");
    static inline const QString recording = QStringLiteral("Recording");
    static inline const QString paused = QStringLiteral("Paused");
    static inline const QString stop = QStringLiteral("Stop");
};

// What stands at the foot of the sidebar above the account card.
enum class SidebarFoot { none, saving, status };

namespace SidebarPresenter {
QString label(SidebarItem item);
Symbol icon(SidebarItem item);
// Classes, classes with notes, or reels; 0 while the empty library shows;
// none for settings.
std::optional<int> count(SidebarItem item, const LectureStore &store, bool showsEmptyLibrary);
// The label, then ", " and the count whenever there is one (0 included).
QString accessibleName(SidebarItem item, std::optional<int> count);
// The number at the row's end: only counts of at least 1.
std::optional<QString> countText(std::optional<int> count);
SidebarFoot foot(const RecordingPhase &phase);
QString statusTitle(const RecordingPhase &phase);
} // namespace SidebarPresenter

// One row of the sidebar: icon, label and count in a capsule, highlighted
// while selected and tinted while hovered.
class SidebarButton : public QAbstractButton {
    Q_OBJECT
public:
    SidebarButton(SidebarItem item, std::optional<int> count, bool selected, QWidget *parent = nullptr);

    SidebarItem item() const { return item_; }
    std::optional<int> count() const { return count_; }
    bool isSelected() const { return selected_; }
    bool isHovered() const { return hovering_; }
    void setCount(std::optional<int> count);
    void setSelected(bool selected);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // Checked only mirrors the selection for assistive technology: a click never toggles it.
    void nextCheckState() override {}
    bool hitButton(const QPoint &pos) const override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void updateAccessibility();

    SidebarItem item_;
    std::optional<int> count_;
    bool selected_;
    bool hovering_ = false;
};

// The recording block: a dot, "Recording" or "Paused", the time so far and "Stop".
class RecordingSidebarStatus : public QWidget {
    Q_OBJECT
public:
    explicit RecordingSidebarStatus(AppModel &model, QWidget *parent = nullptr);
    LinkButton *stopButton() const { return stop_; }
    QString title() const;
    QString timeText() const { return time_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    AppModel &model_;
    LinkButton *stop_;
    QString time_;
    QString shownTitle_;
};

// The left column of the main window: wordmark, the four rows, and at the foot
// the saving line or the recording block and the account card.
class Sidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 232;

    // account: the account card at the foot, owned by the sidebar; none leaves it out.
    Sidebar(AppModel &model, LectureStore &store, QWidget *account = nullptr, QWidget *parent = nullptr);

    SidebarButton *button(SidebarItem item) const;
    TextLabel *savingLine() const { return saving_; }
    RecordingSidebarStatus *status() const { return status_; }
    RefreshGate *gate() const { return gate_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct State {
        std::array<std::optional<int>, 4> counts;
        SidebarItem selected = SidebarItem::library;
        SidebarFoot foot = SidebarFoot::none;
        bool operator==(const State &) const = default;
    };
    void refresh();

    AppModel &model_;
    LectureStore &store_;
    std::array<SidebarButton *, 4> buttons_{};
    TextLabel *saving_;
    RecordingSidebarStatus *status_;
    RefreshGate *gate_;
    Presented<State> presented_;
};

} // namespace qs
