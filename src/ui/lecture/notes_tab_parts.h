#pragma once

#include "ui/lecture/section_editor.h"

#include <QList>
#include <QMargins>
#include <QUuid>

#include <memory>

class QHBoxLayout;
class QWidget;

namespace qs {

class AppModel;
class IconButton;
class NoWritingBanner;
class PrimaryButton;
class SecondaryButton;
class SectionHeader;
class TextLabel;
struct Lecture;

// The bar over a notes PDF: its name and page count, then the zoom buttons
// with the readout, when there is one, between them.
struct NotesPDFToolbar {
    QHBoxLayout *layout;
    TextLabel *pageCount;
    IconButton *zoomOut;
    IconButton *zoomIn;
};
NotesPDFToolbar makeNotesPDFToolbar(QWidget *zoomReadout = nullptr);

// The column beside a notes PDF: the basic-notes banner, the no-writing
// banner and the "Sections" header over the section cards, scrolling, then a
// rule and the bar of Regenerate, Copy text and Export PDF.
struct NotesSectionsColumn {
    NoWritingBanner *noWriting;
    SectionHeader *header;
    std::unique_ptr<KeyedColumn<NotesSectionEditor>> editors;
    SecondaryButton *regenerate;
    SecondaryButton *copy;
    PrimaryButton *exportButton;
};
// Lays the column out on column; headerAction (may be null) sits at the
// header's end; barMargins frame the button bar.
NotesSectionsColumn buildNotesSectionsColumn(QWidget *column, QWidget *basicBanner, QWidget *headerAction,
                                             const QMargins &barMargins);

// The ids of the lecture's sections in order, the keys of its cards and pages.
QList<QUuid> sectionIds(const Lecture &lecture);

// Puts the notes on the clipboard as plain text and says so in a toast.
void copyNotesToClipboard(AppModel &model, const Lecture &lecture);

} // namespace qs
