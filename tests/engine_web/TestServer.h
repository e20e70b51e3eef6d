#pragma once
#include "Httplib.h"

#include <memory>
#include <string>
#include <thread>

// A real HTTP (or, given an SSLServer, HTTPS) server on 127.0.0.1 and a free port, serving from a
// thread of the test. Routes are added through http() before Start().
class TestServer {
public:
    explicit TestServer(std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>())
        : server_(std::move(server)) {
        // One request per connection: a kept-alive connection would hold up Stop() for seconds.
        server_->set_keep_alive_max_count(1);
    }
    ~TestServer() { Stop(); }
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    httplib::Server& http() { return *server_; }

    // Returns false when no port could be bound. The socket listens once this returns, so
    // requests may be sent at once.
    bool Start() {
        port_ = server_->bind_to_any_port("127.0.0.1");
        if (port_ <= 0) return false;
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        return true;
    }

    void Stop() {
        if (!thread_.joinable()) return;
        // stop() has no effect before the accept loop runs; it starts right after the thread does.
        while (!server_->is_running())
            std::this_thread::yield();
        server_->stop();
        thread_.join();
    }

    int port() const { return port_; }
    std::string url(const std::string& path, const char* scheme = "http") const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
};
