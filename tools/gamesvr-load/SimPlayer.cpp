/*
 * Plays one client against the servers: LogOn gets an account and a session, Run repeats Step
 * until the deadline, and Check then compares the stored progress with what was sent. All traffic
 * goes through Request, which keeps the session cookie and the statistics. Step files each chapter
 * pass under acked_ or unknown_ according to the answer, and those two maps decide how strict
 * Check can be. One object has no locking, so its calls must not overlap.
 */
#include "SimPlayer.h"

#include <nlohmann/json.hpp>
#include <thread>

#include "server/lib/PassInfo.h"

namespace {
constexpr auto kMaxIdle = std::chrono::milliseconds(500);

// Percent-encodes all but letters, digits and "-_.~", byte by byte: "&" is 0x26 and becomes "%26".
// The unsigned char matters, as a negative char would index outside kHex for UTF-8 bytes.
std::string Escape(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}
} // namespace

// servers must not be empty, because index is reduced modulo its size: with two servers, player 3
// starts at server 1. Seeding from index gives each player its own repeatable sequence of
// requests.
SimPlayer::SimPlayer(const std::vector<std::string>& servers, int index, int maxChapter)
    : current_(static_cast<std::size_t>(index) % servers.size()), maxChapter_(maxChapter),
      rng_(static_cast<unsigned>(index) * 7919u + 17u) {
    for (const std::string& url : servers) {
        // The search starts after "://", so the scheme's slashes are not taken for the path. The
        // client gets the part before the slash, and the rest becomes the prefix.
        std::size_t slash = url.find('/', url.find("://") + 3);
        Server s;
        s.http = std::make_unique<httplib::Client>(url.substr(0, slash));
        s.http->set_keep_alive(true);
        // Query values are already encoded by Escape; encoding them again would turn "%26" into
        // "%2526".
        s.http->set_url_encode(false);
        s.http->set_connection_timeout(5);
        s.http->set_read_timeout(10);
        s.http->set_write_timeout(10);
        s.prefix = slash == std::string::npos ? "/" : url.substr(slash);
        servers_.push_back(std::move(s));
    }
    down_.assign(servers_.size(), false);
}

// True only for status 200. Without any HTTP answer status is 0 and body stays untouched; any
// other answer fills both. timed decides only whether latency and finish time are recorded, so
// failures of untimed requests still count as errors.
bool SimPlayer::Request(const std::string& path, std::string& body, int& status, bool timed) {
    httplib::Headers headers;
    if (!cookie_.empty()) headers.emplace("Cookie", cookie_);
    Server& s = servers_[current_];
    auto start = std::chrono::steady_clock::now();
    // gamesvr closes a keep-alive connection idle for a second, and this client cannot tell
    // before it sends: a request sent on such a socket fails
    if (start - s.lastUsed > kMaxIdle) s.http->stop();
    auto res = s.http->Get(s.prefix + path, headers);
    auto done = std::chrono::steady_clock::now();
    s.lastUsed = done;
    if (timed) {
        stats_.latencyMs.push_back(std::chrono::duration<double, std::milli>(done - start).count());
        stats_.doneAt.push_back(done);
    }
    if (!res) {
        status = 0;
        ++stats_.errors;
        ++stats_.errorKinds[httplib::to_string(res.error())];
        return false;
    }
    status = res->status;
    body = res->body;
    // Keeps the name and value and drops the attributes: "bpsession=abc; Path=/" is stored as
    // "bpsession=abc".
    for (auto& [name, value] : res->headers)
        if (name == "Set-Cookie" && value.rfind("bpsession=", 0) == 0)
            cookie_ = value.substr(0, value.find(';'));
    if (status != 200) {
        ++stats_.errors;
        ++stats_.errorKinds["HTTP " + std::to_string(status)];
    }
    return status == 200;
}

bool SimPlayer::Login() {
    std::string body;
    int status = 0;
    if (!Request("Account/Guest?clientKey=gamesvr-load", body, status, false)) return false;
    token_ = body;
    return true;
}

// Opens a new session with the token from Login, so Login must have succeeded before. The old
// cookie is cleared first so it is not sent along. current_ moves to the given server even when
// this fails, while userID_ changes only on success.
bool SimPlayer::Init(std::size_t server) {
    current_ = server % servers_.size();
    cookie_.clear();
    std::string body;
    int status = 0;
    if (!Request("Start/Init?tk=" + Escape(token_) + "&pf=", body, status, false)) return false;
    // With exceptions turned off, malformed JSON gives a discarded value, which the is_object test
    // below rejects.
    auto j = nlohmann::json::parse(body, nullptr, false);
    if (!j.is_object() || !j.contains("qwUserID") || !j["qwUserID"].is_number_integer()) return false;
    userID_ = j["qwUserID"].get<int>();
    return true;
}

