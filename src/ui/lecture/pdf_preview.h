#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QPdfDocument;
class QPdfView;

namespace qs {

// Reaches the PDF view of a preview for the zoom buttons; holds it weakly,
// so a removed preview is never kept alive.
struct PDFZoom {
    QPointer<QPdfView> view;

    // One step in or out, from the zoom the view shows now; nothing while no
    // view is registered.
    void zoomIn();
    void zoomOut();
    static constexpr double kStep = 1.25;
    static constexpr double kMinimum = 0.25;
    static constexpr double kMaximum = 4.0;
};

// The notes PDF in Qt's PDF view: every page one below the other, fitted to
// the width, on a line-coloured ground. It loads the file when first shown and
// again only when the revision differs from the one loaded (-1 at first), then
// goes back to the page it showed when the new file has it.
class PDFPreview : public QWidget {
    Q_OBJECT
public:
    PDFPreview(QString file, int revision, std::shared_ptr<PDFZoom> zoom, QWidget *parent = nullptr);
    ~PDFPreview() override;

    void setRevision(int revision);
    int loadedRevision() const { return loaded_; }
    QPdfView *view() const { return view_; }
    QPdfDocument *document() const { return document_; }
    int pageCount() const;
    // The page at the top of the viewport, read from the scroll position so
    // that scrolling by hand counts as well as a jump.
    int currentPage() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void load();
    int pageAtScroll() const;

    QString file_;
    int revision_;
    int loaded_ = -1;
    int loads_ = 0;
    std::shared_ptr<PDFZoom> zoom_;
    QPdfDocument *document_;
    QPdfView *view_;
};

} // namespace qs
