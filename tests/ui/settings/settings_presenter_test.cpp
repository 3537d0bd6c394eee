/*
 * Checks the strings, numbers and card states the settings panes display, by calling
 * SettingsPresenter functions with fixed inputs and comparing what comes back. No widget or event
 * loop takes part, and the tests share no state. Larger tests walk a local table of cases, with a
 * trace that identifies the row in a failure. The model cards also depend on which models a
 * transcription service reports as downloaded, so a small fake service supplies that answer.
 */
#include "library/processing_services.h"
#include "ui/settings/settings_presenter.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

using namespace qs;
namespace P = SettingsPresenter;

namespace {

// Answers isDownloaded from a set the test fills, so a card's installed state can be picked per
// case with no model on disk. Transcribing and translating return empty results at once and ignore
// progress and cancellation.
struct DownloadedModels final : TranscriptionService {
    std::set<QString> downloaded;
    bool isDownloaded(const QString &model) const override { return downloaded.contains(model); }
    Transcript transcribe(const QString &, const QString &, const StageProgress &, const CancelToken &) override
    {
        return {};
    }
    QList<TranscriptWord> translate(const QString &, const StageProgress &, const CancelToken &) override { return {}; }
    QString translationModel() const override { return QStringLiteral("openai_whisper-small"); }
};

} // namespace

// Walks allSettingsTabs instead of naming the tabs, so this pins both the order of that list and
// each title.
TEST(SettingsPresenter, TabTitlesInBarOrder)
{
    QStringList titles;
    for (const SettingsTab tab : allSettingsTabs)
        titles << P::tabTitle(tab);
    EXPECT_EQ(titles, (QStringList{"General", "Recording", "Captions", "Account", "AI", "Transcription", "About"}));
}

