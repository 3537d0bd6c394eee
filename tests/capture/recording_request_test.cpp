/*
 * Checks the two plain values at the edge of recording: where a request puts its files, and what a
 * RecordingError says and equals. Neither test records anything.
 */
#include "capture/recording_request.h"

#include <QDir>
#include <QSet>

#include <gtest/gtest.h>

using qs::RecordingError;
using qs::RecordingRequest;

TEST(RecordingRequest, MovieAndEventsFollowTheFolder)
{
    RecordingRequest request{"display:1", std::nullopt, "/tmp/lectures/2026-01-05 09-30", std::nullopt, {}, false};
    EXPECT_EQ(request.movieURL(), "/tmp/lectures/2026-01-05 09-30/original.mov");
    EXPECT_EQ(request.eventsURL(), "/tmp/lectures/2026-01-05 09-30/events.json");
    // The paths are worked out from the folder at each call, so changing it moves both files.
    request.folder = "/data/other";
    EXPECT_EQ(request.movieURL(), "/data/other/original.mov");
    EXPECT_EQ(request.eventsURL(), "/data/other/events.json");
}

TEST(RecordingError, TextsAndEqualityByCase)
{
    using C = RecordingError::Case;
    const std::vector<std::pair<C, QString>> cases{
        {C::screenPermission, "Quillstead needs Screen Recording permission first."},
        {C::sourceMissing, "That screen or window isn't available any more. Choose another one."},
        {C::microphoneMissing, "That microphone isn't available. Choose another one."},
        {C::diskFull, "There's less than 1 GB free. Free some space, then record."},
    };
    // Needs equality and hashing to agree: eight insertions, two separate objects for each case,
    // must leave four entries.
    QSet<RecordingError> all;
    for (const auto &[which, text] : cases) {
        SCOPED_TRACE(text.toStdString());
        const RecordingError error(which);
        EXPECT_EQ(error.message(), text);
        // The text from what() must match message(), here compared as UTF-8.
        EXPECT_STREQ(error.what(), text.toStdString().c_str());
        EXPECT_EQ(error, RecordingError(which));
        all.insert(error);
        all.insert(RecordingError(which));
    }
    EXPECT_EQ(all.size(), 4);
    EXPECT_FALSE(RecordingError(C::diskFull) == RecordingError(C::sourceMissing));
}
