#include "capture/movie_writer.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

// Encodes 60 s of screen-like frames at 30 fps (a slide of text on which a
// pen stroke grows, a new slide every 20 s, a tone on the microphone) as fast
// as the writer takes them, and prints the encode rate against real time.
namespace {

constexpr int kFps = 30;
constexpr double kSeconds = 60.0;
constexpr double kTarget = 2.0;

class Slides {
public:
    Slides(int width, int height) : frame_(qs::av::allocFrame())
    {
        frame_->format = AV_PIX_FMT_BGR0;
        frame_->width = width;
        frame_->height = height;
        qs::av::check(av_frame_get_buffer(frame_.get(), 0), "av_frame_get_buffer");
    }

    const AVFrame &frame(int n)
    {
        // Frames still queued in the writer keep their own copy.
        qs::av::check(av_frame_make_writable(frame_.get()), "av_frame_make_writable");
        QImage image(frame_->data[0], frame_->width, frame_->height, frame_->linesize[0], QImage::Format_RGB32);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const int slide = n / (20 * kFps);
        if (n % (20 * kFps) == 0)
            drawSlide(painter, slide);
        const double a = n * 0.04, b = (n + 1) * 0.04;
        const auto point = [&](double t) {
            return QPointF(image.width() * (0.2 + 0.6 * std::fmod(t * 0.05, 1.0)),
                           image.height() * (0.55 + 0.1 * std::sin(t * 3)));
        };
        painter.setPen(QPen(QColor(30, 60, 160), 4, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(point(a), point(b));
        return *frame_;
    }

private:
    void drawSlide(QPainter &painter, int slide)
    {
        const QRect all(0, 0, frame_->width, frame_->height);
        painter.fillRect(all, QColor(250, 250, 246));
        QFont font = painter.font();
        font.setPixelSize(frame_->height / 24);
        painter.setFont(font);
        painter.setPen(QColor(20, 20, 20));
        for (int line = 0; line < 8; ++line)
            painter.drawText(QPointF(frame_->width * 0.08, frame_->height * (0.1 + line * 0.05)),
                             QStringLiteral("Slide %1, line %2: the derivative of x squared is 2x").arg(slide + 1).arg(line + 1));
    }

    qs::av::Frame frame_;
};

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto s = [](const timeval &t) { return t.tv_sec + t.tv_usec / 1e6; };
    return s(usage.ru_utime) + s(usage.ru_stime);
}

struct Result {
    double ratio = 0;      // seconds of video per second of wall time
    double coresBusy = 0;  // processor seconds per second of video
};

Result run(int width, int height, const QString &path)
{
    auto writer = qs::MovieWriter::create(path, width, height, true);
    Slides slides(width, height);
    std::vector<std::int16_t> tone(48000 / kFps);
    const int frames = static_cast<int>(kSeconds * kFps);
    const double host0 = 1000.0;
    const auto begin = std::chrono::steady_clock::now();
    const double cpuBegin = cpuSeconds();
    for (int n = 0; n < frames; ++n) {
        const double host = host0 + static_cast<double>(n) / kFps;
        const AVFrame &frame = slides.frame(n);
        // Wait for room instead of dropping: the rate is what the encoder sustains.
        for (;;) {
            const int before = writer->droppedFrames();
            writer->appendVideo(frame, host);
            if (writer->droppedFrames() == before)
                break;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        for (std::size_t i = 0; i < tone.size(); ++i)
            tone[i] = static_cast<std::int16_t>(5000 * std::sin((n * tone.size() + i) * 0.0576));
        writer->appendAudio(*qs::makeAudioBuffer(tone), host);
    }
    writer->finish(host0 + kSeconds);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    return Result{kSeconds / wall, (cpuSeconds() - cpuBegin) / kSeconds};
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    bool ok = true;
    // An argument "WxH" runs that size alone.
    std::vector<QSize> sizes{{1920, 1080}, {2560, 1440}};
    if (argc > 1) {
        const QStringList wh = QString::fromLocal8Bit(argv[1]).split(QLatin1Char('x'));
        sizes = {QSize(wh.value(0).toInt(), wh.value(1).toInt())};
    }
    for (const QSize size : sizes) {
        const QString path = dir.filePath(QStringLiteral("%1x%2.mov").arg(size.width()).arg(size.height()));
        const Result r = run(size.width(), size.height(), path);
        const bool met = r.ratio >= kTarget;
        ok = ok && met;
        // The processor time shows what a loaded machine hides: below 4 cores
        // busy per second of video, 8 free cores keep twice real time.
        std::printf("movie writer %dx%d at %d fps: %.2fx real time (target %.1fx) %s; %.2f cores busy per "
                    "second of video\n",
                    size.width(), size.height(), kFps, r.ratio, kTarget, met ? "ok" : "BELOW TARGET", r.coresBusy);
        std::fflush(stdout);
    }
    // Other work on the machine slows the wall clock; compare by processor time then.
    if (double load = 0; getloadavg(&load, 1) == 1)
        std::printf("machine load: %.1f (1-minute average) on %ld processors\n", load, sysconf(_SC_NPROCESSORS_ONLN));
    return ok ? 0 : 1;
}
