/*
 * Fetches an http or https address with one GET and streams the body into a QSaveFile, waiting in
 * a local event loop. Data arrives through the drain lambda, while a timer and the request's own
 * timeout bound the wait. Failures on the way set flags or abort the reply; the code after the
 * loop turns them into a single result and either commits or discards the file.
 */
#include "qt_download.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

#include "qt_common.h"

namespace brevik::qt {

int32_t DownloadToFile(const std::string& url, const std::string& path) {
    return DownloadToFile(url, path, DownloadLimits{});
}

int32_t DownloadToFile(const std::string& url, const std::string& path, const DownloadLimits& limits) {
    const QUrl address(ToQString(url), QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.host().isEmpty() || (scheme != "http" && scheme != "https")) {
        return kDownloadBadAddress;
    }

    QSaveFile file(ToQString(path));
    if (!file.open(QIODevice::WriteOnly)) return kDownloadCannotWrite;

    QNetworkAccessManager manager;
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // The transfer timeout restarts whenever data moves, so it limits silence; the timer below
    // limits the total.
    request.setTransferTimeout(static_cast<int>(limits.idle.count()));
    QNetworkReply* reply = manager.get(request);   // the manager owns it

    bool writeFailed = false;
    bool timedOut = false;
    // Moves what the reply has buffered into the file. The flag is set before the abort, so the
    // abort's own signals cannot lead to another write.
    auto drain = [&] {
        if (!reply->isOpen()) return;   // aborted
        const QByteArray chunk = reply->readAll();
        if (!writeFailed && file.write(chunk) != chunk.size()) {
            writeFailed = true;
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, drain);

    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer whole;
    whole.setSingleShot(true);
    QObject::connect(&whole, &QTimer::timeout, reply, [&] {
        timedOut = true;
        reply->abort();
    });
    whole.start(limits.total);
    // The window keeps painting; clicks and keys wait until the transfer ends.
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    whole.stop();
    // The loop also ends when the program quits: a transfer still running then is a failed one.
    const bool unfinished = !reply->isFinished();
    // Aborting marks the reply finished, which is why its state was read beforehand. The drain
    // that follows collects bytes left after the last readyRead.
    if (unfinished) reply->abort();
    drain();

    int32_t result = kDownloadOk;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The order matters: a failed write also aborts the reply, and tested later it would pass for
    // a timeout.
    if (writeFailed) {
        result = kDownloadCannotWrite;
    } else if (unfinished) {
        result = static_cast<int32_t>(QNetworkReply::OperationCanceledError);
    } else if (timedOut || reply->error() == QNetworkReply::TimeoutError ||
               reply->error() == QNetworkReply::OperationCanceledError) {   // the idle limit cancels
        result = kDownloadTimedOut;
    } else if (reply->error() != QNetworkReply::NoError) {
        result = static_cast<int32_t>(reply->error());
    } else if (status < 200 || status > 299) {
        // A 304, say, is returned as 304; with no status at all the result is ProtocolFailure.
        result = status != 0 ? status : static_cast<int32_t>(QNetworkReply::ProtocolFailure);
    }
    if (result != kDownloadOk) {
        file.cancelWriting();
        return result;
    }
    return file.commit() ? kDownloadOk : kDownloadCannotWrite;
}

}  // namespace brevik::qt
