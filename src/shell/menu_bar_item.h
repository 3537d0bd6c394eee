#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace qs {

class AppModel;
class MenuBarPanel;

// The tray icon: the highlighter, or the record symbol while a recording runs;
// a click opens the recording panel under it, the context menu opens the
// library or the settings, or quits. Without a tray host it shows nothing.
class MenuBarItem : public QObject {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> openLibrary;
        std::function<void()> openSettings;
        std::function<void()> quit;
    };

    static inline const QString tooltip = QStringLiteral("Quillstead");
    static inline const QString recordingTooltip = QStringLiteral("Quillstead, recording");

    MenuBarItem(AppModel &model, Actions actions, QObject *parent = nullptr);
    ~MenuBarItem() override;

    bool isVisible() const;
    QSystemTrayIcon *icon() const { return icon_.get(); }
    QMenu *menu() const { return menu_.get(); }
    MenuBarPanel *panel() const;

    // Opens the panel (a popup) under the icon, else at the pointer; kept on screen.
    void openPanel();
    void closePanel();

    // Where a popup of size goes under an icon at iconArea (empty: the pointer
    // at cursor) on a screen of area.
    static QRect panelPlace(const QRect &iconArea, const QPoint &cursor, const QSize &size, const QRect &area);

private:
    void refresh();

    AppModel &model_;
    Actions actions_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    QPointer<MenuBarPanel> panel_;
    bool recording_ = false;
    bool shown_ = false;
};

} // namespace qs
