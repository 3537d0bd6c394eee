#pragma once

#include "platform/cancel_token.h"
#include "platform/qs_error.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace qs::speech {

// The model hub could not be reached, refused, or sent something that failed its checks.
class DownloadError : public QsError {
public:
    using QsError::QsError;
};

// A downloaded file whose content is not what the model hub lists.
class ChecksumError : public DownloadError {
public:
    using DownloadError::DownloadError;
};

// True for https, and for plain http to a loopback address only.
bool isAllowedHubAddress(const QUrl &url);

// Fetches the named files of a hub repository into folder. The hub's file
// list gives each file's size and hash (SHA-256 for large files, the git blob
// hash otherwise); every file is checked against both. progress gets the
// fraction of all bytes received. Throws DownloadError (ChecksumError for a
// file whose hash differs), FileError or Cancelled.
void downloadRepositoryFiles(const QUrl &hub, const QString &repository, const QStringList &files,
                             const QString &folder, const std::function<void(double)> &progress,
                             const CancelToken &cancel);

} // namespace qs::speech
