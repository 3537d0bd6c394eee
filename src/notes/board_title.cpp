/*
 * Finds a title in a board picture by running Tesseract over it and judging the lines that come
 * back. read hands the lines from recognise to choose, which walks them from the top down and
 * returns the first one that passes accepts, with its outer punctuation removed. Heights and
 * positions are fractions of the picture height, so the same limits serve pictures of different
 * sizes. Each recognition builds its own engine, and nothing is kept between calls.
 */
#include "notes/board_title.h"

#include <QImage>
#include <QImageReader>
#include <QTextBoundaryFinder>

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <memory>
#include <numeric>

namespace qs {

namespace {

struct TessDeleter {
    void operator()(tesseract::TessBaseAPI *api) const
    {
        api->End();
        delete api;
    }
};
using TessApi = std::unique_ptr<tesseract::TessBaseAPI, TessDeleter>;

// User-perceived characters of text.
QStringList characters(const QString &text)
{
    // Graphemes keep a Hindi letter and its vowel sign together as one character, so the length
    // limit and letter share in passes work alike for both scripts.
    QStringList result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        result << text.mid(start, end - start);
        start = end;
    }
    return result;
}

bool isLetter(const QString &character)
{
    // The first code point decides, so a letter followed by combining marks still counts as a
    // letter.
    return !character.isEmpty() && QChar::isLetter(character.toUcs4().value(0));
}

bool passes(const BoardTitle::Line &line, double reference)
{
    if (line.confidence < 0.5f || line.top <= 0.03 || line.top >= 0.4 || line.height < 0.03
        || line.height < 1.12 * reference)
        return false;
    const QString trimmed = line.text.trimmed();
    const QStringList chars = characters(trimmed);
    if (chars.size() >= 49)
        return false;
    if (trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts).size() >= 8)
        return false;
    const auto letters = std::count_if(chars.begin(), chars.end(), isLetter);
    // Spaces and digits count in the total: "Chapter 3: Waves" has 12 letters among 16 characters,
    // above the 9.6 needed.
    return letters > 3 && double(letters) >= 0.6 * double(chars.size());
}

QString stripped(const QString &text)
{
    const auto strip = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char(':') || c == QLatin1Char('.') || c == QLatin1Char('-')
            || c == QChar(0x2013);
    };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && strip(text[begin]))
        ++begin;
    while (end > begin && strip(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

std::optional<QString> BoardTitle::choose(const std::vector<Line> &lines)
{
    std::vector<std::size_t> order(lines.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return lines[a].top < lines[b].top; });
    for (const std::size_t i : order) {
        std::vector<double> others;
        for (std::size_t k = 0; k < lines.size(); ++k)
            if (k != i)
                others.push_back(lines[k].height);
        std::sort(others.begin(), others.end());
        // The line's own height is left out so that a large title cannot raise its own bar. With
        // other heights of 0.04 and 0.05 the upper middle one, 0.05, is taken and the line must
        // reach 0.056. A lone line gets 0 and faces just the fixed minimum.
        const double reference = others.empty() ? 0 : others[others.size() / 2];
        if (passes(lines[i], reference))
            return stripped(lines[i].text);
    }
    return std::nullopt;
}

std::optional<std::vector<BoardTitle::Line>> BoardTitle::recognise(const QString &file, const CancelToken &cancel)
{
    QImageReader reader(file);
    QImage image = reader.read();
    if (image.isNull() || cancel.isCancelled())
        return std::nullopt;
    image = image.convertToFormat(QImage::Format_RGB888);
    const int height = image.height();

    TessApi api(new tesseract::TessBaseAPI);
    api->SetVariable("debug_file", "/dev/null");
    if (api->Init(nullptr, kLanguages, tesseract::OEM_LSTM_ONLY) != 0)
        return std::nullopt;
    api->SetPageSegMode(tesseract::PSM_AUTO);
    // Image rows can be padded, so the real row stride is passed beside the 3 bytes per pixel that
    // RGB888 guarantees.
    api->SetImage(image.constBits(), image.width(), height, 3, int(image.bytesPerLine()));
    api->SetSourceResolution(96);

    // The monitor's cancel callback is how an abandoned read stops early.
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = [](void *token, int) { return static_cast<const CancelToken *>(token)->isCancelled(); };
    monitor.cancel_this = const_cast<CancelToken *>(&cancel);
    // The token is checked again so that a cancelled run gives nothing, whatever Recognize
    // returned.
    if (api->Recognize(&monitor) != 0 || cancel.isCancelled())
        return std::nullopt;

    std::vector<Line> lines;
    std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
    if (!it)
        return lines;
    constexpr auto level = tesseract::RIL_TEXTLINE;
    do {
        // In a do-while, continue jumps to the Next test, so a skipped line still moves the
        // iterator on.
        if (it->Empty(level))
            continue;
        std::unique_ptr<char[]> text(it->GetUTF8Text(level));
        if (!text)
            continue;
        int left = 0, top = 0, right = 0, bottom = 0;
        if (!it->BoundingBox(level, &left, &top, &right, &bottom))
            continue;
        QString recognised = QString::fromUtf8(text.get());
        // Tesseract ends every line's text with a line break.
        while (recognised.endsWith(QLatin1Char('\n')))
            recognised.chop(1);
        // In a picture 1080 pixels high, a box from 108 to 162 gives top 0.1 and height 0.05.
        // Tesseract's confidence is a percentage, hence the division.
        lines.push_back({recognised, double(bottom - top) / height, double(top) / height,
                         std::clamp(it->Confidence(level) / 100.0f, 0.0f, 1.0f)});
    } while (it->Next(level));
    return lines;
}

std::optional<QString> BoardTitle::read(const QString &file, const CancelToken &cancel)
{
    const auto lines = recognise(file, cancel);
    if (!lines)
        return std::nullopt;
    return choose(*lines);
}

} // namespace qs
