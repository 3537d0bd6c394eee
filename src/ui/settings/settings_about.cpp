/*
 * Builds the about pane from a header, a group with one licence row per font, and a privacy note.
 * A click on a licence button goes to the static openLicence, which looks up the file for that
 * family and opens it. The environment's functions take the place of the defaults wherever they
 * are set, so the pane itself does not know which source or opener is in use.
 */
#include "ui/settings/settings_about.h"

#include "design/font_registry.h"
#include "ui/kit/board_art.h"
#include "ui/kit/link_button.h"
#include "ui/kit/secondary_button.h"
#include "ui/kit/text_label.h"
#include "ui/settings/settings_group.h"
#include "ui/settings/settings_highlighted_label.h"
#include "ui/settings/settings_presenter.h"
#include "ui/views/tagline.h"
#include "ui/settings/settings_texts.h"
#include "ui/views/setting_row.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QVBoxLayout>

// The build's version and number, given by the build system.
#ifndef QS_APP_VERSION
#define QS_APP_VERSION ""
#endif
#ifndef QS_APP_BUILD
#define QS_APP_BUILD ""
#endif

namespace qs {

using T = TranscriptionAboutTexts;

QString AboutSettings::versionText()
{
    // QStringLiteral accepts only a string literal, so the build must define both macros with
    // their quotes; a bare 1.2 would not compile.
    return SettingsPresenter::versionText(QStringLiteral(QS_APP_VERSION), QStringLiteral(QS_APP_BUILD));
}

void AboutSettings::openLicence(const QString &family, const SettingsEnvironment &environment)
{
    // The default is used only when no function is set. A function that returns an empty list is
    // taken at its word, and then no licence is found.
    const QList<QUrl> urls = environment.licenceURLs ? environment.licenceURLs() : FontRegistry::licenseURLs();
    const std::optional<QUrl> url = SettingsPresenter::licenceURL(family, urls);
    if (!url)
        return;
    if (environment.openURL)
        environment.openURL(*url);
    else
        QDesktopServices::openUrl(*url); // the result is of no use here
}

AboutSettings::AboutSettings(SettingsEnvironment environment, QWidget *parent)
    : QWidget(parent),
      version_(new TextLabel(versionText(), TypeStyle::small, ColorToken::muted)),
      updates_(new SecondaryButton(T::checkForUpdates, Symbol::arrowTriangle2Circlepath))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);

    auto *header = new QHBoxLayout;
    header->setSpacing(24);
    header->addWidget(new BrandMark(84), 0, Qt::AlignVCenter);
    auto *names = new QVBoxLayout;
    names->setSpacing(4);
    auto *name = new TextLabel(T::productName, TypeStyle::h1, ColorToken::ink);
    name->setHeading(true);
    names->addWidget(name);
    names->addWidget(new HighlightedLabel(Tagline::spoken(),
                                          TypeStyle::h3, 0.4));
    names->addSpacing(4);
    names->addWidget(version_);
    header->addLayout(names, 1);
    // The button has nothing to do yet.
    header->addWidget(updates_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    auto *group = new SettingsGroup(T::licences);
    // Each name serves as the row's title and as the key for finding the licence, so a rewording
    // also changes the lookup. The order fixes the index for licenceButton: 0 is bricolage, 1
    // inter and 2 devanagari.
    const QString families[] = {T::bricolage, T::inter, T::devanagari};
    for (const QString &family : families) {
        auto *button = new LinkButton(T::viewLicence);
        connect(button, &QAbstractButton::clicked, this,
                [family, environment] { openLicence(family, environment); });
        group->addRow(new SettingRow(family, T::ofl, button));
        licences_.push_back(button);
    }
    column->addWidget(group);
    column->addWidget(new PrivacyNote(T::aboutPrivacy));
    column->addStretch(1);
}

} // namespace qs
