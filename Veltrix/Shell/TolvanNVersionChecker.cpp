/*
 * Fetches a firmware record with a single HTTP GET and delivers it through a future. The host and
 * port are checked first; then the body is gathered piece by piece and parsed once the reply has
 * finished. After the request is sent, success, network error and oversized body all go through
 * one completion step, which acts only the first time and also schedules the network objects for
 * deletion.
 */
#include "Veltrix/Shell/TolvanNVersionChecker.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QPromise>
#include <QtCore/QUrl>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include <memory>
#include <optional>

namespace {

// A member's text: a string's characters, or the literal text of any other value.
std::optional<std::string> MemberText(const QJsonObject& firmware, const char* name) {
    const auto it = firmware.constFind(QLatin1String(name));
    // A missing member is distinct from a JSON null, which counts as present and becomes the text
    // "null".
    if (it == firmware.constEnd()) {
        return std::nullopt;
    }
    const QJsonValue value = it.value();
    switch (value.type()) {
        case QJsonValue::String:
            return value.toString().toStdString();
        case QJsonValue::Double: {
            // Integers up to 2^53 come back exactly; others in the shortest form that reads back.
            const double number = value.toDouble();
            return QString::number(number, 'g', QLocale::FloatingPointShortest).toStdString();
        }
        case QJsonValue::Bool:
            return value.toBool() ? "true" : "false";
        case QJsonValue::Null:
            return "null";
        case QJsonValue::Array:
            // Nested values are written anew without whitespace, so the text can differ from what
            // was sent.
            return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact).toStdString();
        case QJsonValue::Object:
            return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact).toStdString();
        default:
            return std::nullopt;
    }
}

TolvanNFirmwareVersion Parse(const QByteArray& body) {
    QJsonParseError error{};
    const auto document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return {};
    }
    const auto firmware = document.object().value(QLatin1String("firmware"));
    if (!firmware.isObject()) {
        return {};
    }
    const auto object = firmware.toObject();
    auto version = MemberText(object, "version");
    auto date = MemberText(object, "date");
    auto buildType = MemberText(object, "build_type");
    auto osHash = MemberText(object, "os_hash");
    auto build = MemberText(object, "build");
    // All or nothing: one missing member discards the other four. An empty string counts as
    // present and passes.
    if (!version || !date || !buildType || !osHash || !build) {
        return {};
    }
    // Filled by position, so the order must follow the struct's fields; all are strings, and a
    // swap would still compile.
    return {*version, *date, *buildType, *osHash, *build};
}

// The request address, or nothing when the host is not a plain host name or address: a host
// holding "@", "/", "?" or "#" would otherwise move the request to another machine or path.
std::optional<QUrl> VersionAddress(const QString& host, int32_t port) {
    // QUrl takes port -1 to mean "not set", which would quietly fall back to the scheme's default
    // port; here it is refused.
    if (host.isEmpty() || port < 0 || port > 65535) {
        return std::nullopt;
    }
    for (const QChar c : host) {
        if (c == u'@' || c == u'/' || c == u'?' || c == u'#' || c == u'\\' || c.isSpace() || c.isNull()) {
            return std::nullopt;
        }
    }
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host, QUrl::StrictMode);
    url.setPort(port);
    url.setPath(QStringLiteral("/config/get_version"));
    // Strict mode leaves the host empty when it cannot be parsed, which is caught here.
    if (!url.isValid() || url.host().isEmpty()) {
        return std::nullopt;
    }
    return url;
}

TolvanNFirmwareVersion Empty() {
    return {};
}

}  // namespace

QFuture<TolvanNFirmwareVersion> TolvanNVersionChecker::GetVersion(const QString& host, int32_t port) {
    // QPromise can only be moved, yet the completion lambda is copied into two handlers, so the
    // copies share one promise.
    auto promise = std::make_shared<QPromise<TolvanNFirmwareVersion>>();
    promise->start();
    auto future = promise->future();
    const auto address = VersionAddress(host, port);
    if (!address) {
        promise->addResult(Empty());
        promise->finish();
        return future;
    }

    // One client per query: queries share no connection or state.
    auto* manager = new QNetworkAccessManager();
    QNetworkRequest request(*address);
    // Qt sets no time-out of its own; a front end that never answers must end the query.
    request.setTransferTimeout(kTimeoutMs);
    QNetworkReply* reply = manager->get(request);
    auto body = std::make_shared<QByteArray>();
    // Shared for the same reason: a flag captured by value would be separate in each copy and the
    // promise could be completed twice.
    auto done = std::make_shared<bool>(false);
    auto finish = [promise, reply, manager, done](TolvanNFirmwareVersion version) {
        if (*done) {
            return;
        }
        *done = true;
        promise->addResult(std::move(version));
        promise->finish();
        // Deletion is deferred because this runs inside a signal of the reply itself.
        reply->deleteLater();
        manager->deleteLater();
    };
    QObject::connect(reply, &QNetworkReply::readyRead, manager, [reply, body, finish] {
        body->append(reply->readAll());
        if (body->size() > kMaxBodyBytes) {
            finish(Empty());
            // Aborting emits finished at once, so the other handler runs within this call; its
            // completion finds the flag set and does nothing.
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, manager, [reply, body, finish] {
        // Covers HTTP error statuses such as 404 and the time-out as well as connection failures.
        if (reply->error() != QNetworkReply::NoError) {
            finish(Empty());
            return;
        }
        body->append(reply->readAll());
        // The last piece may pass the limit, so the size is tested again; a body of exactly 65536
        // bytes is still parsed.
        finish(body->size() > kMaxBodyBytes ? Empty() : Parse(*body));
    });
    return future;
}
