#pragma once
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/engine_web/TestServer.h"

// A game server in miniature on 127.0.0.1: answers every "Start/…" request of the wire format
// from what the test set, and records each request with its decoded query values.
class WireServer {
public:
    struct Request {
        std::string path; // "Start/Init"
        std::map<std::string, std::string> params;
        std::string Param(const std::string& key) const {
            auto it = params.find(key);
            return it == params.end() ? std::string("<missing>") : it->second;
        }
    };

    explicit WireServer(std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>())
        : server_(std::move(server)) {
        server_.http().Get(R"(/Start/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            Request r{"Start/" + req.matches[1].str(), {}};
            for (const auto& [k, v] : req.params)
                r.params[k] = v;
            requests_.push_back(r);
            auto status = statusOf_.find(r.path);
            if (status != statusOf_.end()) {
                res.status = status->second;
                res.set_content("refused", "text/plain");
                return;
            }
            auto reply = replyOf_.find(r.path);
            res.set_content(reply == replyOf_.end() ? std::string("ok") : reply->second, "text/plain");
        });
        SetReply("Start/Init",
                 nlohmann::json{{"qwUserID", 7}, {"hbInterval", 30}, {"nPageChCount", 10}}.dump());
    }

    bool Start() { return server_.Start(); }
    // Base address, ending in "/".
    std::string Base(const char* scheme = "http") const { return server_.url("/", scheme); }

    void SetReply(const std::string& path, const std::string& body) {
        std::lock_guard lock(mutex_);
        replyOf_[path] = body;
    }
    void SetStatus(const std::string& path, int status) {
        std::lock_guard lock(mutex_);
        statusOf_[path] = status;
    }
    // The requests received so far for `path` ("" for all), in order of arrival.
    std::vector<Request> Received(const std::string& path = "") const {
        std::lock_guard lock(mutex_);
        std::vector<Request> out;
        for (const auto& r : requests_)
            if (path.empty() || r.path == path) out.push_back(r);
        return out;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    std::map<std::string, std::string> replyOf_;
    std::map<std::string, int> statusOf_;
    TestServer server_; // last: stopped, and its handlers finished, before the records go
};
