#pragma once

#include <QScrollArea>
#include <QStringList>

namespace qs {

class AppModel;
class LectureStore;
class SectionHeader;

struct StatesGalleryTexts {
    static inline const QString title = QStringLiteral("States everyone forgets");
    static inline const QString subtitle =
        QStringLiteral("Every error and edge state, with mock data. In the app they appear where they happen.");
    static inline const QString sampleReason = QStringLiteral("So Quillstead can record your board and slides.");
    static inline const QString processingTitle = QStringLiteral("Cutting your reels failed");
    static inline const QString processingMessage =
        QStringLiteral("One reel couldn't be rendered. Nothing you recorded was lost.");
    static inline const QString retry = QStringLiteral("Retry");
    // The group titles, in page order, as written; the page shows them upper-cased.
    static const QStringList &groups();
};

namespace StatesGalleryPresenter {
QString label(const QString &groupTitle);
constexpr qint64 sampleFreeBytes = 3'200'000'000;
constexpr double sampleShortClass = 52;
} // namespace StatesGalleryPresenter

// The group label: upper-cased caption, muted, tracked 0.6.
class GroupLabel : public QWidget {
    Q_OBJECT
public:
    explicit GroupLabel(const QString &text, QWidget *parent = nullptr);
    const QString &text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont font() const;
    QString text_;
};

// Every error and edge state with mock data, one labelled group under the
// other, in a vertical scroll area.
class StatesGalleryView : public QScrollArea {
    Q_OBJECT
public:
    StatesGalleryView(AppModel &model, LectureStore *store, QWidget *parent = nullptr);

    SectionHeader *header() const { return header_; }
    const QList<GroupLabel *> &labels() const { return labels_; }
    // The sample widget of each group, in order.
    const QList<QWidget *> &samples() const { return samples_; }

private:
    SectionHeader *header_;
    QList<GroupLabel *> labels_;
    QList<QWidget *> samples_;
};

} // namespace qs
