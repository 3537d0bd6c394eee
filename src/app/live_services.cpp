#include "app/live_services.h"

#include "accounts/server_access_provider.h"
#include "notes/notes_maker.h"
#include "reels/reel_maker.h"
#include "speech/whisper_backend.h"
#include "transcription/whisper_service.h"

namespace qs {

LiveServices makeLiveServices(const std::optional<AccountClient> &accounts, const QUrl &hub)
{
    ServerAccessProvider server = [] { return std::optional<ServerAccess>(); };
    if (accounts)
        server = makeServerAccessProvider(*accounts);
    std::shared_ptr<speech::SpeechBackend> backend = speech::makeWhisperBackend(hub);
    return LiveServices{
        std::make_shared<WhisperService>(std::move(backend), QStringLiteral("openai_whisper-small"), hub),
        std::make_shared<NotesMaker>(server),
        std::make_shared<ReelMaker>(server),
    };
}

} // namespace qs
