/*
 * Shows a folder path in a pill beside a button that asks for another folder. The picker stores no
 * setting itself: it reads and writes through two functions, and the pill holds only the text last
 * read. A choice goes from the dialog through the write function and back through refresh. The
 * dialog is a replaceable function, by default the one built here.
 */
#include "ui/views/folder_picker.h"

#include "app/app_model.h"
#include "design/shape.h"
#include "design/type_style.h"
#include "library/lecture_folders.h"
#include "ui/kit/refresh_gate.h"
#include "ui/kit/secondary_button.h"
#include "ui/kit/symbol.h"
#include "ui/views/file_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace qs {
namespace {

constexpr double kHeight = 30;
constexpr double kPadding = 12;
constexpr double kSpacing = 6;
constexpr double kSymbolPoints = 12;

// Shared by sizeHint and paintEvent, so the text is drawn in the font it was measured in.
QFont pathFont(const QWidget *widget) { return textStyle(TypeStyle::smallMedium, typeScale(widget)); }

} // namespace

FolderChooser standardFolderChooser()
{
    return [](QWidget *owner, const FolderRequest &request, std::function<void(std::optional<QString>)> done) {
        QFileDialog *dialog = makeFileDialog(owner, request.title, request.startFolder);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        // Makes the answer a folder; ShowDirsOnly above only keeps files out of the view.
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setLabelText(QFileDialog::Accept, request.acceptLabel);
        openFileDialog(dialog, owner, request.message, std::move(done));
    };
}

PathPill::PathPill(const QString &path, QWidget *parent) : QWidget(parent), path_(path)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(path);
}

void PathPill::setPath(const QString &path)
{
    if (path == path_)
        return;
    path_ = path;
    setAccessibleName(path);
    // The width depends on the path and the size policy is fixed, so the layout must ask for the
    // hint again; update alone would repaint at the old width.
    updateGeometry();
    update();
}

QSize PathPill::sizeHint() const
{
    // The whole path on one line: a long path widens the pill.
    const double text = QFontMetricsF(pathFont(this)).horizontalAdvance(path_);
    // With a symbol side of 14 and a text of 100.4, the sum is 144.4 and the pill 145 wide.
    // Rounding down would cut the last letter.
    return {int(std::ceil(kPadding + symbolSide(kSymbolPoints) + kSpacing + text + kPadding)), int(kHeight)};
}

void PathPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Keeps the face 30 high and vertically centred if the widget is made taller.
    const QRectF face(0, (height() - kHeight) / 2, width(), kHeight);
    paintInkBordered(painter, face, Palette::background(), 999, 1.5, Palette::ink());
    const double side = symbolSide(kSymbolPoints);
    const QRectF symbol(kPadding, face.center().y() - side / 2, side, side);
    paintSymbol(painter, Symbol::folderFill, SymbolWeight::medium, symbol, Palette::ink());
    painter.setFont(pathFont(this));
    painter.setPen(Palette::ink());
    // Runs from 6 past the symbol to 12 before the right edge: a pill 200 wide with a symbol side
    // of 14 leaves 156 for the path.
    const QRectF text(symbol.right() + kSpacing, face.top(), face.right() - kPadding - symbol.right() - kSpacing,
                      face.height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, path_);
}

// read_ is declared before pill_, so it is set by the time the pill asks it for the first path;
// keep that order in the class. The pill and the button are made without a parent and get one when
// the layout takes them in.
FolderPicker::FolderPicker(std::function<QString()> read, std::function<void(const QString &)> write,
                           FolderChooser chooser, QWidget *parent)
    : QWidget(parent), read_(std::move(read)), write_(std::move(write)),
      chooser_(chooser ? std::move(chooser) : standardFolderChooser()), pill_(new PathPill(read_())),
      choose_(new SecondaryButton(FolderPickerTexts::choose, std::nullopt, ControlSize::small))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(pill_, 0, Qt::AlignVCenter);
    row->addWidget(choose_, 0, Qt::AlignVCenter);
    connect(choose_, &QAbstractButton::clicked, this, &FolderPicker::choose);
}

FolderPicker *FolderPicker::forLibraryFolder(AppModel &model, FolderChooser chooser, QWidget *parent)
{
    // Both functions may be called after the model is gone; then reading gives an empty path and
    // writing does nothing.
    QPointer<AppModel> owner(&model);
    auto *picker = new FolderPicker([owner] { return owner ? owner->outputFolder() : QString(); },
                                    [owner](const QString &path) {
                                        if (owner)
                                            owner->setOutputFolder(path);
                                    },
                                    std::move(chooser), parent);
    auto *gate = new RefreshGate(picker, [picker] { picker->refresh(); });
    // Changes made elsewhere reach the pill this way, without going through choose.
    gate->watch(&model, &AppModel::outputFolderChanged);
    return picker;
}

void FolderPicker::refresh() { pill_->setPath(read_()); }

void FolderPicker::choose()
{
    const QString current = read_();
    // A path that can't be expanded starts the dialog in the home folder.
    const QString start = LibraryLocation::expand(current).value_or(QDir::homePath());
    // The dialog answers after this method has returned, when the picker may already be destroyed.
    QPointer<FolderPicker> self(this);
    chooser_(this, {FolderPickerTexts::title, FolderPickerTexts::accept, start, {}}, [self](std::optional<QString> folder) {
        if (!self || !folder || folder->isEmpty())
            return;
        const QString path = LibraryLocation::abbreviate(*folder);
        self->write_(path);
        // Reads back what the write function stored, so a picker with no change signal behind it
        // is updated too.
        self->refresh();
    });
}

} // namespace qs
