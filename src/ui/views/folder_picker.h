#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace qs {

class AppModel;
class SecondaryButton;

// What a folder dialog is asked to show.
struct FolderRequest {
    QString title;
    QString acceptLabel;
    QString startFolder; // absolute
    QString message;     // a line of text above the buttons; none when empty
};
// Asks for a folder and answers the callback with its absolute path, or none
// when the dialog is cancelled. The real one is window-modal and returns at once.
using FolderChooser =
    std::function<void(QWidget *owner, const FolderRequest &request, std::function<void(std::optional<QString>)> done)>;
// A non-native folder dialog opened window-modal on the owner's window.
FolderChooser standardFolderChooser();

struct FolderPickerTexts {
    static inline const QString choose = QStringLiteral("Choose…");
    static inline const QString accept = QStringLiteral("Use this folder");
    static inline const QString title = QStringLiteral("Choose a folder");
};

// The folder path as written in the pill: a folder symbol and the path in full.
class PathPill : public QWidget {
    Q_OBJECT
public:
    explicit PathPill(const QString &path, QWidget *parent = nullptr);
    const QString &path() const { return path_; }
    void setPath(const QString &path);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString path_;
};

// A folder path in a pill and "Choose…", which asks for another folder and
// writes its path with the home folder as "~". Cancelling changes nothing.
class FolderPicker : public QWidget {
    Q_OBJECT
public:
    FolderPicker(std::function<QString()> read, std::function<void(const QString &)> write,
                 FolderChooser chooser = {}, QWidget *parent = nullptr);
    // Bound to the library folder setting, refreshed when it changes.
    static FolderPicker *forLibraryFolder(AppModel &model, FolderChooser chooser = {}, QWidget *parent = nullptr);

    PathPill *pill() const { return pill_; }
    SecondaryButton *chooseButton() const { return choose_; }
    // Reads the bound path again.
    void refresh();
    void choose();

private:
    std::function<QString()> read_;
    std::function<void(const QString &)> write_;
    FolderChooser chooser_;
    PathPill *pill_;
    SecondaryButton *choose_;
};

} // namespace qs
