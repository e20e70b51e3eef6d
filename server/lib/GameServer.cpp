/*
 * Runs the whole server behind GameServer, which forwards to Impl. Start checks the options, opens
 * storage, sets up the HTTP or HTTPS server, binds the port, registers the services and then runs
 * the listen loop on its own thread. Stop takes this down in the opposite direction: listener and
 * thread first, storage last. A non-null http marks the server as started, so failed starts must
 * leave it null.
 */
#include "server/lib/GameServer.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <httplib.h>

#include "server/lib/AccountService.h"
#include "server/lib/HttpListener.h"
#include "server/lib/HttpReply.h"
#include "server/lib/RequestLog.h"
#include "server/lib/ResourceFiles.h"
#include "server/lib/StartService.h"
#include "server/lib/StorageFactory.h"

namespace gamesvr {

// options is declared before log because the constructor opens the log with options.logFile, and
// members are initialised in declaration order.
struct GameServer::Impl {
    ServerOptions options;
    RequestLog log;
    std::unique_ptr<Storage> storage;
    std::unique_ptr<ServiceContext> context;
    std::unique_ptr<StartService> start;
    std::unique_ptr<AccountService> accounts;
    std::unique_ptr<ResourceFiles> resources;
    std::unique_ptr<httplib::Server> http;
    std::thread thread;
    // Set by the listen thread when its loop returns, so that Start does not wait forever for a
    // loop that ended at once.
    std::atomic<bool> listenEnded{false};
    int port = 0;
    bool tls = false;

    explicit Impl(ServerOptions o) : options(std::move(o)), log(options.logFile) {}
    bool Start(std::string& error);
    bool CheckOptions(std::string& error) const;
    std::string BaseUrl() const;
    void Stop();
};

namespace {
std::int64_t SystemNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}
} // namespace

// Repeats the limits of the command line because the server can also be embedded and given options
// directly. Only the first problem is reported. The result is read from error itself, so error
// must be empty on entry.
bool GameServer::Impl::CheckOptions(std::string& error) const {
    const ServerOptions& o = options;
    if (o.port < 0 || o.port > 65535)
        error = "port out of range";
    else if (o.pageChCount < 1 || o.pageChCount > 1000)
        error = "pageChCount must be 1..1000";
    else if (o.hbInterval < 1 || o.hbInterval > 86400)
        error = "hbInterval must be 1..86400";
    else if (o.maxChapter < 1 || o.maxChapter > 1000000)
        error = "maxChapter must be 1..1000000";
    else if (o.maxLogsPerPlayer < 1 || o.maxLogsPerPlayer > 1000000)
        error = "maxLogsPerPlayer must be 1..1000000";
    else if (o.threads < 1 || o.threads > 1024)
        error = "threads must be 1..1024";
    else if (o.dbConnections < 1 || o.dbConnections > 256)
        error = "dbConnections must be 1..256";
    else if (o.keepAliveSec < 0 || o.keepAliveSec > 300)
        error = "keepAliveSec must be 0..300";
    else if (o.certFile.empty() != o.keyFile.empty())
        error = "a certificate needs its key and a key its certificate";
    return error.empty();
}

std::string GameServer::Impl::BaseUrl() const {
    if (!options.publicUrl.empty()) {
        std::string url = options.publicUrl;
        if (url.back() != '/') url += '/';
        return url;
    }
    std::string host = options.host;
    if (host == "0.0.0.0" || host.empty())
        host = "127.0.0.1";
    else if (host == "::")
        host = "[::1]";
    else if (host.find(':') != std::string::npos && host.front() != '[')
        host = "[" + host + "]";
    return std::string(tls ? "https://" : "http://") + host + ":" + std::to_string(port) + "/";
}

