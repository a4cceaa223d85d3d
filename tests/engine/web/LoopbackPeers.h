#pragma once
// Real peers on 127.0.0.1 for the HTTP tests: an httplib server, a raw socket server that misbehaves on
// purpose, a port nobody listens on, and a gate that holds handlers until the test lets them go.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine::testing {

// Holds server handlers until Open(); counts who arrived so a test can wait for a request to be in flight.
class Gate {
public:
    // Returns false when the gate stayed shut for `limit`.
    bool Pass(std::chrono::seconds limit = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex_);
        ++arrivals_;
        changed_.notify_all();
        return changed_.wait_for(lock, limit, [&] { return open_; });
    }
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    bool WaitForArrivals(int count, std::chrono::seconds limit = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return arrivals_ >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    int arrivals_ = 0;
};

// An httplib::Server on a free loopback port. Register routes on `server` before Start().
class LoopbackHttpServer {
public:
    httplib::Server server;

    // Debian builds httplib with Nagle on, which holds every answer on a reused connection for a delayed ACK.
    LoopbackHttpServer() { server.set_tcp_nodelay(true); }
    ~LoopbackHttpServer() { Stop(); }

    void Start() {
        port_ = server.bind_to_any_port("127.0.0.1");
        // Connections queue in the listen backlog until the loop accepts them, so no wait is needed.
        thread_ = std::thread([this] { server.listen_after_bind(); });
        // stop() before the accept loop runs is lost, and Stop() would then wait forever.
        while (!server.is_running()) std::this_thread::yield();
    }
    void Stop() {
        if (!thread_.joinable()) return;
        server.stop();
        thread_.join();
    }
    int port() const { return port_; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    int port_ = -1;
    std::thread thread_;
};

inline int ListeningSocket(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

// A loopback port with nothing listening: connecting to it is refused.
inline int ClosedPort() {
    int port = 0;
    ::close(ListeningSocket(port));
    return port;
}

// Accepts connections, reads the request head, writes `reply` (possibly empty or cut short), then
// closes the connection, or keeps it open without a word when `hold` is set.
class RawSocketServer {
public:
    RawSocketServer(std::string reply, bool hold) : reply_(std::move(reply)), hold_(hold) {
        listenFd_ = ListeningSocket(port_);
        ::listen(listenFd_, 16);
        thread_ = std::thread([this] { Serve(); });
    }
    ~RawSocketServer() {
        ::shutdown(listenFd_, SHUT_RDWR);  // wakes accept()
        thread_.join();
        ::close(listenFd_);
        for (int fd : held_) ::close(fd);
    }

    int port() const { return port_; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Ready once the first request head has been read.
    std::shared_future<void> firstRequest() const { return firstRequest_; }

private:
    void Serve() {
        bool first = true;
        for (;;) {
            const int fd = ::accept(listenFd_, nullptr, nullptr);
            if (fd < 0) return;
            std::string head;
            char buffer[4096];
            while (head.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                head.append(buffer, static_cast<std::size_t>(n));
            }
            if (!reply_.empty()) (void)::send(fd, reply_.data(), reply_.size(), MSG_NOSIGNAL);
            if (first) {
                arrived_.set_value();
                first = false;
            }
            if (hold_) {
                held_.push_back(fd);
            } else {
                ::close(fd);
            }
        }
    }

    std::string reply_;
    bool hold_;
    int port_ = 0;
    int listenFd_ = -1;
    std::vector<int> held_;
    std::promise<void> arrived_;
    std::shared_future<void> firstRequest_ = arrived_.get_future().share();
    std::thread thread_;
};

}  // namespace engine::testing
