// The firmware check of a networked TolvanN front end: versions that cannot serve this program
// are told to the user before the device opens.

#include <QtCore/QPromise>
#include <QtCore/QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Veltrix/Controllers/RadioDeviceController.h"
#include "Veltrix/Shell/MessageBox.h"
#include "Veltrix/Shell/TolvanNVersionChecker.h"

namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t begin = 0;
    while (true) {
        const size_t end = text.find(separator, begin);
        parts.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos) {
            return parts;
        }
        begin = end + 1;
    }
}

// A whole-text integer with optional surrounding white space and sign.
std::optional<long long> ParseInteger(const std::string& text) {
    const QString trimmed = QString::fromStdString(text).trimmed();
    bool ok = false;
    const long long value = trimmed.toLongLong(&ok);
    return ok ? std::optional<long long>(value) : std::nullopt;
}

// Firmware 1.0.0 to 1.0.5 of a networked TolvanN front end cannot serve this program.
bool NeedsFirmwareUpdate(const std::string& version) {
    if (version.empty()) {
        return false;
    }
    const auto parts = Split(version, '.');
    if (parts.size() != 3 || parts[0] != "1" || parts[1] != "0") {
        return false;
    }
    const auto patch = ParseInteger(parts[2]);
    return patch && *patch < 6;
}

}  // namespace

QFuture<bool> RadioDeviceController::PerformTolvanNVersionCheck(const std::string& id) {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    auto future = promise->future();
    auto finish = [promise](bool noticeShown) {
        promise->addResult(noticeShown);
        promise->finish();
    };

    // Discovered ids read "host=<address>;port=<port>": the host is the part that says so.
    std::string host;
    for (const auto& part : Split(id, ';')) {
        if (part.rfind("host=", 0) == 0) {
            host = part.substr(5);
            break;
        }
    }
    if (host.empty()) {
        finish(false);
        return future;
    }

    const QString message =
        QStringLiteral(
            "A firmware update is available for your device.\n\nPlease visit the following URL to "
            "obtain the latest firmware and software.\n\n") +
        QString::fromStdString(versionCheck_.firmwarePageAddress);
    TolvanNVersionChecker::GetVersion(QString::fromStdString(host), versionCheck_.port)
        .then(this,
              [this, finish, message](const TolvanNFirmwareVersion& version) {
                  if (!NeedsFirmwareUpdate(version.Version)) {
                      finish(false);
                      return;
                  }
                  MessageBox::Show(nullptr, QStringLiteral("Update Required"), message,
                                   MessageBoxButtons::Dismiss, MessageBoxIcon::Warning)
                      .then(this, [finish](MessageBoxResult) { finish(true); })
                      .onFailed(this, [finish] { finish(false); });
              })
        .onFailed(this, [finish] { finish(false); });
    return future;
}
