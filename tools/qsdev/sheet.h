#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;
class QVBoxLayout;

namespace qsdev {

// A page of components in their states, for people to look at.
struct Sheet {
    QString name;
    QString summary;
    std::function<std::unique_ptr<QWidget>()> build;
    // What "qsdev view NAME" opens instead of the page, for screens that run:
    // over sample data, or with "--live" over the real recording engine.
    std::function<std::unique_ptr<QWidget>(bool live)> view = {};
};

void addSheet(Sheet sheet);
// In registration order.
const std::vector<Sheet> &sheets();

struct SheetRegistration {
    explicit SheetRegistration(Sheet sheet) { addSheet(std::move(sheet)); }
};

// A screen that "qsdev view NAME ARGS..." opens on what the arguments name;
// open answers none and says why in error when it cannot.
struct Viewer {
    QString name;
    QString usage; // the arguments, e.g. "FOLDER"
    std::function<std::unique_ptr<QWidget>(const QStringList &args, QString &error)> open;
};

void addViewer(Viewer viewer);
const std::vector<Viewer> &viewers();

struct ViewerRegistration {
    explicit ViewerRegistration(Viewer viewer) { addViewer(std::move(viewer)); }
};

// A sheet's page: a title, then sections of labelled rows.
class SheetPage : public QWidget {
public:
    explicit SheetPage(const QString &title, int width = 1200);

    void addSection(const QString &title);
    // One row: a muted label, then the items side by side, centred vertically.
    void addRow(const QString &label, const QList<QWidget *> &items, int spacing = 16);
    // One item at a fixed width (wrapping widgets take their height for it).
    void addWide(const QString &label, QWidget *item, int width);

private:
    QVBoxLayout *column_;
};

// State helpers: the pointer over a widget, a button held down.
void hover(QWidget *widget);
void press(QAbstractButton *button);
QWidget *disabled(QWidget *widget);

// Paints a widget as it looks with reduce motion on; the widget is painted,
// not shown, so its state is set by the caller first.
class ReduceMotionCell : public QWidget {
public:
    explicit ReduceMotionCell(std::unique_ptr<QWidget> inner, QWidget *parent = nullptr);
    QWidget *inner() const { return inner_.get(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::unique_ptr<QWidget> inner_;
};

} // namespace qsdev
