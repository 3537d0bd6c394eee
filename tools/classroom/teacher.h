#pragma once

#include "classroom/scene.h"

#include <QObject>
#include <QRect>
#include <QTimer>

#include <memory>

namespace qs {
class AppModel;
}

namespace classroom {

// Where the board goes on a screen: all of it below the strip at the top where
// the desktop's panel with the tray is (the board must not cover the tray icon).
QRect boardArea(const QRect &screen);

// Teaches on the board whenever the app model records: when a recording starts
// the board comes forward (windows that stay on top go above it again, as a
// window manager would keep them) and the scene plays until the recording is
// stopped. The board and the speech file outlive the teacher.
class Teacher : public QObject {
public:
    Teacher(qs::AppModel &model, BoardWindow &board, QString speech, double seconds, QString microphoneFeed,
            QObject *parent = nullptr);
    ~Teacher() override;

    // Recordings taught so far, the one running included.
    int classes() const { return classes_; }
    bool teaching() const { return player_ != nullptr; }
    // The first failure of a helper program, empty while all went well.
    QString problem() const { return problem_; }

    // Raises the windows that stay on top above the others.
    static void raiseOnTopWindows();

private:
    void follow();
    void begin();
    void end();

    qs::AppModel &model_;
    BoardWindow &board_;
    QString speech_;
    double seconds_;
    QString feed_;
    std::unique_ptr<ScenePlayer> player_;
    QTimer poll_;
    int classes_ = 0;
    QString problem_;
};

} // namespace classroom
