#pragma once
// A resource server of the test on 127.0.0.1: the files of a content-build folder under /res/,
// except that a file may be given replies to send first, one per request, in order; once they
// are used up the real file is sent. So a test says "damaged the first time, mended after" without
// depending on when the game asks.
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "tests/engine_web/TestServer.h"
#include "tests/play/PlayRun.h"

namespace starttest {

class ResourceServer {
public:
    explicit ResourceServer(std::filesystem::path folder) : folder_(std::move(folder)) {
        server_.http().Get(R"(/res/([A-Za-z0-9_.]+))",
                           [this](const httplib::Request& req, httplib::Response& res) {
                               const std::string name = req.matches[1];
                               std::string body;
                               {
                                   std::lock_guard lock(mutex_);
                                   ++asked_[name];
                                   auto first = first_.find(name);
                                   if (first != first_.end() && !first->second.empty()) {
                                       body = std::move(first->second.front());
                                       first->second.pop_front();
                                       res.set_content(body, "application/octet-stream");
                                       return;
                                   }
                               }
                               const std::filesystem::path file = folder_ / name;
                               if (!std::filesystem::is_regular_file(file)) {
                                   res.status = 404;
                                   return;
                               }
                               res.set_content(playtest::ReadFile(file), "application/octet-stream");
                           });
    }

    bool Start() { return server_.Start(); }
    // The resource address a game server hands out: ".../res/".
    std::string Url() const { return server_.url("/res/"); }

    // These bodies answer the next requests for `name`, one each, before the real file.
    void SendFirst(const std::string& name, std::deque<std::string> bodies) {
        std::lock_guard lock(mutex_);
        first_[name] = std::move(bodies);
    }
    int Asked(const std::string& name) {
        std::lock_guard lock(mutex_);
        return asked_[name];
    }

private:
    std::filesystem::path folder_;
    TestServer server_;
    std::mutex mutex_;
    std::map<std::string, std::deque<std::string>> first_;
    std::map<std::string, int> asked_;
};

} // namespace starttest