// Sends one random request: 30% heartbeats, 30% passes, 15% chapter counts, 10% chapter queries,
// 10% ad records and 5% log messages. Chapters are drawn from 1 to maxChapter_.
void SimPlayer::Step() {
    std::string body;
    int status = 0;
    int roll = static_cast<int>(rng_() % 100);
    int ch = static_cast<int>(rng_() % static_cast<unsigned>(maxChapter_)) + 1;
    if (roll < 30) {
        Request("Start/Heartbeat?userID=" + U(), body, status);
    } else if (roll < 60) {
        gamesvr::StoredPass pass{ch, std::string(1, static_cast<char>(1u << (rng_() % 8))),
                                 static_cast<int>(rng_() % 4)};
        bool ok = Request("Start/AddChPass?userID=" + U() + "&chID=" + std::to_string(ch) +
                              "&passInfo=" + Escape(gamesvr::PassInfo::Format(pass)),
                          body, status);
        // Any failure makes the pass unknown, not just a lost connection: the server may have
        // stored it before the answer went wrong.
        auto& into = ok ? acked_ : unknown_;
        auto it = into.find(ch);
        into[ch] = it == into.end() ? pass : gamesvr::PassInfo::Merge(it->second, pass);
    } else if (roll < 75) {
        Request("Start/AddChCount?userID=" + U() + "&chID=" + std::to_string(ch), body, status);
    } else if (roll < 85) {
        Request("Start/GetChapterInfo?userID=" + U(), body, status);
    } else if (roll < 95) {
        Request("Start/AddAdRecord?szSoltID=945" + std::to_string(ch % 3) +
                    "&nType=" + std::to_string(ch % 4),
                body, status);
    } else {
        Request("Start/Log?userID=" + U() +
                    "&nType=3&Msg=" + Escape("load \"test\" & 中文 " + std::to_string(ch)) + "&pm=",
                body, status);
    }
    // a lost instance or session: log on again at another instance, as the game would on a restart
    if (status == 0) down_[current_] = true;
    // down_ is marked before NextUp is asked, so a dead instance is passed over while another is
    // up. A 401 renews the session without marking the instance. reinits counts attempts, whether
    // or not Init succeeds.
    if (status == 0 || status == 401) {
        ++stats_.reinits;
        Init(NextUp(current_));
    } else {
        current_ = NextUp(current_); // several instances: the client picks one per request
    }
}

// Searches from the server after from and wraps round, reaching from itself last. With three
// servers and server 2 down, starting from 1 tries 2 and then returns 0.
std::size_t SimPlayer::NextUp(std::size_t from) const {
    for (std::size_t k = 1; k <= servers_.size(); ++k) {
        std::size_t i = (from + k) % servers_.size();
        if (!down_[i]) return i;
    }
    // With every server marked down, the next one is returned anyway, so the player keeps trying.
    return (from + 1) % servers_.size();
}

bool SimPlayer::LogOn() {
    return Login() && Init(current_);
}

void SimPlayer::Run(double rate, std::chrono::steady_clock::time_point deadline) {
    if (rate > 0) {
        auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(1.0 / rate));
        // spread the players' first requests over one period
        auto next = std::chrono::steady_clock::now() + period * (rng_() % 1000) / 1000;
        // Send times are planned ahead, not counted from the last answer. At rate 5 the period is
        // 200 ms, so a request sent at 0 and answered at 500 ms is followed at once by the overdue
        // ones for 200 and 400 ms. The planned time is what is held against the deadline, so an
        // overdue request may still go out after it.
        for (; next < deadline; next += period) {
            std::this_thread::sleep_until(next);
            Step();
        }
    } else {
        while (std::chrono::steady_clock::now() < deadline)
            Step();
    }
    std::string body;
    int status = 0;
    Request("Start/UserExit?userID=" + U(), body, status);
}

// Call after Run, when no more passes are being sent.
std::string SimPlayer::Check() {
    std::string body;
    int status = 0;
    for (std::size_t attempt = 0;
         attempt < servers_.size() && !Request("Start/GetChapterInfo?userID=" + U(), body, status, false);
         ++attempt)
        Init(NextUp(current_));
    if (status != 200) return "player " + U() + ": no chapter information (" + std::to_string(status) + ")";
    gamesvr::Progress expected;
    for (auto& [ch, pass] : acked_)
        expected.furthestCh = std::max(expected.furthestCh, ch + 1);
    for (int ch = 1; ch <= maxChapter_; ++ch) {
        auto a = acked_.find(ch);
        auto u = unknown_.find(ch);
        if (a == acked_.end() && u == unknown_.end()) continue;
        expected.passes.push_back(a != acked_.end() ? a->second : gamesvr::StoredPass{ch, "", -1});
    }
    // exact when no answer was lost; otherwise between what was acknowledged and everything sent
    if (unknown_.empty()) {
        // Escaping both texts in the message keeps unprintable bytes readable.
        std::string want = gamesvr::PassInfo::FormatProgress(expected);
        return body == want ? "" : "player " + U() + ": stored " + Escape(body) + ", sent " + Escape(want);
    }
    // The body is read as the furthest chapter, a colon, then one entry per chapter from 1 on,
    // separated by "_": "4:a_b_c" gives furthest 4 and entries a, b and c.
    std::size_t colon = body.find(':');
    if (colon == std::string::npos) return "player " + U() + ": bad chapter information";
    int furthest = std::atoi(body.substr(0, colon).c_str());
    if (furthest < expected.furthestCh) return "player " + U() + ": furthest chapter lost";
    std::vector<std::string> entries;
    std::string rest = body.substr(colon + 1);
    for (std::size_t start = 0;;) {
        std::size_t sep = rest.find('_', start);
        entries.push_back(rest.substr(start, sep - start));
        if (sep == std::string::npos) break;
        start = sep + 1;
    }
    // Only losses are reported here. The server may hold more than was acknowledged, since an
    // unknown pass may have been stored, but never less.
    for (auto& [ch, pass] : acked_) {
        if (static_cast<std::size_t>(ch) > entries.size()) return "player " + U() + ": pass lost";
        auto stored = gamesvr::PassInfo::Parse(entries[ch - 1], ch);
        if (!stored || stored->stars < pass.stars) return "player " + U() + ": pass lost";
        // Merging an acknowledged pass into the stored one must not change the coins; if it does,
        // the store lacked some.
        auto both = gamesvr::PassInfo::Merge(*stored, pass);
        if (both.coins != stored->coins) return "player " + U() + ": coins lost";
    }
    return "";
}
