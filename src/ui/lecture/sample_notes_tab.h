/*
 * Declares a widget that shows one lecture twice, as drawn pages at a common zoom and as a column
 * of section editors, together with the banner offered over basic notes. The tab holds only the
 * lecture's id and borrows the model, store and scheduler by reference, so those three must
 * outlive it. Pages and editors are reconciled from a Lecture passed in, through two keyed columns
 * that the tab owns.
 */
#pragma once

#include "ui/kit/refresh_gate.h"
#include "ui/kit/scheduler.h"
#include "ui/lecture/section_editor.h"

#include <QUuid>
#include <QWidget>

#include <memory>

class QScrollArea;
class QVBoxLayout;

namespace qs {

// Only pointers and references to these appear below, so the bare names are enough; code that uses
// a returned button or label includes that widget's own header.
class AppModel;
class IconButton;
class LectureStore;
class NoWritingBanner;
class NotesSectionEditor;
class PDFSectionPage;
class PDFTitlePage;
class PrimaryButton;
class SecondaryButton;
class SectionHeader;
class TabularLabel;
class TextLabel;

struct SampleNotesTexts {
    static inline const QString makingAINotes = QStringLiteral("Making AI notes for this class…");
    static inline const QString basicTitle = QStringLiteral("These are basic notes");
    static inline const QString basicLine = QStringLiteral("Made on this computer, without AI.");
    static inline const QString makeAINotes = QStringLiteral("Make AI notes");
    // Ends in a space so that more text can follow it directly.
    static inline const QString savedTo = QStringLiteral("Saved notes.pdf to ");
};

// The zoom of the drawn pages: steps of a tenth between 0.5 and 1.6.
namespace SampleNotesZoom {
// The start value and both limits lie on the same grid of tenths: eight steps up lead from 0.8 to
// 1.6, three steps down to 0.5.
inline constexpr double kInitial = 0.8;
inline constexpr double kMinimum = 0.5;
inline constexpr double kMaximum = 1.6;
// Rounded to tenths first, so repeated steps never drift (0.8 + 8 × 0.1 is
// 1.6000000000000005), then held to the limits.
double zoomIn(double zoom);
double zoomOut(double zoom);
QString label(double zoom); // "80%"
} // namespace SampleNotesZoom

// The banner over basic sample notes, offering AI notes instead.
class BasicNotesBanner : public QWidget {
    Q_OBJECT
public:
    BasicNotesBanner(AppModel &model, LectureStore &store, Scheduler &scheduler, const QString &lectureId,
                     QWidget *parent = nullptr);
    PrimaryButton *button() const { return button_; }

private:
    // Has no initialiser, so the constructor must set it before button() is used.
    PrimaryButton *button_;
};

// The notes tab of a sample class: its A4 pages drawn from the lecture at the
// tab's zoom beside the editable sections; the buttons answer with toasts and
// write nothing.
class NotesTab : public QWidget {
    Q_OBJECT
public:
    NotesTab(AppModel &model, LectureStore &store, Scheduler &scheduler, const QString &lectureId,
             QWidget *parent = nullptr);

    double zoom() const { return zoom_; }
    void setZoom(double zoom);
    RefreshGate *gate() const { return gate_; }

    IconButton *zoomOutButton() const { return zoomOut_; }
    IconButton *zoomInButton() const { return zoomIn_; }
    TabularLabel *zoomLabel() const { return zoomLabel_; }
    TextLabel *pageCountLabel() const { return pageCount_; }
    PDFTitlePage *titlePage() const { return titlePage_; }
    QList<PDFSectionPage *> sectionPages() const;
    QList<NotesSectionEditor *> editors() const;
    BasicNotesBanner *basicBanner() const { return basicBanner_; }
    NoWritingBanner *noWritingBanner() const { return noWriting_; }
    SectionHeader *sectionsHeader() const { return header_; }
    SecondaryButton *regenerateButton() const { return regenerate_; }
    SecondaryButton *copyButton() const { return copy_; }
    PrimaryButton *exportButton() const { return export_; }
    QScrollArea *pagesArea() const { return pagesArea_; }

private:
    void buildPreview(QWidget *column);
    void buildSections(QWidget *column);
    void refresh();
    void reconcilePages(const Lecture &lecture);
    void reconcileEditors(const Lecture &lecture, bool showsSnapshot);

    AppModel &model_;
    LectureStore &store_;
    Scheduler &scheduler_;
    // The constructor receives the id as a string, but it is kept as a QUuid.
    QUuid lectureId_;
    double zoom_ = SampleNotesZoom::kInitial;
    // Unlike the pointers below it has no null default, so the constructor must set it before
    // gate() is called.
    RefreshGate *gate_;

    TextLabel *pageCount_ = nullptr;
    IconButton *zoomOut_ = nullptr;
    IconButton *zoomIn_ = nullptr;
    TabularLabel *zoomLabel_ = nullptr;
    QScrollArea *pagesArea_ = nullptr;
    QVBoxLayout *pages_ = nullptr;
    PDFTitlePage *titlePage_ = nullptr;
    // Destroyed with the tab's other members, which happens before the QWidget base deletes the
    // child widgets.
    std::unique_ptr<KeyedColumn<PDFSectionPage>> sectionPages_;

    BasicNotesBanner *basicBanner_ = nullptr;
    NoWritingBanner *noWriting_ = nullptr;
    SectionHeader *header_ = nullptr;
    std::unique_ptr<KeyedColumn<NotesSectionEditor>> editors_;
    SecondaryButton *regenerate_ = nullptr;
    SecondaryButton *copy_ = nullptr;
    PrimaryButton *export_ = nullptr;
};

} // namespace qs
