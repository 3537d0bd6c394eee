/*
 * Assembles the transcription, notes and reel services. One server-access provider is made first
 * and given to both makers, so the same access rule applies to notes and reels.
 */
#include "app/live_services.h"

#include "accounts/server_access_provider.h"
#include "notes/notes_maker.h"
#include "reels/reel_maker.h"
#include "speech/whisper_backend.h"
#include "transcription/whisper_service.h"

#include <QSettings>

namespace qs {

ServerAccessProvider liveServerAccess(const std::optional<AccountClient> &accounts,
                                      const std::shared_ptr<QSettings> &settings)
{
    // The provider can still be called without an account client; it then returns nullopt each
    // time.
    if (!accounts)
        return [] { return std::optional<ServerAccess>(); };
    if (!settings)
        return makeServerAccessProvider(*accounts);
    // A QSettings of its own per call: the provider runs on worker threads,
    // and objects on one file share what the model wrote.
    return makeServerAccessProvider(*accounts, [file = settings->fileName(), format = settings->format()] {
        // The closure holds only the file name and format, not the shared settings object, so a
        // changed setting takes effect at the next call.
        return basicNotesOnlySetting(QSettings(file, format));
    });
}

LiveServices makeLiveServices(const std::optional<AccountClient> &accounts, const QUrl &hub,
                              const std::shared_ptr<QSettings> &settings)
{
    const ServerAccessProvider server = liveServerAccess(accounts, settings);
    std::shared_ptr<speech::SpeechBackend> backend = speech::makeWhisperBackend(hub);
    return LiveServices{
        std::make_shared<WhisperService>(std::move(backend), QStringLiteral("openai_whisper-small"), hub),
        std::make_shared<NotesMaker>(server),
        std::make_shared<ReelMaker>(server),
    };
}

} // namespace qs
