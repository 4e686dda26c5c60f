#include "Veltrix/Shell/TolvanNVersionChecker.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QPromise>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include <memory>
#include <stdexcept>

namespace {

// A front end that does not answer must not hold the device start for long.
constexpr int kTransferTimeoutMs = 5000;

std::string Member(const QJsonObject& firmware, const char* name) {
    const auto value = firmware.value(QLatin1String(name));
    if (!value.isString()) {
        throw std::runtime_error(std::string("The version reply has no text \"") + name + "\"");
    }
    return value.toString().toStdString();
}

TolvanNFirmwareVersion Parse(const QByteArray& body) {
    QJsonParseError error{};
    const auto document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        throw std::runtime_error("The version reply is not a JSON object");
    }
    const auto firmware = document.object().value(QLatin1String("firmware"));
    if (!firmware.isObject()) {
        throw std::runtime_error("The version reply has no \"firmware\" object");
    }
    const auto object = firmware.toObject();
    return {Member(object, "version"), Member(object, "date"), Member(object, "build_type"),
            Member(object, "os_hash"), Member(object, "build")};
}

}  // namespace

QFuture<TolvanNFirmwareVersion> TolvanNVersionChecker::GetVersion(const QString& host, uint16_t port) {
    auto promise = std::make_shared<QPromise<TolvanNFirmwareVersion>>();
    promise->start();
    auto future = promise->future();

    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host);
    url.setPort(port);
    url.setPath(QStringLiteral("/config/get_version"));
    if (!url.isValid() || host.isEmpty()) {
        promise->setException(std::make_exception_ptr(std::runtime_error("Invalid front-end address")));
        promise->finish();
        return future;
    }

    auto* manager = new QNetworkAccessManager();
    QNetworkRequest request(url);
    request.setTransferTimeout(kTransferTimeoutMs);
    QNetworkReply* reply = manager->get(request);
    QObject::connect(reply, &QNetworkReply::finished, manager, [promise, reply, manager] {
        try {
            if (reply->error() != QNetworkReply::NoError) {
                throw std::runtime_error(reply->errorString().toStdString());
            }
            promise->addResult(Parse(reply->readAll()));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
        reply->deleteLater();
        manager->deleteLater();
    });
    return future;
}
