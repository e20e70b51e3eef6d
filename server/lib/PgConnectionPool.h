#pragma once
// A fixed number of libpq connections shared by the request threads. A connection found broken
// is reset when it is next taken, so the server reconnects by itself after a database restart.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <memory>
#include <vector>

#include "server/lib/PgConnection.h"

namespace gamesvr {

class PgConnectionPool {
public:
    using ErrorLog = std::function<void(const std::string&)>;
    PgConnectionPool(std::string url, int size, ErrorLog log);
    ~PgConnectionPool();

    bool Open(std::string& error);
    void Close();

    // A connection held for the scope of one storage call; empty when none could be had.
    class Lease {
    public:
        Lease(PgConnectionPool& pool, std::unique_ptr<PgConnection> conn)
            : pool_(pool), conn_(std::move(conn)) {}
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        PgConnection* get() const { return conn_.get(); }
        explicit operator bool() const { return conn_ != nullptr; }

    private:
        PgConnectionPool& pool_;
        std::unique_ptr<PgConnection> conn_;
    };
    Lease Take();

private:
    std::unique_ptr<PgConnection> Connect(std::string& error) const;
    bool Ready(PgConnection& conn) const;
    void Give(std::unique_ptr<PgConnection> conn);

    std::string url_;
    int size_;
    ErrorLog log_;
    std::mutex mutex_;
    std::condition_variable available_;
    std::vector<std::unique_ptr<PgConnection>> idle_;
    int total_ = 0;
    bool open_ = false;
};

} // namespace gamesvr
