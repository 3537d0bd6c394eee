#include "shell/quillstead_app.h"

#include "ui/kit/board_art.h"
#include "ui/kit/text_label.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>

namespace qs {

QuillsteadApp::QuillsteadApp(QStringList urls) : urls_(std::move(urls)), window_(std::make_unique<QWidget>())
{
    window_->setObjectName(QStringLiteral("library"));
    window_->setWindowTitle(QString::fromLatin1(BrandArt::kProductName));
    auto *column = new QVBoxLayout(window_.get());
    column->setContentsMargins(48, 48, 48, 48);
    column->addStretch(1);
    column->addWidget(new Wordmark(26), 0, Qt::AlignHCenter);
    column->addStretch(1);
    window_->resize(1100, 720);
}

QuillsteadApp::~QuillsteadApp() = default;

int QuillsteadApp::run()
{
    window_->show();
    return QApplication::exec();
}

} // namespace qs
