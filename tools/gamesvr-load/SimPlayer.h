#pragma once
// One simulated player: a guest account, a session, then a paced mix of the game's requests,
// remembering what the server acknowledged so its stored progress can be checked at the end.
#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <httplib.h>

#include "server/lib/Storage.h"

class SimPlayer {
public:
    struct Stats {
        std::vector<double> latencyMs;
        std::vector<std::chrono::steady_clock::time_point> doneAt; // of the timed requests
        long errors = 0, reinits = 0;
        std::map<std::string, long> errorKinds; // "HTTP 500", a connection error's name, ...
    };

    SimPlayer(const std::vector<std::string>& servers, int index, int maxChapter);
    // A guest account and a session; false when the player got none.
    bool LogOn();
    // Requests at rate per second (0 = each as soon as the last is answered) until deadline,
    // then exits.
    void Run(double rate, std::chrono::steady_clock::time_point deadline);
    // Compares the server's chapter information with what was acknowledged; "" when it matches.
    std::string Check();
    const Stats& stats() const { return stats_; }

private:
    struct Server {
        std::unique_ptr<httplib::Client> http;
        std::string prefix; // path of the base URL, ending in "/"
        std::chrono::steady_clock::time_point lastUsed;
    };
    bool Request(const std::string& path, std::string& body, int& status, bool timed = true);
    bool Login();
    bool Init(std::size_t server);
    void Step();
    std::size_t NextUp(std::size_t from) const;
    std::string U() const { return std::to_string(userID_); }

    std::vector<Server> servers_;
    std::size_t current_ = 0;
    std::vector<bool> down_; // instances that stopped answering: not chosen again
    std::string cookie_, token_;
    int userID_ = 0;
    int maxChapter_;
    std::mt19937 rng_;
    Stats stats_;
    std::map<int, gamesvr::StoredPass> acked_;   // best of every acknowledged pass
    std::map<int, gamesvr::StoredPass> unknown_; // merge of passes whose answer was lost
};
