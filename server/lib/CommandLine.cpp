/*
 * Turns command-line arguments into ServerOptions fields and holds the usage text. Parse maps each
 * option that takes a value to a small setter, which checks the text and writes straight into the
 * caller's options. Fields are therefore changed as the arguments are read, and a later Help or
 * Error result does not undo them.
 */
#include "server/lib/CommandLine.h"

#include <charconv>
#include <functional>
#include <map>

namespace gamesvr {

namespace {
// Accepts the text only if all of it is one number within min..max. from_chars skips no spaces and
// takes no plus sign, and the ptr == end test rejects trailing characters, so "80x" fails although
// 80 was parsed. Empty text and overflow fail through ec. Since out may already be written when
// the result is false, callers should use it only on true.
bool ReadInt(const std::string& text, long long min, long long max, long long& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && out >= min && out <= max;
}
} // namespace

// The defaults and limits in this text are typed by hand, so a change to ServerOptions or to the
// table in Parse has to be repeated here.
std::string CommandLine::Help() {
    return R"(usage: gamesvr [options]
The ballpuzzle game server, account service and resource server.

  --host ADDR            listen address (default 127.0.0.1)
  --port N               listen port, 0 = any free port (default 0); the URL is printed at start
  --db PATH|URL          SQLite database file, or a postgresql://user@host:port/db URL shared by
                         several instances (default: SQLite in memory, lost at exit)
  --db-connections N     database connections per instance (default 16)
  --res DIR              serve this content-build folder (the one holding VersionFile.txt) under /res/
  --cert FILE --key FILE serve HTTPS with this PEM certificate (chain) and key
  --public-url URL       base URL clients use, when not http(s)://HOST:PORT/
  --res-url URL          resUrl sent to clients (default: this server's /res/)
  --page-ch-count N      chapters per home page sent to clients (default 10)
  --hb-interval SEC      heartbeat period sent to clients (default 30)
  --record-log 0|1       clients forward log messages (default 0)
  --record-info 0|1      clients forward info messages (default 0)
  --record-error 0|1     clients forward error messages (default 1)
  --show-trace 0|1       carried to clients (default 0)
  --allow-anonymous      accept players without an account (kept by a device cookie)
  --max-chapter N        highest chapter number accepted (default 1000)
  --max-logs N           log lines kept per player (default 1000)
  --threads N            request workers (default 32)
  --log-file FILE        request log (default stderr)
  --help                 this text
)";
}

CommandLine::Result CommandLine::Parse(const std::vector<std::string>& args, ServerOptions& o,
                                       std::string& error) {
    // Builds a setter for one int field. The number is parsed into a local first, so a rejected
    // value leaves the field as it was: "--port 70000" fails and port keeps its earlier value. The
    // bounds must fit an int, because the cast is not checked again.
    auto intOption = [](int& field, long long min, long long max) {
        return [&field, min, max](const std::string& v) {
            long long n = 0;
            if (!ReadInt(v, min, max, n)) return false;
            field = static_cast<int>(n);
            return true;
        };
    };
    auto textOption = [](std::string& field) {
        return [&field](const std::string& v) {
            field = v;
            return true;
        };
    };
    // The setters keep references to fields of o, which is fine because the table lives no longer
    // than this call. When an option is repeated, the last value wins.
    const std::map<std::string, std::function<bool(const std::string&)>> withValue = {
        {"--host", textOption(o.host)},
        {"--port", intOption(o.port, 0, 65535)},
        {"--db", textOption(o.database)},
        {"--db-connections", intOption(o.dbConnections, 1, 256)},
        {"--res", textOption(o.resourceDir)},
        {"--cert", textOption(o.certFile)},
        {"--key", textOption(o.keyFile)},
        {"--public-url", textOption(o.publicUrl)},
        {"--res-url", textOption(o.resourceUrl)},
        {"--page-ch-count", intOption(o.pageChCount, 1, 1000)},
        {"--hb-interval", intOption(o.hbInterval, 1, 86400)},
        {"--record-log", intOption(o.recordLog, 0, 1)},
        {"--record-info", intOption(o.recordInfo, 0, 1)},
        {"--record-error", intOption(o.recordError, 0, 1)},
        {"--show-trace", intOption(o.showTrace, 0, 1)},
        {"--max-chapter", intOption(o.maxChapter, 1, 1000000)},
        {"--max-logs", intOption(o.maxLogsPerPlayer, 1, 1000000)},
        {"--threads", intOption(o.threads, 1, 1024)},
        {"--log-file", textOption(o.logFile)},
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") return Result::Help;
        if (arg == "--allow-anonymous") {
            o.allowAnonymous = true;
            continue;
        }
        auto it = withValue.find(arg);
        if (it == withValue.end()) {
            error = "unknown option " + arg;
            return Result::Error;
        }
        if (i + 1 >= args.size()) {
            error = arg + " needs a value";
            return Result::Error;
        }
        // The increment steps onto the value, so args[i] in the message is the value and the loop
        // then goes on to the next option. For "--port 80x" the error reads "bad value for --port:
        // 80x".
        if (!it->second(args[++i])) {
            error = "bad value for " + arg + ": " + args[i];
            return Result::Error;
        }
    }
    // Checked after the loop because the two options may come in either order. An empty value
    // counts as not given.
    if (o.certFile.empty() != o.keyFile.empty()) {
        error = "--cert and --key go together";
        return Result::Error;
    }
    return Result::Run;
}

} // namespace gamesvr
