#pragma once
// A hostile HTTP server on 127.0.0.1 for the probe's deadline and its first-byte rule: it takes
// every connection and answers it in one of three ways meant to keep a client waiting, each
// bounded so that the server stops by itself (after `lines` drips, or `limit` of streaming, or
// when the client closes), and all of it ends when the object goes. Header-only.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/local_http_server.h"

namespace testsupport {

class HostileHttpServer {
public:
    enum class Way {
        HeaderDrip,  ///< a status line, then one more header line every `every`, never the end of the head
        BodyDrip,    ///< a whole head announcing a large body, then one body byte every `every`
        Endless,     ///< a whole head, then body as fast as the client takes it, for up to `limit`
    };

    HostileHttpServer(Way way, std::chrono::milliseconds every, int lines = 12,
                      std::chrono::seconds limit = std::chrono::seconds(60))
        : way_(way), every_(every), lines_(lines), limit_(limit), listener_(bindLoopback(port_)) {
        if (::listen(listener_, 16) != 0) throw std::runtime_error("listen failed");
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    ~HostileHttpServer() {
        stopping_ = true;
        acceptor_.join();
        std::vector<std::thread> served;
        {
            std::lock_guard lock(mutex_);
            served.swap(connections_);
        }
        for (auto& t : served) t.join();
        ::close(listener_);
    }
    HostileHttpServer(const HostileHttpServer&) = delete;
    HostileHttpServer& operator=(const HostileHttpServer&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    /// Connections taken, and those of them still open (the client has not gone and the server
    /// has not given up).
    size_t accepted() const { return accepted_; }
    size_t open() const { return open_; }
    /// Body bytes the clients took, over all connections.
    size_t bodyBytesSent() const { return bodySent_; }

private:
    void acceptLoop() {
        while (!stopping_) {
            pollfd waiting{listener_, POLLIN, 0};
            if (::poll(&waiting, 1, 20) <= 0) continue;
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            ++accepted_;
            ++open_;
            std::lock_guard lock(mutex_);
            connections_.emplace_back([this, client] {
                serve(client);
                ::close(client);
                --open_;
            });
        }
    }

    /// Sends all of text; false once the client has gone (or the server stops).
    bool send(int client, const std::string& text) {
        size_t done = 0;
        while (done < text.size()) {
            if (stopping_ || clientGone(client)) return false;
            pollfd ready{client, POLLOUT, 0};
            if (::poll(&ready, 1, 20) <= 0) continue;
            const ssize_t n = ::send(client, text.data() + done, text.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (n <= 0) return false;
            done += size_t(n);
        }
        return true;
    }

    /// The client closed its end: reading gives the end of the stream (the request itself was read).
    static bool clientGone(int client) {
        pollfd ready{client, POLLIN, 0};
        if (::poll(&ready, 1, 0) <= 0) return false;
        if (ready.revents & (POLLHUP | POLLERR)) return true;
        char scratch[512];
        return ::recv(client, scratch, sizeof scratch, MSG_DONTWAIT) == 0;
    }

    /// Waits for `d`, watching the client; false once it has gone.
    bool pause(int client, std::chrono::milliseconds d) {
        const auto until = std::chrono::steady_clock::now() + d;
        while (std::chrono::steady_clock::now() < until) {
            if (stopping_ || clientGone(client)) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    void readRequestHead(int client) {
        std::string head;
        char buffer[2048];
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (head.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < until && !stopping_) {
            pollfd ready{client, POLLIN, 0};
            if (::poll(&ready, 1, 20) <= 0) continue;
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            head.append(buffer, size_t(n));
        }
    }

    void serve(int client) {
        readRequestHead(client);
        const auto started = std::chrono::steady_clock::now();
        switch (way_) {
            case Way::HeaderDrip:
                if (!send(client, "HTTP/1.1 200 OK\r\n")) return;
                for (int n = 0; n < lines_; ++n)
                    if (!pause(client, every_) || !send(client, "X-Drip: " + std::to_string(n) + "\r\n")) return;
                return;
            case Way::BodyDrip:
                if (!send(client, "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n")) return;
                for (int n = 0; n < lines_; ++n) {
                    if (!pause(client, every_) || !send(client, "x")) return;
                    ++bodySent_;
                }
                return;
            case Way::Endless: {
                if (!send(client, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n")) return;
                const std::string chunk(16384, 'x');
                while (std::chrono::steady_clock::now() - started < limit_) {
                    if (!send(client, chunk)) return;
                    bodySent_ += chunk.size();
                }
                return;
            }
        }
    }

    const Way way_;
    const std::chrono::milliseconds every_;
    const int lines_;
    const std::chrono::seconds limit_;
    int port_ = 0;
    int listener_;
    std::atomic<bool> stopping_{false};
    std::atomic<size_t> accepted_{0}, open_{0}, bodySent_{0};
    std::mutex mutex_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

}  // namespace testsupport
