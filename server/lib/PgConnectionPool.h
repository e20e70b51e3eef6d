#pragma once
// A fixed number of libpq connections shared by the request threads. A connection found broken
// is reset when it is next taken, so the server reconnects by itself after a database restart.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct pg_conn;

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
        Lease(PgConnectionPool& pool, pg_conn* conn) : pool_(pool), conn_(conn) {}
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        pg_conn* get() const { return conn_; }
        explicit operator bool() const { return conn_ != nullptr; }

    private:
        PgConnectionPool& pool_;
        pg_conn* conn_;
    };
    Lease Take();

private:
    pg_conn* Connect(std::string& error) const;
    bool Ready(pg_conn* conn) const;
    void Give(pg_conn* conn);

    std::string url_;
    int size_;
    ErrorLog log_;
    std::mutex mutex_;
    std::condition_variable available_;
    std::vector<pg_conn*> idle_;
    int total_ = 0;
    bool open_ = false;
};

} // namespace gamesvr
