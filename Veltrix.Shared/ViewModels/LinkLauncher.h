#pragma once

#include <QUrl>
#include <functional>

// The one way the program hands an address to the desktop's default handler. Only web addresses
// go out: a file or a custom scheme would let message text start local programs.
class LinkLauncher {
public:
    using Opener = std::function<bool(const QUrl&)>;

    static bool IsOpenable(const QUrl& url);
    // False, and nothing opened, for an address that is not http or https.
    static bool Open(const QUrl& url);
    // Replaces the desktop handler (tests); an empty opener restores it.
    static void SetOpener(Opener opener);
};
