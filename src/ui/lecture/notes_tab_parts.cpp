/*
 * Builds the widget groups of a notes tab and hands back pointers to the parts the caller has to
 * update or connect; no signals are connected here. The toolbar comes back as a loose layout,
 * while the sections column is installed directly on the widget passed in. Two helpers work on a
 * lecture's sections: one lists their ids, the other copies the notes as text and shows a toast.
 */
#include "ui/lecture/notes_tab_parts.h"

#include "app/app_model.h"
#include "library/lecture.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/primary_button.h"
#include "ui/kit/secondary_button.h"
#include "ui/kit/section_header.h"
#include "ui/kit/text_label.h"
#include "ui/lecture/recorded_notes_tab.h"
#include "ui/views/state_banners.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qs {

NotesPDFToolbar makeNotesPDFToolbar(QWidget *zoomReadout)
{
    // The layout has no parent yet, so its widgets get theirs when the caller adds it to a widget
    // or to another layout.
    auto *toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(24, 12, 24, 12);
    toolbar->setSpacing(12);
    toolbar->addWidget(new SymbolIcon(Symbol::docRichtext, 13, SymbolWeight::medium));
    toolbar->addWidget(new TextLabel(RecordedNotesTexts::pdfName, TypeStyle::smallSemibold, ColorToken::ink));
    // Starts empty; the caller fills it in through the returned pointer.
    auto *pageCount = new TextLabel(QString(), TypeStyle::small, ColorToken::muted);
    toolbar->addWidget(pageCount);
    toolbar->addStretch();
    auto *zoomOut = new IconButton(Symbol::minusMagnifyingglass, RecordedNotesTexts::zoomOut, true, 28);
    auto *zoomIn = new IconButton(Symbol::plusMagnifyingglass, RecordedNotesTexts::zoomIn, true, 28);
    toolbar->addWidget(zoomOut);
    if (zoomReadout)
        toolbar->addWidget(zoomReadout);
    toolbar->addWidget(zoomIn);
    return {toolbar, pageCount, zoomOut, zoomIn};
}

NotesSectionsColumn buildNotesSectionsColumn(QWidget *column, QWidget *basicBanner, QWidget *headerAction,
                                             const QMargins &barMargins)
{
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport, which is why the horizontal scroll bar can be
    // switched off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    auto *cards = new QVBoxLayout(content);
    cards->setContentsMargins(24, 24, 24, 24);
    cards->setSpacing(16);
    cards->addWidget(basicBanner);
    auto *noWriting = new NoWritingBanner;
    cards->addWidget(noWriting);
    auto *header = new SectionHeader(RecordedNotesTexts::sections, QString(), TypeStyle::h3, headerAction);
    cards->addWidget(header);
    auto editors = std::make_unique<KeyedColumn<NotesSectionEditor>>(cards, header);
    // Takes up spare height, so a few cards stay at the top instead of spreading over the
    // viewport.
    cards->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);
    // The rule and the bar go into the outer layout, not into the scrolled content, so they stay
    // in view while the cards scroll.
    layout->addWidget(makeLineRule(Qt::Horizontal));

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(barMargins);
    bar->setSpacing(8);
    auto *regenerate = new SecondaryButton(RecordedNotesTexts::regenerate, Symbol::arrowClockwise, ControlSize::small);
    auto *copy = new SecondaryButton(RecordedNotesTexts::copyText, Symbol::docOnDoc, ControlSize::small);
    auto *exportButton = new PrimaryButton(RecordedNotesTexts::exportPDF, Symbol::arrowDownDoc, ControlSize::small);
    bar->addWidget(regenerate);
    bar->addWidget(copy);
    bar->addStretch();
    bar->addWidget(exportButton);
    layout->addLayout(bar);
    // The widgets belong to the Qt parent tree under column, but editors is owned by whoever holds
    // the returned struct, so it has to be moved out.
    return {noWriting, header, std::move(editors), regenerate, copy, exportButton};
}

QList<QUuid> sectionIds(const Lecture &lecture)
{
    QList<QUuid> ids;
    for (const NotesSection &section : lecture.sections)
        ids << section.id;
    return ids;
}

void copyNotesToClipboard(AppModel &model, const Lecture &lecture)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(RecordedNotesPresenter::copyText(lecture.title, lecture.sections));
    model.show(RecordedNotesTexts::copied, ToastKind::success);
}

} // namespace qs
