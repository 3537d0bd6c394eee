#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace qs {

// PRETTY_HOSTNAME of an /etc/machine-info text (shell-style quoting), when set and not blank.
std::optional<QString> prettyHostname(const QByteArray &machineInfo);

// The pretty host name, else the host name, else "computer".
QString deviceNameFrom(const std::optional<QString> &pretty, const QString &hostName);

// This computer's name as its owner sees it.
QString systemDeviceName();

// The first count user-perceived characters (extended grapheme clusters) of text.
QString firstCharacters(const QString &text, qsizetype count);

} // namespace qs
