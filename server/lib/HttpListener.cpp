#include "server/lib/HttpListener.h"

#include <sys/socket.h>

#include "server/lib/GameServer.h"

namespace gamesvr {

HttpListener::Settings HttpListener::FromOptions(const ServerOptions& options) {
    Settings settings;
    settings.threads = options.threads;
    settings.keepAliveSec = options.keepAliveSec;
    return settings;
}

void HttpListener::Configure(httplib::Server& server, const Settings& settings) {
    auto threads = static_cast<std::size_t>(settings.threads);
    server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    server.set_keep_alive_timeout(settings.keepAliveSec);
    // The library's default of 5 closes a busy client's connection every 5th request, and each
    // new connection costs a handshake and a worker hand-over.
    server.set_keep_alive_max_count(static_cast<std::size_t>(settings.keepAliveRequests));
    // A reply goes out as two writes (head, then body); with Nagle the body waits for the
    // client's delayed ACK of the head, tens of milliseconds on every request.
    server.set_tcp_nodelay(true);
    server.set_read_timeout(10, 0);
    server.set_write_timeout(10, 0);
    server.set_payload_max_length(64 * 1024); // only GET requests: a body is never needed
}

int HttpListener::Bind(httplib::Server& server, const std::string& host, int port, const Settings& settings) {
    // The library listens with a backlog of 5: a burst of connecting clients overflows it, and each
    // dropped handshake costs the client a one-second retransmission. Listening again on the bound
    // socket only widens the queue.
    socket_t listening = INVALID_SOCKET;
    server.set_socket_options([&listening](socket_t sock) {
        httplib::default_socket_options(sock);
        listening = sock;
    });
    int bound = 0;
    if (port == 0)
        bound = server.bind_to_any_port(host);
    else if (server.bind_to_port(host, port))
        bound = port;
    server.set_socket_options(httplib::default_socket_options);
    if (bound <= 0) return 0;
    if (listening != INVALID_SOCKET) ::listen(listening, settings.backlog);
    return bound;
}

} // namespace gamesvr
