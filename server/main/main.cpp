// gamesvr: runs the game server until SIGINT or SIGTERM, then stops it cleanly.
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <string>
#include <vector>

#include "server/lib/CommandLine.h"
#include "server/lib/GameServer.h"

// Exit codes: 0 after help or a normal stop, 1 when the server cannot start, 2 for bad arguments.
int main(int argc, char** argv) {
    gamesvr::ServerOptions options;
    std::string error;
    std::vector<std::string> args(argv + 1, argv + argc);
    switch (gamesvr::CommandLine::Parse(args, options, error)) {
    case gamesvr::CommandLine::Result::Help:
        std::fputs(gamesvr::CommandLine::Help().c_str(), stdout);
        return 0;
    case gamesvr::CommandLine::Result::Error:
        std::fprintf(stderr, "gamesvr: %s (see --help)\n", error.c_str());
        return 2;
    case gamesvr::CommandLine::Result::Run:
        break;
    }
    // Blocked before any thread starts, so only sigwait below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads inherit the signal mask of the thread that creates them, so this has to come before
    // the server is constructed and started.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the peer has closed would otherwise raise SIGPIPE and end the whole
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    gamesvr::GameServer server(options);
    if (!server.Start(error)) {
        std::fprintf(stderr, "gamesvr: %s\n", error.c_str());
        return 1;
    }
    std::printf("gamesvr listening on %s\n", server.BaseUrl().c_str());
    // A piped stdout is fully buffered, so without the flush a process waiting for this line would
    // not see it while the server runs.
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.Stop();
    std::fprintf(stderr, "gamesvr: stopped\n");
    return 0;
}
