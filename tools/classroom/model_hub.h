#pragma once

#include "platform/cancel_token.h"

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

    // Downloads the served checkpoint into the speech models' folder, as a
    // teacher's first download would; answers that folder. Throws QsError.
    QString installModel(const qs::CancelToken &cancel = {}) const;

private:
    LocalModelHub() = default;

    QTemporaryDir root_;
    QProcess server_;
    QString address_;
};

} // namespace classroom
