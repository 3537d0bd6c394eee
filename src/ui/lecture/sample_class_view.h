#pragma once

#include "app/app_types.h"
#include "library/lecture.h"
#include "ui/kit/symbol.h"

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <optional>
#include <vector>

class QHBoxLayout;
class QLineEdit;
class QVBoxLayout;

namespace qs {

class AppModel;
class BackButton;
class LectureStore;
class PrimaryButton;
class RefreshGate;
class Scheduler;
class ScriptToggle;
class TextLabel;
class UnderlineTabs;

// What the sample class screen shows, from the class and the app model.
namespace SampleClass {

struct Tab {
    DetailTab value;
    QString title;
    std::optional<QString> badge;
    bool operator==(const Tab &) const = default;
};

// "Notes" from the notes list, "Library" from everywhere else.
QString backTitle(SidebarItem sidebar);
// Notes ("Basic" for basic notes, sections or not), Reels (the count when
// there is one), Full video.
std::vector<Tab> tabs(const Lecture &lecture);
// "Basic notes" or "AI notes" with its symbol.
std::pair<Symbol, QString> notesFact(NotesMode mode);
// "Exported notes, 2 reels, video and captions to " and the folder setting as
// it is stored, "~" included.
QString exportText(const Lecture &lecture, const QString &outputFolder);

} // namespace SampleClass

// The screen of a class of the sample library: back link, the title to
// rename in place, the facts line, the caption script and "Export all", the
// tabs and the chosen tab. It keeps no state: title and script go through
// the store, the tab through the app model; "Export all" only shows a toast.
class SampleClassView : public QWidget {
    Q_OBJECT

public:
    SampleClassView(AppModel &model, LectureStore &store, Scheduler &scheduler, const QString &lectureId,
                    QWidget *parent = nullptr);
    ~SampleClassView() override;

    BackButton *backButton() const { return back_; }
    QLineEdit *titleField() const { return title_; }
    QWidget *factsLine() const { return facts_; }
    ScriptToggle *scriptToggle() const { return script_; }
    PrimaryButton *exportButton() const { return export_; }
    UnderlineTabs *tabs() const { return tabs_; }
    // The chosen tab's view, made anew each time the tab is chosen.
    QWidget *tabContent() const { return content_; }
    std::optional<DetailTab> shownTab() const { return shownTab_; }

    // Applies a pending refresh at once.
    void flush();

private:
    QWidget *buildHeader();
    void refresh();
    void showFacts(const Lecture &lecture);
    void showTabs(const std::vector<SampleClass::Tab> &tabs);
    void showTab(DetailTab tab);
    void exportAll();

    AppModel &model_;
    LectureStore &store_;
    Scheduler &scheduler_;
    QString lectureKey_;
    QUuid lectureId_;
    RefreshGate *gate_;

    QWidget *body_ = nullptr;
    QHBoxLayout *backRow_ = nullptr;
    BackButton *back_ = nullptr;
    QLineEdit *title_ = nullptr;
    QWidget *facts_ = nullptr;
    ScriptToggle *script_ = nullptr;
    PrimaryButton *export_ = nullptr;
    QWidget *tabsRow_ = nullptr;
    UnderlineTabs *tabs_ = nullptr;
    QString tabsKey_; // the titles and badges tabs_ was made with
    QVBoxLayout *contentLayout_ = nullptr;
    QWidget *content_ = nullptr;
    std::optional<DetailTab> shownTab_;
};

} // namespace qs
