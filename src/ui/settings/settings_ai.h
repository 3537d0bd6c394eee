#pragma once

#include <QWidget>

namespace qs {

class AppModel;
class InkSwitch;

// The AI pane: basic notes only, and what AI notes send.
class AISettings : public QWidget {
    Q_OBJECT
public:
    explicit AISettings(AppModel &model, QWidget *parent = nullptr);
    InkSwitch *basicNotesSwitch() const { return basicNotes_; }

private:
    InkSwitch *basicNotes_;
};

} // namespace qs
