#include "app/live_services.h"

#include "accounts/server_access_provider.h"
#include "notes/notes_maker.h"
#include "reels/reel_maker.h"
#include "speech/whisper_backend.h"
#include "transcription/whisper_service.h"

#include <QSettings>

namespace qs {

LiveServices makeLiveServices(const std::optional<AccountClient> &accounts, const QUrl &hub,
                              const std::shared_ptr<QSettings> &settings)
{
    ServerAccessProvider server = [] { return std::optional<ServerAccess>(); };
    if (accounts && settings) {
        // A QSettings of its own per call: the provider runs on worker threads,
        // and objects on one file share what the model wrote.
        server = makeServerAccessProvider(*accounts, [file = settings->fileName(), format = settings->format()] {
            return basicNotesOnlySetting(QSettings(file, format));
        });
    } else if (accounts) {
        server = makeServerAccessProvider(*accounts);
    }
    std::shared_ptr<speech::SpeechBackend> backend = speech::makeWhisperBackend(hub);
    return LiveServices{
        std::make_shared<WhisperService>(std::move(backend), QStringLiteral("openai_whisper-small"), hub),
        std::make_shared<NotesMaker>(server),
        std::make_shared<ReelMaker>(server),
    };
}

} // namespace qs
