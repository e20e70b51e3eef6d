#pragma once
// How gamesvr's HTTP listener serves: worker pool, keep-alive, TCP_NODELAY, time-outs and the
// listen backlog. Anything that must serve the same way (the pass benchmark's bare handler) uses it.
#include <string>

#include <httplib.h>

namespace gamesvr {

struct ServerOptions;

class HttpListener {
public:
    struct Settings {
        int threads = 32;             // request workers; each open keep-alive connection holds one
        int keepAliveSec = 1;         // an idle keep-alive connection is closed after this
        int keepAliveRequests = 1000; // requests on one connection before the server closes it
        int backlog = 512;            // connections waiting to be accepted
    };
    static Settings FromOptions(const ServerOptions& options);

    static void Configure(httplib::Server& server, const Settings& settings);
    // Binds host:port (0 = any free port) with the settings' backlog; the bound port, or 0.
    static int Bind(httplib::Server& server, const std::string& host, int port, const Settings& settings);
};

} // namespace gamesvr
