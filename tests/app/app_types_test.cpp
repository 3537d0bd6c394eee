/*
 * Pins down the fixed values and the equality rules of the app's small types. The first two tests
 * map enumerators to raw strings, menu titles and repository names; fromRaw gives an empty
 * optional for a string it doesn't know, and rawValue is its inverse. The equality test shows
 * which parts of a value count when two are compared. The last test reads the sample sources,
 * microphones and permissions of CaptureEnvironment.
 */
#include "app/app_types.h"
#include "app/capture_environment.h"

#include <gtest/gtest.h>

using namespace qs;

TEST(AppTypes, RawValuesAreExactAndCaseSensitive)
{
    EXPECT_EQ(fromRaw<WhisperModel>("largeV3"), WhisperModel::largeV3);
    // A near miss in case or hyphens must give nullopt and not the closest model. "large-v3" is
    // refused too, although the repository name of the same model contains it.
    for (const char *wrong : {"largev3", "LargeV3", "large-V3", "large-v3", ""})
        EXPECT_EQ(fromRaw<WhisperModel>(wrong), std::nullopt) << wrong;
    EXPECT_EQ(fromRaw<SettingsTab>("ai"), SettingsTab::ai);
    EXPECT_EQ(allSettingsTabs.size(), 7u);
    EXPECT_EQ(allSettingsTabs.front(), SettingsTab::general);
    EXPECT_EQ(allSettingsTabs.back(), SettingsTab::about);
    // The parentheses keep the commas between the braces from splitting the macro's arguments. The
    // comparison fixes the order as well as the members.
    EXPECT_EQ(allSidebarItems, (std::array{SidebarItem::library, SidebarItem::notes, SidebarItem::reels,
                                           SidebarItem::settings}));
    for (const SidebarItem item : allSidebarItems)
        EXPECT_EQ(fromRaw<SidebarItem>(rawValue(item)), item);
    for (const DetailTab tab : allDetailTabs)
        EXPECT_EQ(fromRaw<DetailTab>(rawValue(tab)), tab);
    EXPECT_EQ(fromRaw<SimulatedState>("Offline"), std::nullopt);
    EXPECT_EQ(fromRaw<SimulatedState>("offline"), SimulatedState::offline);
    EXPECT_EQ(menuTitle(SimulatedState::permissionMissing), "No screen recording permission");
}

TEST(AppTypes, RepositoryNames)
{
    EXPECT_EQ(repositoryName(WhisperModel::largeV3), "openai_whisper-large-v3-v20240930_626MB");
    EXPECT_EQ(repositoryName(WhisperModel::largeV3).size(), 39);
    EXPECT_EQ(repositoryName(WhisperModel::small), "openai_whisper-small");
    EXPECT_EQ(repositoryName(WhisperModel::small).size(), 20);
}

TEST(AppTypes, Equality)
{
    EXPECT_NE(RecordingPhase::countdown(3), RecordingPhase::countdown(2));
    EXPECT_EQ(RecordingPhase::idle(), RecordingPhase::idle());
    EXPECT_NE(RecordingPhase::idle(), RecordingPhase::starting());

    // Equal text and kind don't make two toasts equal: each construction counts as a new message.
    // A copy still equals its source, so whatever tells them apart is copied along.
    const ToastMessage a("Saved.", ToastKind::success);
    const ToastMessage b("Saved.", ToastKind::success);
    const ToastMessage copy = a;
    EXPECT_NE(a, b);
    EXPECT_EQ(a, copy);

    // A job is active while it waits or runs, and a failed one no longer is.
    const TranscriptionJob failed{TranscriptionJob::Kind::notes, TranscriptionJob::State::failed("x")};
    EXPECT_FALSE(failed.isActive());
    EXPECT_TRUE((TranscriptionJob{TranscriptionJob::Kind::notes, TranscriptionJob::State::waiting()}).isActive());
    EXPECT_TRUE((TranscriptionJob{TranscriptionJob::Kind::notes,
                                  TranscriptionJob::State::running(TranscriptionStage::loadingModel())})
                    .isActive());
    // Progress takes part in equality, so a step from 0.1 to 0.2 shows up as a change even though
    // the stage is the same.
    EXPECT_NE(TranscriptionJob::State::running(TranscriptionStage::transcribing(0.1)),
              TranscriptionJob::State::running(TranscriptionStage::transcribing(0.2)));
    EXPECT_NE(TranscriptionJob::State::failed("a"), TranscriptionJob::State::failed("b"));

    const QUuid lecture = QUuid::createUuid();
    EXPECT_NE((ExportJob{lecture, "Saving", 0.1}), (ExportJob{lecture, "Saving", 0.2}));
    const QUuid item = QUuid::createUuid();
    EXPECT_EQ(DeleteRequest::ofReel(item, lecture), DeleteRequest::ofReel(item, lecture));
    // The same two ids in the same order still differ here, because the kind of request is
    // compared too.
    EXPECT_NE(DeleteRequest::ofReel(item, lecture), DeleteRequest::ofSection(item, lecture));
    EXPECT_NE(DeleteRequest::ofLecture(lecture), DeleteRequest::ofNotes(lecture));
    EXPECT_EQ(SignInState::sent("a@b.c"), SignInState::sent("a@b.c"));
    EXPECT_NE(SignInState::sent("a@b.c"), SignInState::failed("a@b.c"));
}

TEST(AppTypes, SampleCaptureValues)
{
    const auto &sources = CaptureEnvironment::sampleSources();
    // Fatal on a mismatch, because the lines below index up to sources[2].
    ASSERT_EQ(sources.size(), 3);
    EXPECT_EQ(sources[0].id, "sample:0");
    EXPECT_EQ(sources[0].detail, "3024 × 1964");
    EXPECT_EQ(sources[1].detail, "3840 × 2160");
    EXPECT_TRUE(sources[2].isWindow);
    for (const auto &source : sources)
        EXPECT_FALSE(source.thumbnail);
    const auto &microphones = CaptureEnvironment::sampleMicrophones();
    ASSERT_EQ(microphones.size(), 3);
    for (const auto &microphone : microphones)
        EXPECT_EQ(microphone.id, microphone.name);
    const auto &permissions = CaptureEnvironment::samplePermissions();
    EXPECT_EQ(permissions.at(CapturePermission::screenRecording), PermissionState::granted);
    EXPECT_EQ(permissions.at(CapturePermission::microphone), PermissionState::granted);
    EXPECT_EQ(permissions.at(CapturePermission::inputMonitoring), PermissionState::notAsked);
    EXPECT_EQ(permissions.at(CapturePermission::camera), PermissionState::notAsked);
}
