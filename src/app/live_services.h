#pragma once

#include "accounts/account_client.h"
#include "library/processing_services.h"

#include <QUrl>

#include <memory>
#include <optional>

class QSettings;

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
// The provider the notes and reel makers share: nothing without an account
// client or while "basicNotesOnly" is on, else the client's access. With
// settings, the setting is read from that file, anew at every call.
ServerAccessProvider liveServerAccess(const std::optional<AccountClient> &accounts,
                                      const std::shared_ptr<QSettings> &settings = {});

// With settings, "basicNotesOnly" is read from that file (anew at every call)
// instead of the standard settings.
LiveServices makeLiveServices(const std::optional<AccountClient> &accounts, const QUrl &hub = {},
                              const std::shared_ptr<QSettings> &settings = {});

} // namespace qs
