#pragma once

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace veltrix::testing {

// A blocking client socket on the loopback address; from a source address of its own within
// 127.0.0.0/8 when one is given, as a client on another machine would be.
class TestSocket {
public:
    explicit TestSocket(uint16_t port, int receiveBuffer = 0, const std::string& source = {}) {
        _fd = socket(AF_INET, SOCK_STREAM, 0);
        if (receiveBuffer > 0) {
            setsockopt(_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
        }
        if (!source.empty()) {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            if (inet_pton(AF_INET, source.c_str(), &local.sin_addr) != 1 ||
                bind(_fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
                return;
            }
        }
        timeval timeout{30, 0};
        setsockopt(_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = connect(_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~TestSocket() { close(_fd); }

    bool SendAll(const std::string& text) {
        return send(_fd, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size());
    }

    // Whatever arrives next; empty when the peer closed or nothing came before the time-out.
    std::string ReceiveSome() {
        char buffer[65536];
        const ssize_t n = recv(_fd, buffer, sizeof(buffer), 0);
        return n > 0 ? std::string(buffer, size_t(n)) : std::string();
    }

    // Reads until count bytes have come or the peer closed; returns what came.
    std::string Receive(size_t count) {
        std::string received;
        char buffer[4096];
        while (received.size() < count) {
            const ssize_t n = recv(_fd, buffer, sizeof(buffer), 0);
            if (n <= 0) {
                break;
            }
            received.append(buffer, size_t(n));
        }
        return received;
    }

    // True when the peer closed the connection (end of file) before the time-out.
    bool SeesEndOfFile() {
        char byte;
        return recv(_fd, &byte, 1, 0) == 0;
    }

    int Descriptor() const { return _fd; }

    bool connected = false;

private:
    int _fd = -1;
};

// True when a socket of this process listens on the TCP port. A connect to a port a layer has
// let go of is no proof it still listens: under parallel tests another process may have been
// given that port at once.
inline bool ProcessListensOn(uint16_t port) {
    DIR* folder = opendir("/proc/self/fd");
    if (folder == nullptr) {
        return false;
    }
    bool listens = false;
    while (dirent* entry = readdir(folder)) {
        const int fd = std::atoi(entry->d_name);
        if (entry->d_name[0] == '.' || fd == dirfd(folder)) {
            continue;
        }
        int accepting = 0;
        socklen_t size = sizeof(accepting);
        sockaddr_storage address{};
        socklen_t length = sizeof(address);
        if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &size) != 0 || accepting == 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            continue;
        }
        const uint16_t bound = address.ss_family == AF_INET6
                                   ? ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port)
                                   : ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
        listens = listens || bound == port;
    }
    closedir(folder);
    return listens;
}

}  // namespace veltrix::testing
