/*
 * Filters addresses by scheme and host before passing them to a replaceable opener or the desktop.
 */
#include "LinkLauncher.h"

#include <QDesktopServices>

namespace {

LinkLauncher::Opener& CurrentOpener() {
    // A function-local static is built on first use, so SetOpener does not depend on the
    // initialisation order of other files.
    static LinkLauncher::Opener opener;
    return opener;
}

}  // namespace

bool LinkLauncher::IsOpenable(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QStringLiteral("http") || scheme == QStringLiteral("https"));
}

bool LinkLauncher::Open(const QUrl& url) {
    if (!IsOpenable(url)) {
        return false;
    }
    const auto& opener = CurrentOpener();
    return opener ? opener(url) : QDesktopServices::openUrl(url);
}

void LinkLauncher::SetOpener(Opener opener) {
    CurrentOpener() = std::move(opener);
}
