#include "platform/ffmpeg.h"

#include "platform/atomic_file.h"

#include <QFile>

extern "C" {
#include <libavutil/display.h>
}

#include <cerrno>
#include <cmath>
#include <mutex>

namespace qs::av {

std::string errorText(int code)
{
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buffer, sizeof buffer);
    return buffer;
}

QString plainText(int code, Side side)
{
    if (code == AVERROR(ENOMEM))
        return QStringLiteral("There isn't enough memory for this video.");
    if (side == Side::writing) {
        for (const int e : {ENOSPC, EDQUOT, EFBIG, EROFS, EACCES, EPERM, ENOENT, ENOTDIR, EISDIR})
            if (code == AVERROR(e))
                return fileFailureText(e);
        return QStringLiteral("The file couldn't be written.");
    }
    return QStringLiteral("The video couldn't be read.");
}

AvError::AvError(const char *call, int code, Side side)
    : QsError(plainText(code, side),
              QStringLiteral("%1: %2").arg(QString::fromLatin1(call), QString::fromStdString(errorText(code))))
    , code_(code)
{
}

Frame allocFrame()
{
    Frame frame(av_frame_alloc());
    if (!frame)
        throw AvError("av_frame_alloc", AVERROR(ENOMEM));
    return frame;
}

Packet allocPacket()
{
    Packet packet(av_packet_alloc());
    if (!packet)
        throw AvError("av_packet_alloc", AVERROR(ENOMEM));
    return packet;
}

InputContext openInput(const std::string &path)
{
    installQuietLog();
    // A FIFO or device under a movie's name would block or never end.
    if (!isRegularFile(QFile::decodeName(path.c_str())))
        throw AvError("avformat_open_input", AVERROR_INVALIDDATA);
    // The QuickTime demuxer reads MPEG-4 too. Forcing it keeps a file that only
    // looks like a movie (a playlist, a concatenation list) from being taken for
    // one, and the file protocol alone keeps the demuxer from opening anything
    // the file names.
    const AVInputFormat *movie = av_find_input_format("mov");
    if (!movie)
        throw AvError("av_find_input_format", AVERROR_DEMUXER_NOT_FOUND);
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "enable_drefs", "0", 0);
    const std::string url = "file:" + path;
    AVFormatContext *raw = nullptr;
    // On failure avformat_open_input frees the context itself and leaves raw null.
    const int opened = avformat_open_input(&raw, url.c_str(), movie, &options);
    av_dict_free(&options);
    check(opened, "avformat_open_input");
    InputContext context(raw);
    check(avformat_find_stream_info(context.get(), nullptr), "avformat_find_stream_info");
    return context;
}

void installQuietLog()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback([](void *, int, const char *, va_list) {}); });
}

double displayRotation(const AVStream *stream)
{
    size_t size = 0;
    const uint8_t *matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size < 9 * sizeof(int32_t))
        return 0;
    const double angle = -av_display_rotation_get(reinterpret_cast<const int32_t *>(matrix));
    return std::isfinite(angle) ? std::round(angle / 90.0) * 90.0 : 0;
}

} // namespace qs::av
