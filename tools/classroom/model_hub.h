#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace classroom {

// A model hub on 127.0.0.1 serving the speech engine's tiny generated test
// model as the "openai/whisper-small" checkpoint. The server stops with the value.
class LocalModelHub {
public:
    // Throws QsError when python3, the model generator or the server fails.
    static std::unique_ptr<LocalModelHub> start();
    ~LocalModelHub();

    QString address() const { return address_; }

private:
    LocalModelHub() = default;

    QTemporaryDir root_;
    QProcess server_;
    QString address_;
};

} // namespace classroom
