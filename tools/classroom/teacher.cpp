/*
 * Ties the scripted scene to the app model's recording phase. follow() hears each phase change and
 * uses the presence of player_ as its state: none means not teaching. begin() builds a fresh
 * ScenePlayer for each recording and a short timer drives it, until end() stops it and saves its
 * problem.
 */
#include "classroom/teacher.h"

#include "app/app_model.h"

#include <QApplication>
#include <QWindow>

namespace classroom {

QRect boardArea(const QRect &screen)
{
    constexpr int kPanelStrip = 40;
    return screen.adjusted(0, kPanelStrip, 0, 0);
}

Teacher::Teacher(qs::AppModel &model, BoardWindow &board, QString speech, double seconds, QString microphoneFeed,
                 QObject *parent)
    : QObject(parent), model_(model), board_(board), speech_(std::move(speech)), seconds_(seconds),
      feed_(std::move(microphoneFeed))
{
    poll_.setInterval(10);
    connect(&poll_, &QTimer::timeout, this, [this] {
        if (player_)
            player_->poll();
    });
    connect(&model_, &qs::AppModel::phaseChanged, this, &Teacher::follow);
}

Teacher::~Teacher() { end(); }

void Teacher::follow()
{
    using Kind = qs::RecordingPhase::Kind;
    const qs::RecordingPhase phase = model_.phase();
    // Pausing leaves the player running, and resuming finds it present, so a resumed recording
    // isn't counted as a new class.
    if (phase.is(Kind::recording) && !player_)
        begin();
    else if (!phase.is(Kind::recording) && !phase.is(Kind::paused) && player_)
        end();
}

void Teacher::raiseOnTopWindows()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            window->raise();
}

void Teacher::begin()
{
    ++classes_;
    board_.show();
    board_.raise();
    board_.activateWindow();
    raiseOnTopWindows();
    // The recording's own windows may come a moment after the phase.
    QTimer::singleShot(300, this, &Teacher::raiseOnTopWindows);
    // The board is shown by now, so its window id and geometry are those of the visible window.
    player_ = std::make_unique<ScenePlayer>(boardScript(quint32(board_.winId()), board_.geometry(), seconds_), speech_,
                                            feed_);
    player_->start();
    poll_.start();
}

void Teacher::end()
{
    poll_.stop();
    if (!player_)
        return;
    player_->stop();
    // The player takes its message with it, so it is copied before the reset; a problem from an
    // earlier class stays.
    if (problem_.isEmpty())
        problem_ = player_->problem();
    player_.reset();
}

} // namespace classroom
