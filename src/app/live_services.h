#pragma once

#include "accounts/account_client.h"
#include "library/processing_services.h"

#include <QUrl>

#include <memory>
#include <optional>

namespace qs {

// The processing services of a live app model.
struct LiveServices {
    std::shared_ptr<TranscriptionService> transcriber;
    std::shared_ptr<NotesService> notes;
    std::shared_ptr<ReelService> reels;
};

// The speech service over the Whisper engine (models from hub, empty for the
// standard hub; translation model "openai_whisper-small"), and the notes and
// reel makers sharing one server-access provider: the account client's when
// one is given (nothing while "basicNotesOnly" is on), else none, so notes and
// reels are made on this computer.
LiveServices makeLiveServices(const std::optional<AccountClient> &accounts, const QUrl &hub = {});

} // namespace qs
