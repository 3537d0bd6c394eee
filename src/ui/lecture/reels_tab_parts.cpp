/*
 * Builds the static parts of a reels tab as plain widgets and hands back pointers to the pieces
 * the tab fills later. Nothing made here has a parent yet, so the caller must place each page,
 * head layout and scroll area in its own widget tree to have it owned.
 */
#include "ui/lecture/reels_tab_parts.h"

#include "design/color_token.h"
#include "ui/kit/text_label.h"
#include "ui/views/short_class_state.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qs {

QWidget *makeVeryShortReelsPage(double duration)
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(32, 32, 32, 32);
    auto *state = new VeryShortReelsState(duration);
    state->setMaximumWidth(560);
    column->addWidget(state, 0, Qt::AlignHCenter | Qt::AlignTop);
    column->addStretch(1);
    return page;
}

ReelsListHead makeReelsListHead()
{
    auto *header = new QHBoxLayout;
    header->setContentsMargins(32, 24, 32, 0);
    header->setSpacing(16);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Both labels start empty; the tab sets their text through the returned pointers.
    auto *heading = new TextLabel(QString(), TypeStyle::h3, ColorToken::ink);
    auto *subtitle = new TextLabel(QString(), TypeStyle::small, ColorToken::muted);
    texts->addWidget(heading);
    texts->addWidget(subtitle);
    header->addLayout(texts, 1);
    return {header, heading, subtitle};
}

ReelsRow makeReelsRow()
{
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Viewport and inner widget both leave their background unpainted, so what lies behind the row
    // shows through.
    scroll->viewport()->setAutoFillBackground(false);
    auto *inner = new QWidget;
    inner->setAutoFillBackground(false);
    auto *row = new QHBoxLayout(inner);
    row->setContentsMargins(32, 24, 32, 24);
    row->setSpacing(24);
    row->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll->setWidget(inner);
    return {scroll, row};
}

} // namespace qs