// Each failure path undoes what was opened so far, leaving http and storage null so that Start can
// be called again.
bool GameServer::Impl::Start(std::string& error) {
    if (http) {
        error = "already started";
        return false;
    }
    if (!CheckOptions(error)) return false;
    storage = StorageFactory::Make(
        options.database, [this](const std::string& m) { log.Line(m); }, error, options.dbConnections);
    if (!storage || !storage->Open(error)) {
        storage.reset();
        return false;
    }
    if (!options.resourceDir.empty()) {
        resources = std::make_unique<ResourceFiles>(options.resourceDir);
        if (!resources->Valid()) {
            error = "resource folder " + options.resourceDir + " is not a folder";
            storage.reset();
            return false;
        }
    }
    tls = !options.certFile.empty();
    if (tls) {
        auto server = std::make_unique<httplib::SSLServer>(options.certFile.c_str(), options.keyFile.c_str());
        if (!server->is_valid()) {
            error = "cannot load certificate " + options.certFile + " or key " + options.keyFile;
            storage.reset();
            return false;
        }
        http = std::move(server);
    } else {
        http = std::make_unique<httplib::Server>();
    }
    auto listener = HttpListener::FromOptions(options);
    HttpListener::Configure(*http, listener);
    http->set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        RequestLog::Begin();
        // Unhandled lets the request go on to normal routing; Handled would end it here.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    http->set_logger(
        [this](const httplib::Request& req, const httplib::Response& res) { log.Request(req, res); });
    http->set_exception_handler(
        [this](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
            std::string what = "unknown";
            // Rethrowing is the way to reach the message inside an exception_ptr. The text goes to
            // the log, while the client sees only a general error.
            try {
                std::rethrow_exception(ep);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            log.Line("request failed: " + what);
            HttpReply::Text(res, 500, "internal error");
        });

    port = HttpListener::Bind(*http, options.host, options.port, listener);
    if (port <= 0) {
        error = "cannot listen on " + options.host + ":" + std::to_string(options.port);
        http.reset();
        storage.reset();
        port = 0;
        return false;
    }
    std::string resUrl = options.resourceUrl.empty() ? BaseUrl() + "res/" : options.resourceUrl;
    std::function<std::int64_t()> now = options.now ? options.now : SystemNow;
    // The services keep a reference to this context, so it is created before them and has to stay
    // alive while requests are served.
    context = std::make_unique<ServiceContext>(ServiceContext{options, *storage, now, tls, resUrl});
    start = std::make_unique<StartService>(*context);
    accounts = std::make_unique<AccountService>(*context);
    // Routes are added after binding but before the listen loop starts, so no request is handled
    // while the routing table is still changing.
    start->Register(*http);
    accounts->Register(*http);
    if (resources) resources->Register(*http, "/res/");

    listenEnded = false;
    thread = std::thread([this] {
        http->listen_after_bind();
        listenEnded = true;
    });
    // Stop() before the loop runs would be lost: wait until it does.
    while (!http->is_running() && !listenEnded)
        std::this_thread::yield();
    // The loop ended before it was seen running. Stop still joins the finished thread and closes
    // storage.
    if (!http->is_running()) {
        error = "cannot serve on " + options.host + ":" + std::to_string(port);
        Stop();
        port = 0;
        return false;
    }
    return true;
}

// The order matters: handlers use storage, so it is closed only after the join has shown that no
// request is still running. A second call, or one without a successful Start, returns at once
// because http is null.
void GameServer::Impl::Stop() {
    if (!http) return;
    http->stop();
    if (thread.joinable()) thread.join(); // the pool finishes the requests it holds
    http.reset();
    if (storage) storage->Close();
    storage.reset();
}

GameServer::GameServer(ServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}
// Stopping here joins the listen thread; destroying a std::thread that is still joinable would
// terminate the process.
GameServer::~GameServer() {
    Stop();
}
bool GameServer::Start(std::string& error) {
    return impl_->Start(error);
}
int GameServer::Port() const {
    return impl_->port;
}
std::string GameServer::BaseUrl() const {
    return impl_->BaseUrl();
}
std::string GameServer::ResourceUrl() const {
    return BaseUrl() + "res/";
}
void GameServer::Stop() {
    impl_->Stop();
}

} // namespace gamesvr
