/*
 * Keeps one system tray icon in step with the model's recording state and toggles a popup panel
 * from it. The constructor reads that state once, and phaseChanged then brings refresh() in for
 * later changes. A click runs openPanel() or closePanel(), depending on panel_: the panel deletes
 * itself when closed, which clears this QPointer, so no separate open flag is kept. panelPlace()
 * does the geometry on plain rectangles, without touching the icon or a screen.
 */
#include "shell/menu_bar_item.h"

#include "app/app_model.h"
#include "design/color_token.h"
#include "ui/kit/symbol.h"
#include "ui/recording/menu_bar_panel.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>

namespace qs {

namespace {

// Renders the symbol at several sizes so the tray host finds one near its own instead of
// stretching a single picture.
QIcon trayIcon(bool recording)
{
    QIcon icon;
    const Symbol symbol = recording ? Symbol::recordCircleFill : Symbol::highlighter;
    const QColor color = recording ? QColor(0xE0, 0x3E, 0x2F) : QColor(0x1F, 0x1B, 0x16);
    for (const int side : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(symbolImage(symbol, SymbolWeight::regular, side, 1.0, color)));
    return icon;
}

} // namespace

MenuBarItem::MenuBarItem(AppModel &model, Actions actions, QObject *parent)
    : QObject(parent), model_(model), actions_(std::move(actions)), menu_(std::make_unique<QMenu>())
{
    // Calling an empty std::function throws, so an action left unset becomes a menu item that does
    // nothing.
    auto call = [](const std::function<void()> &action) {
        return [action] {
            if (action)
                action();
        };
    };
    menu_->addAction(QStringLiteral("Open library"), this, call(actions_.openLibrary));
    menu_->addAction(QStringLiteral("Settings…"), this, call(actions_.openSettings));
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("Quit"), this, call(actions_.quit));

    icon_ = std::make_unique<QSystemTrayIcon>();
    icon_->setContextMenu(menu_.get());
    connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
            if (panel_)
                closePanel();
            else
                openPanel();
        }
    });
    connect(&model_, &AppModel::phaseChanged, this, &MenuBarItem::refresh);
    // Set directly because refresh() returns early while the state equals recording_, and would
    // leave the icon blank.
    recording_ = model_.isRecordingActive();
    icon_->setIcon(trayIcon(recording_));
    icon_->setToolTip(recording_ ? recordingTooltip : tooltip);
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        icon_->show();
        shown_ = true;
    }
}

MenuBarItem::~MenuBarItem()
{
    // The panel's callbacks capture this item, so an open panel must not outlive it; deleting null
    // is harmless.
    delete panel_.data();
}

MenuBarPanel *MenuBarItem::panel() const
{
    return panel_.data();
}

bool MenuBarItem::isVisible() const
{
    return shown_ && icon_->isVisible();
}

void MenuBarItem::refresh()
{
    const bool recording = model_.isRecordingActive();
    if (recording == recording_)
        return;
    recording_ = recording;
    icon_->setIcon(trayIcon(recording));
    icon_->setToolTip(recording ? recordingTooltip : tooltip);
}

// An icon at (1000, 0) of 24 by 24 and a 300 by 400 panel give the anchor (1011, 24), so the
// panel's left edge is 1011 - 150 = 861.
QRect MenuBarItem::panelPlace(const QRect &iconArea, const QPoint &cursor, const QSize &size, const QRect &area)
{
    QPoint anchor = iconArea.isValid() && !iconArea.isEmpty() ? QPoint(iconArea.center().x(), iconArea.bottom() + 1)
                                                             : cursor;
    QRect place(QPoint(anchor.x() - size.width() / 2, anchor.y()), size);
    // An icon at the bottom of the screen opens the panel above it.
    if (place.bottom() > area.bottom() && iconArea.isValid() && !iconArea.isEmpty())
        place.moveBottom(iconArea.top() - 1);
    // Right is corrected before left and bottom before top, so a panel larger than the area keeps
    // its top left corner visible.
    if (place.right() > area.right())
        place.moveRight(area.right());
    if (place.left() < area.left())
        place.moveLeft(area.left());
    if (place.bottom() > area.bottom())
        place.moveBottom(area.bottom());
    if (place.top() < area.top())
        place.moveTop(area.top());
    return place;
}

void MenuBarItem::openPanel()
{
    if (panel_) {
        panel_->raise();
        return;
    }
    auto *panel = new MenuBarPanel(
        model_,
        [this] {
            closePanel();
            if (actions_.openLibrary)
                actions_.openLibrary();
        },
        [this] {
            closePanel();
            if (actions_.openSettings)
                actions_.openSettings();
        });
    panel->setWindowFlags(Qt::Popup);
    // A popup also closes on a click outside it, without closePanel(); this attribute covers that
    // path too.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel_ = panel;
    const QRect iconArea = icon_->geometry();
    const QPoint cursor = QCursor::pos();
    QScreen *screen = QGuiApplication::screenAt(iconArea.isValid() ? iconArea.center() : cursor);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    panel->adjustSize();
    // Wrapped content needs its height worked out for the width adjustSize() settled on.
    const QSize size(panel->width(), panel->hasHeightForWidth() ? panel->heightForWidth(panel->width()) : panel->height());
    panel->setGeometry(panelPlace(iconArea, cursor, size, screen ? screen->availableGeometry() : QRect()));
    panel->show();
}

void MenuBarItem::closePanel()
{
    if (panel_)
        panel_->close();
}

} // namespace qs
