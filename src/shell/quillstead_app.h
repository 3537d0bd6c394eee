#pragma once

#include <QStringList>

#include <memory>

class QWidget;

namespace qs {

// The application object. For now it opens one window, the library's empty
// place, and runs until that window closes.
class QuillsteadApp {
public:
    explicit QuillsteadApp(QStringList urls);
    ~QuillsteadApp();
    QuillsteadApp(const QuillsteadApp &) = delete;
    QuillsteadApp &operator=(const QuillsteadApp &) = delete;

    // Shows the window and runs the event loop; the exit status.
    int run();

    QWidget *libraryWindow() const { return window_.get(); }

private:
    QStringList urls_;
    std::unique_ptr<QWidget> window_;
};

} // namespace qs
