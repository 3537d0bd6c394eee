#pragma once

#include "app/app_model.h"
#include "ui/kit/scheduler.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QUuid>
#include <QWidget>

#include <memory>
#include <optional>

namespace qs {

// What one catalogue screen reads, made for it alone: a sample app model
// (no recording engine) over the sample library or an empty one, its settings
// in a temporary file, one fixed moment as now and a scheduler that never
// moves. The model is made on first use, so screens without one make none.
class SampleContext {
public:
    enum class Library { sample, empty };

    explicit SampleContext(Library library = Library::sample);
    ~SampleContext();
    SampleContext(const SampleContext &) = delete;
    SampleContext &operator=(const SampleContext &) = delete;

    // The moment every screen takes as now, in UTC.
    static QDateTime now();

    AppModel &model();
    LectureStore &store() { return *model().store(); }
    ManualScheduler &scheduler() { return scheduler_; }

    // The identifier of the lecture at position of the store's list; throws
    // QsError when there is none.
    QUuid lectureAt(int position);
    // Opens the lecture at position, as the library would.
    void openLectureAt(int position);

    // A path inside the context's own temporary folder, for files a screen
    // would otherwise keep in the user's folders.
    QString temporaryPath(const QString &name) const { return folder_.filePath(name); }

private:
    Library library_;
    QTemporaryDir folder_;
    ManualScheduler scheduler_;
    std::unique_ptr<AppModel> model_;
};

// The frameless top-level window of one screen: the view fills it, and the
// context it reads lives as long as the window and goes after the view.
class ScreenHost : public QWidget {
    Q_OBJECT
public:
    ScreenHost(std::unique_ptr<SampleContext> context, QWidget *view);
    ~ScreenHost() override;

    QWidget *view() const { return view_; }

private:
    std::unique_ptr<SampleContext> context_;
    QWidget *view_;
};

} // namespace qs
