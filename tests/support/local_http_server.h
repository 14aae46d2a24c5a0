#pragma once
// Test servers on 127.0.0.1 that the tests start themselves: a small HTTP/1.1 server
// with canned replies (one thread per connection), a port that refuses connections, a
// server that accepts connections and never answers, a port whose connections never
// complete, and a TLS server (openssl s_server in a child process) with an untrusted self-signed
// certificate. Header-only: the test build compiles tests/*.cpp only.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testsupport {

struct Reply {
    int status = 200;
    std::string body;
    std::vector<std::string> headers;       // extra header lines, "Name: value"
    bool held = false;                      // waits for release() before answering
    std::optional<size_t> announcedLength;  // Content-Length to claim, if not the body's
    std::chrono::milliseconds trickle{0};   // when not 0: the body goes out a byte at a time, this far apart
};

/// A TCP socket bound to 127.0.0.1 on a free port, without listening.
inline int bindLoopback(int& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        throw std::runtime_error("bind failed");
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

/// Holds a bound but not listening port: connecting to it is refused.
class RefusingPort {
public:
    RefusingPort() : fd_(bindLoopback(port_)) {}
    ~RefusingPort() { ::close(fd_); }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    int port() const { return port_; }

private:
    int port_ = 0;
    int fd_;
};

class LocalHttpServer {
public:
    LocalHttpServer() : listener_(bindLoopback(port_)) {
        if (::listen(listener_, 128) != 0) throw std::runtime_error("listen failed");
        acceptor_ = std::thread([this] { acceptLoop(); });
    }

    ~LocalHttpServer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        acceptor_.join();
        std::vector<std::thread> connections;
        {
            std::lock_guard lock(mutex_);
            connections.swap(connections_);
        }
        for (auto& connection : connections) connection.join();
        ::close(listener_);
    }

    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    void route(const std::string& path, Reply reply) {
        std::lock_guard lock(mutex_);
        routes_[path] = std::move(reply);
    }

    /// Lets every held reply, present and future, go out.
    void release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }

    /// Holds the replies marked held again, from the next request on (after a release).
    void holdAgain() {
        std::lock_guard lock(mutex_);
        released_ = false;
    }

    /// Waits until `count` requests are being held at once; false after `limit`.
    bool waitForHeld(size_t count, std::chrono::seconds limit = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return held_ >= count; });
    }

    size_t requestsSeen() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    void acceptLoop() {
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (stopping_) return;
            }
            pollfd waiting{listener_, POLLIN, 0};
            if (::poll(&waiting, 1, 20) <= 0) continue;
            int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            std::lock_guard lock(mutex_);
            connections_.emplace_back([this, client] { serve(client); });
        }
    }

    bool stopping() {
        std::lock_guard lock(mutex_);
        return stopping_;
    }

    // Reads up to the end of the request head; empty if the peer left or we stop.
    std::string readHead(int client) {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            if (stopping()) return {};
            pollfd waiting{client, POLLIN, 0};
            if (::poll(&waiting, 1, 20) <= 0) continue;
            ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) return {};
            head.append(buffer, static_cast<size_t>(got));
        }
        return head;
    }

    void serve(int client) {
        const std::string head = readHead(client);
        if (head.empty()) {
            ::close(client);
            return;
        }
        // "GET /path HTTP/1.1"
        const size_t start = head.find(' ') + 1;
        const std::string path = head.substr(start, head.find(' ', start) - start);

        Reply reply{404, "not found", {}, false, {}};
        {
            std::unique_lock lock(mutex_);
            ++seen_;
            auto found = routes_.find(path);
            if (found != routes_.end()) reply = found->second;
            if (reply.held) {
                ++held_;
                changed_.notify_all();
                changed_.wait(lock, [&] { return released_ || stopping_; });
                --held_;
                if (!released_) {
                    lock.unlock();
                    ::close(client);
                    return;
                }
            }
        }

        std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " Test\r\n";
        if (reply.status != 204) {
            out += "Content-Length: " + std::to_string(reply.announcedLength.value_or(reply.body.size())) + "\r\n";
        }
        out += "Connection: close\r\n";
        for (const auto& header : reply.headers) out += header + "\r\n";
        out += "\r\n" + reply.body;
        // The head goes out whole; a trickled body follows it a byte at a time.
        const size_t headBytes = out.size() - reply.body.size();
        size_t sent = 0;
        while (sent < out.size() && !stopping()) {
            const bool trickling = reply.trickle.count() > 0 && sent >= headBytes;
            if (trickling) std::this_thread::sleep_for(reply.trickle);
            const size_t chunk = trickling ? 1 : sent < headBytes ? headBytes - sent : out.size() - sent;
            ssize_t n = ::send(client, out.data() + sent, chunk, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        ::shutdown(client, SHUT_WR);
        ::close(client);
    }

    int port_ = 0;
    int listener_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, Reply> routes_;
    bool stopping_ = false;
    bool released_ = false;
    size_t held_ = 0;
    size_t seen_ = 0;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

/// Accepts every connection and never answers: reads what comes and throws it away, on one
/// thread however many connections there are. It sees when a client closes its end.
class SilentServer {
public:
    SilentServer() : listener_(bindLoopback(port_)) {
        if (::listen(listener_, SOMAXCONN) != 0) throw std::runtime_error("listen failed");
        worker_ = std::thread([this] { serve(); });
    }
    ~SilentServer() {
        stopping_ = true;
        worker_.join();
        for (int fd : clients_) ::close(fd);
        ::close(listener_);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    std::string url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    /// Connections accepted so far, and those of them the client has not closed.
    size_t accepted() const { return accepted_; }
    size_t open() const { return open_; }

private:
    void serve() {
        char buffer[4096];
        while (!stopping_) {
            std::vector<pollfd> waiting{{listener_, POLLIN, 0}};
            for (int fd : clients_) waiting.push_back({fd, POLLIN, 0});
            if (::poll(waiting.data(), waiting.size(), 20) <= 0) continue;
            if (waiting[0].revents & POLLIN) {
                int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0) {
                    clients_.push_back(client);
                    ++accepted_;
                    ++open_;
                }
            }
            for (size_t i = 1; i < waiting.size(); ++i) {
                if (waiting[i].revents == 0) continue;
                if (::recv(waiting[i].fd, buffer, sizeof buffer, 0) > 0) continue;
                ::close(waiting[i].fd);
                clients_.erase(std::find(clients_.begin(), clients_.end(), waiting[i].fd));
                --open_;
            }
        }
    }

    int port_ = 0;
    int listener_;
    std::vector<int> clients_;  // the worker's
    std::atomic<bool> stopping_{false};
    std::atomic<size_t> accepted_{0};
    std::atomic<size_t> open_{0};
    std::thread worker_;
};

/// A port whose connections never complete: it listens with a backlog of one that a connection
/// of its own fills, and never accepts, so the kernel drops every further handshake.
class BlackHolePort {
public:
    BlackHolePort() : listener_(bindLoopback(port_)) {
        if (::listen(listener_, 0) != 0) throw std::runtime_error("listen failed");
        for (int& fd : fillers_) {
            fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<uint16_t>(port_));
            (void)::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
    }
    ~BlackHolePort() {
        for (int fd : fillers_) ::close(fd);
        ::close(listener_);
    }
    BlackHolePort(const BlackHolePort&) = delete;
    BlackHolePort& operator=(const BlackHolePort&) = delete;
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    int port_ = 0;
    int listener_;
    int fillers_[2] = {-1, -1};
};

/// Runs a program with its output thrown away; returns the child's pid or -1.
inline pid_t spawnQuiet(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

inline bool runQuiet(const std::vector<std::string>& args) {
    const pid_t pid = spawnQuiet(args);
    if (pid < 0) return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline bool haveProgram(const std::string& name) { return runQuiet({"sh", "-c", "command -v " + name}); }

inline bool acceptsConnections(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

/// `openssl s_server -www` on 127.0.0.1 with a throwaway self-signed certificate, in a
/// fresh temp dir. started() is false if openssl could not be run or did not come up.
class UntrustedTlsServer {
public:
    UntrustedTlsServer() {
        std::string pattern = (std::filesystem::temp_directory_path() / "topkule-tls-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return;
        dir_ = pattern;
        const std::string cert = (dir_ / "cert.pem").string();
        const std::string key = (dir_ / "key.pem").string();
        if (!runQuiet({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                       "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"})) {
            return;
        }
        // A free port: bound for a moment, then handed to openssl.
        const int probe = bindLoopback(port_);
        ::close(probe);
        pid_ = spawnQuiet({"openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port_), "-cert", cert,
                           "-key", key, "-www"});
        if (pid_ < 0) return;
        for (int i = 0; i < 500 && !started_; ++i) {
            started_ = acceptsConnections(port_);
            if (!started_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    ~UntrustedTlsServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (!dir_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(dir_, ignored);
        }
    }

    UntrustedTlsServer(const UntrustedTlsServer&) = delete;
    UntrustedTlsServer& operator=(const UntrustedTlsServer&) = delete;

    bool started() const { return started_; }
    std::string url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    std::filesystem::path dir_;
    int port_ = 0;
    pid_t pid_ = -1;
    bool started_ = false;
};

}  // namespace testsupport
