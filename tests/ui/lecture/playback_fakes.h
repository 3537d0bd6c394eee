/*
 * Stands in for the player and the item builder behind Playback, so that tests decide when a build
 * ends and where the player stands. Builds pile up in the order asked for; a test settles one by
 * its index, and the result is delivered before that call returns. The player has no clock: its
 * position moves only when a test or a call sets it.
 */
#pragma once

#include "ui/lecture/playback.h"

#include <QCoreApplication>
#include <QPromise>

#include <memory>
#include <optional>
#include <vector>

namespace playbacktest {

// Keeps what is on screen and where; replacing the item keeps playing or
// paused, as the real player does.
class FakePlayer final : public qs::PlaybackPlayer {
public:
    struct Item {
        QString movie;
        std::optional<qs::RenderPlan> plan; // none: the movie itself
    };

    // Starts the new item at 0 and leaves playing alone; loads lets a test tell a reload from an
    // item that was kept.
    void showMovie(const QString &file) override
    {
        item = Item{file, std::nullopt};
        position = 0;
        ++loads;
    }
    void install(qs::VideoRenderer::Prepared prepared) override
    {
        item = Item{prepared.movie, prepared.plan};
        position = 0;
        ++loads;
    }
    void clear() override
    {
        item.reset();
        position = 0;
    }
    bool isPlaying() const override { return playing; }
    double currentTime() const override { return item ? position : 0; }
    void play() override { playing = true; }
    void pause() override { playing = false; }
    // Records the time as given, with no clamping to a length, so tests can check the exact list
    // of seeks.
    void seek(double t) override
    {
        position = t;
        seeks.push_back(t);
    }

    std::optional<Item> item;
    int loads = 0;
    bool playing = false;
    double position = 0;
    std::vector<double> seeks;
};

// Every build waits until the test finishes it.
class FakeBuilder final : public qs::PlaybackItemBuilder {
public:
    QFuture<Result> build(const QString &file, const qs::RenderPlan &plan) override
    {
        // The promise is started but left unfinished, so the future stays pending. Entries are not
        // removed, so the index of a build stays valid.
        auto &request = requests.emplace_back(Request{file, plan, std::make_unique<QPromise<Result>>()});
        request.promise->start();
        return request.promise->future();
    }

    void succeed(size_t i)
    {
        qs::VideoRenderer::Prepared prepared;
        prepared.movie = requests.at(i).movie;
        prepared.plan = requests.at(i).plan;
        prepared.duration = requests.at(i).plan.timeline.duration();
        finish(i, std::move(prepared));
    }
    void fail(size_t i) { finish(i, std::nullopt); }

    struct Request {
        QString movie;
        qs::RenderPlan plan;
        std::unique_ptr<QPromise<Result>> promise;
    };
    std::vector<Request> requests;

private:
    // Meant to be called once per request, as a finished promise takes no further result.
    void finish(size_t i, Result result)
    {
        requests.at(i).promise->addResult(std::move(result));
        requests.at(i).promise->finish();
        // The result comes back by a queued call.
        QCoreApplication::processEvents();
    }
};

} // namespace playbacktest