// The percentage is cut, not rounded. 1.15 has no exact binary form and 1.15 × 100 comes to
// 114.99999999999999, hence 114%, while 1.05 × 100 comes to 105. NaN and infinity need an answer
// of their own, because converting them to an integer is undefined.
TEST(SettingsPresenter, TextSizeDetailTruncates)
{
    struct Case {
        double scale;
        const char *detail;
    };
    const Case cases[] = {{0.85, "85%"},  {1.0, "100%"}, {1.3, "130%"}, {1.15, "114%"}, {1.05, "105%"},
                          {0.999, "99%"}, {std::numeric_limits<double>::quiet_NaN(), "0%"},
                          {std::numeric_limits<double>::infinity(), "0%"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(P::textSizeDetail(c.scale), QString::fromUtf8(c.detail));
    }
}

TEST(SettingsPresenter, TextSizeSliderPositionsAndBounds)
{
    const double scales[] = {0.85, 0.9, 0.95, 1.0, 1.05, 1.1, 1.15, 1.2, 1.25, 1.3};
    // Ten stops are nine steps apart, so the highest position equals kTextSizeSteps. The check is
    // fatal because the loop below indexes the array up to that position.
    ASSERT_EQ(std::size(scales), size_t(P::kTextSizeSteps + 1));
    for (int i = 0; i <= P::kTextSizeSteps; ++i) {
        SCOPED_TRACE(i);
        // Exactly the two-decimal value, not 0.85 + 0.05 × i with its rounding error.
        EXPECT_EQ(P::typeScaleAt(i), scales[i]);
        EXPECT_EQ(P::textSizePosition(scales[i]), i);
    }
    // Positions and scales outside the range clamp to the end stops.
    EXPECT_EQ(P::typeScaleAt(-1), 0.85);
    EXPECT_EQ(P::typeScaleAt(10), 1.3);
    EXPECT_EQ(P::textSizePosition(0.5), 0);
    EXPECT_EQ(P::textSizePosition(2.0), P::kTextSizeSteps);
    // A scale between two stops goes to the nearer one: 1.01 lies (1.01 − 0.85) / 0.05 = 3.2 steps
    // up and gives 3, 1.04 lies 3.8 steps up and gives 4.
    EXPECT_EQ(P::textSizePosition(1.01), 3);
    EXPECT_EQ(P::textSizePosition(1.04), 4);
    // NaN compares false with every number, so ordinary clamping can't be relied on to catch it.
    // It must land on a valid position, the lowest.
    EXPECT_EQ(P::textSizePosition(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(SettingsPresenter, CaptionPreview)
{
    struct Size {
        double captionSize;
        double points;
    };
    // The preview is 26 points at size 1 and grows in proportion: 26 × 0.85 = 22.1 and 26 × 1.2 =
    // 31.2.
    for (const Size s : {Size{0.85, 22.1}, Size{1.0, 26}, Size{1.2, 31.2}}) {
        SCOPED_TRACE(s.captionSize);
        EXPECT_NEAR(P::previewFontSize(s.captionSize), s.points, 1e-9);
    }
    // Joining title and value checks both together with their order. QString::arg drops trailing
    // zeros from a double, so 1.0 reads as 1.
    QStringList sizes;
    for (const P::PillOption &option : P::captionSizeOptions())
        sizes << QStringLiteral("%1 %2").arg(option.title).arg(option.value);
    EXPECT_EQ(sizes, (QStringList{"Small 0.85", "Medium 1", "Large 1.2"}));
    QStringList speeds;
    for (const P::PillOption &option : P::speedUpOptions())
        speeds << QStringLiteral("%1 %2").arg(option.title).arg(option.value);
    EXPECT_EQ(speeds, (QStringList{"1.5x 1.5", "2x 2"}));

    struct Words {
        CaptionScript script;
        QStringList words;
    };
    const Words cases[] = {
        {CaptionScript::hinglish, {"Base", "case", "ke", "bina", "recursion", "rukega", "nahi"}},
        {CaptionScript::hindi, {"base", "case", "के", "बिना", "recursion", "रुकेगा", "नहीं"}},
        {CaptionScript::english, {"Without", "a", "base", "case,", "recursion", "never", "stops"}},
    };
    for (const Words &c : cases) {
        SCOPED_TRACE(rawValue(c.script).toStdString());
        EXPECT_EQ(P::sampleWords(c.script), c.words);
    }
    // Each sample above has seven words, so index 3 exists in all three scripts.
    EXPECT_EQ(P::kPreviewWord, 3);
}

// Selection follows the chosen model and installation follows the service, independently: large
// can be selected while its line still offers a download. A null service makes both cards read as
// downloaded.
TEST(SettingsPresenter, ModelCards)
{
    struct Case {
        const char *name;
        WhisperModel chosen;
        std::set<QString> downloaded;
        bool noTranscriber;
        bool smallSelected, largeSelected;
        const char *smallLine;
        const char *largeLine;
    };
    // The fake compares whole strings, so these must equal the names modelCards asks about. The
    // 610 MB in the card's line differs from the figure inside the large model's name.
    const QString small = QStringLiteral("openai_whisper-small");
    const QString large = QStringLiteral("openai_whisper-large-v3-v20240930_626MB");
    const Case cases[] = {
        {"large chosen, none there", WhisperModel::largeV3, {}, false, false, true, "480 MB download",
         "610 MB download"},
        {"small chosen, small there", WhisperModel::small, {small}, false, true, false, "480 MB, downloaded",
         "610 MB download"},
        {"large chosen, large there", WhisperModel::largeV3, {large}, false, false, true, "480 MB download",
         "610 MB, downloaded"},
        {"both there", WhisperModel::small, {small, large}, false, true, false, "480 MB, downloaded",
         "610 MB, downloaded"},
        {"no transcriber", WhisperModel::largeV3, {}, true, false, true, "480 MB, downloaded", "610 MB, downloaded"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DownloadedModels service;
        service.downloaded = c.downloaded;
        const auto cards = P::modelCards(c.chosen, c.noTranscriber ? nullptr : &service);
        ASSERT_EQ(cards.size(), 2u);
        EXPECT_EQ(cards[0].model, WhisperModel::small);
        EXPECT_EQ(cards[1].model, WhisperModel::largeV3);
        EXPECT_EQ(cards[0].selected, c.smallSelected);
        EXPECT_EQ(cards[1].selected, c.largeSelected);
        EXPECT_EQ(cards[0].downloadLine(), QString::fromUtf8(c.smallLine));
        EXPECT_EQ(cards[1].downloadLine(), QString::fromUtf8(c.largeLine));
        // Only the large card is recommended, whichever is chosen.
        EXPECT_FALSE(cards[0].recommended);
        EXPECT_TRUE(cards[1].recommended);
        for (const P::ModelCardState &card : cards) {
            EXPECT_EQ(card.downloadSymbol(), card.installed ? Symbol::checkmarkCircle : Symbol::arrowDownCircle);
            EXPECT_EQ(card.selectionSymbol(), card.selected ? Symbol::largecircleFillCircle : Symbol::circle);
        }
    }
    const auto cards = P::modelCards(WhisperModel::largeV3, nullptr);
    EXPECT_EQ(cards[0].title, "Small");
    EXPECT_EQ(cards[0].speed, "Faster");
    EXPECT_EQ(cards[0].accuracy, "Weak on Hindi in our test clips");
    EXPECT_EQ(cards[1].title, "Large v3 turbo");
    EXPECT_EQ(cards[1].speed, "Slower");
    EXPECT_EQ(cards[1].accuracy, "Better with Hinglish");
}

TEST(SettingsPresenter, LicenceMatching)
{
    const auto file = [](const char *path) { return QUrl::fromLocalFile(QString::fromUtf8(path)); };
    const QList<QUrl> bundle{file("/b/Licenses/Kalam-OFL.txt"), file("/b/Licenses/Inter-OFL.txt"),
                             file("/b/Licenses/InterDisplay.txt"), file("/b/Licenses/BricolageGrotesque-OFL.txt"),
                             file("/b/Licenses/NotoSansDevanagari-OFL.txt")};
    struct Case {
        const char *name;
        const char *family;
        QList<QUrl> urls;
        std::optional<QUrl> expected;
    };
    const Case cases[] = {
        {"spaces removed", "Bricolage Grotesque", bundle, bundle[3]},
        {"first in order", "Inter", bundle, bundle[1]},
        {"three words", "Noto Sans Devanagari", bundle, bundle[4]},
        {"case-sensitive", "Inter", {file("/b/inter-OFL.txt")}, std::nullopt},
        {"prefix of the file name, not the folder", "Inter", {file("/Inter/OFL.txt")}, std::nullopt},
        {"no licences", "Inter", {}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(P::licenceURL(QString::fromUtf8(c.family), c.urls), c.expected);
    }
}

// Version and build fall back separately, to 0.1.0 and 1. An optional holding an empty string
// counts as missing, just like nullopt.
TEST(SettingsPresenter, VersionFallbacks)
{
    struct Case {
        std::optional<QString> version;
        std::optional<QString> build;
        const char *text;
    };
    const Case cases[] = {
        {QStringLiteral("2.3.4"), QStringLiteral("87"), "Version 2.3.4 (87)"},
        {std::nullopt, std::nullopt, "Version 0.1.0 (1)"},
        {QString(), QString(), "Version 0.1.0 (1)"},
        {QStringLiteral("2.3.4"), std::nullopt, "Version 2.3.4 (1)"},
        {std::nullopt, QStringLiteral("87"), "Version 0.1.0 (87)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(P::versionText(c.version, c.build), QString::fromUtf8(c.text));
    }
}
