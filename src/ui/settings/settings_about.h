#pragma once

#include "ui/settings/settings_environment.h"

#include <QWidget>

#include <vector>

namespace qs {

class LinkButton;
class SecondaryButton;
class TextLabel;

// The about pane: mark, name, tagline and version, "Check for updates", the
// three font licences and the privacy note.
class AboutSettings : public QWidget {
    Q_OBJECT
public:
    explicit AboutSettings(SettingsEnvironment environment, QWidget *parent = nullptr);

    // "Version <version> (<build>)" of this build.
    static QString versionText();
    // Opens the first licence file of the family; nothing when none is found.
    static void openLicence(const QString &family, const SettingsEnvironment &environment);

    TextLabel *versionLabel() const { return version_; }
    SecondaryButton *updatesButton() const { return updates_; }
    LinkButton *licenceButton(int index) const { return licences_[size_t(index)]; }

private:
    TextLabel *version_;
    SecondaryButton *updates_;
    std::vector<LinkButton *> licences_;
};

} // namespace qs
