/*
 * Answers the game client's GET routes under /Start/. Init turns a login token or a device cookie
 * into a player and hands out a session cookie; the other routes first pass through SessionPlayer,
 * which turns that cookie back into a player id, so a client that has not called Init gets 401.
 * The handlers then check their query values, call the storage in ctx_ and write one reply. A step
 * that fails writes the error reply itself, and its caller just returns. AddChPass also keeps
 * passes in passes_, to spare the storage a pass that changes nothing.
 */
#include "server/lib/StartService.h"

#include <algorithm>
#include <functional>

#include "server/lib/Cookies.h"
#include "server/lib/HttpReply.h"
#include "server/lib/JsonText.h"
#include "server/lib/PassInfo.h"
#include "server/lib/Secrets.h"

namespace gamesvr {

namespace {
constexpr const char* kSessionCookie = "bpsession";
constexpr const char* kDeviceCookie = "bpdevice";
// Counted in digits, while RandomHex is asked for half as many, 16 bytes. Changing it makes
// cookies already handed out fail the shape check.
constexpr std::size_t kCookieHexDigits = 32; // 128 bits
// In seconds, without leap days: 10 * 365 * 86400.
constexpr std::int64_t kTenYears = 315360000;

void BadRequest(httplib::Response& res, const std::string& what) {
    HttpReply::Text(res, 400, "bad request: " + what);
}
void StorageFailed(httplib::Response& res) {
    HttpReply::Text(res, 500, "storage error");
}
} // namespace

// The stored handlers run long after this function has returned, so they hold their own copies of
// handler and hasUserID. The references to server and route are used only while registering. The
// handlers also keep this, so the service must outlive the server's use of its routes.
void StartService::Register(httplib::Server& server) {
    using Handler = std::function<void(const httplib::Request&, httplib::Response&, const QueryParams&)>;
    auto route = [&server](const char* path, Handler handler) {
        server.Get(path, [handler](const httplib::Request& req, httplib::Response& res) {
            auto q = QueryParams::FromTarget(req.target);
            if (!q) return BadRequest(res, "malformed query");
            handler(req, res, *q);
        });
    };
    // userID-carrying requests and the one that names the player only by its session
    using PlayerHandler = std::function<void(httplib::Response&, const QueryParams&, std::int32_t)>;
    // The handler runs only if SessionPlayer succeeded; otherwise the error reply is already in
    // res and must not be overwritten.
    auto session = [this, &route](const char* path, bool hasUserID, PlayerHandler handler) {
        route(path, [this, hasUserID, handler](const httplib::Request& req, httplib::Response& res,
                                               const QueryParams& q) {
            std::int32_t player = 0;
            if (SessionPlayer(req, res, q, hasUserID, player)) handler(res, q, player);
        });
    };
    route("/Start/Init", [this](const httplib::Request& req, httplib::Response& res, const QueryParams& q) {
        Init(req, res, q);
    });
    session("/Start/Heartbeat", true, [this](auto& res, auto&, std::int32_t p) { Heartbeat(res, p); });
    session("/Start/Log", true, [this](auto& res, auto& q, std::int32_t p) { Log(res, q, p); });
    session("/Start/GetChapterInfo", true,
            [this](auto& res, auto&, std::int32_t p) { GetChapterInfo(res, p); });
    session("/Start/AddChPass", true, [this](auto& res, auto& q, std::int32_t p) { AddChPass(res, q, p); });
    session("/Start/AddChCount", true, [this](auto& res, auto& q, std::int32_t p) { AddChCount(res, q, p); });
    session("/Start/AddAdRecord", false,
            [this](auto& res, auto& q, std::int32_t p) { AddAdRecord(res, q, p); });
    session("/Start/UserExit", true, [this](auto& res, auto&, std::int32_t p) { UserExit(res, p); });
}

// On true, player is set and res is untouched; on false, res holds the error reply and player is
// unchanged.
bool StartService::SessionPlayer(const httplib::Request& req, httplib::Response& res, const QueryParams& q,
                                 bool hasUserID, std::int32_t& player) {
    auto cookie = Cookies::Find(req, kSessionCookie);
    if (!cookie || !Secrets::IsLowerHex(*cookie, kCookieHexDigits)) {
        HttpReply::Text(res, 401, "no session: Start/Init first");
        return false;
    }
    std::int64_t now = ctx_.now();
    std::optional<std::int32_t> found;
    // The storage is given the digest, not the cookie's own value. One reading of the clock serves
    // both arguments: with now 10000 and an idle limit of 600, the cut-off is 9400. A false result
    // means the lookup failed (500), while an empty found means there is no such live session
    // (401).
    if (!ctx_.storage.FindSession(Secrets::Sha256Hex(*cookie), now - ctx_.options.sessionIdleSec, now,
                                  found)) {
        StorageFailed(res);
        return false;
    }
    if (!found) {
        HttpReply::Text(res, 401, "unknown or expired session: Start/Init again");
        return false;
    }
    if (hasUserID) {
        auto userID = q.Int("userID", INT32_MIN, INT32_MAX);
        if (!userID) {
            BadRequest(res, "userID");
            return false;
        }
        // The session decides who the player is. userID is only compared with it, so a client
        // cannot act for another player by changing the number.
        if (*userID != *found) {
            HttpReply::Text(res, 403, "userID is not this session's player");
            return false;
        }
    }
    player = *found;
    return true;
}

// An empty tk takes the device path, which leaves nickName as it was; a token sets it from the
// account. Init relies on that difference when it chooses the name to send back.
bool StartService::PlayerOfInit(const httplib::Request& req, httplib::Response& res, const std::string& tk,
                                PlayerRecord& player, std::string& nickName) {
    std::int64_t now = ctx_.now();
    if (tk.empty()) {
        if (!ctx_.options.allowAnonymous) {
            HttpReply::Text(res, 401, "login required");
            return false;
        }
        auto device = Cookies::Find(req, kDeviceCookie);
        // A missing or misshapen device cookie is replaced, not refused, so a first visit works
        // without any earlier step.
        if (!device || !Secrets::IsLowerHex(*device, kCookieHexDigits)) {
            device = Secrets::RandomHex(kCookieHexDigits / 2);
            if (!device) {
                HttpReply::Text(res, 500, "no random numbers");
                return false;
            }
        }
        // sent again every time, so the ten years run from the last start
        HttpReply::SetCookie(res, kDeviceCookie, *device,
                             "Path=/; Max-Age=" + std::to_string(kTenYears) + "; HttpOnly" +
                                 (ctx_.tls ? "; Secure" : ""));
        if (!ctx_.storage.PlayerForDevice(Secrets::Sha256Hex(*device), now, player)) {
            StorageFailed(res);
            return false;
        }
        return true;
    }
    auto token = JsonText::ParseObject(tk);
    // The order matters: operator[] is reached only once the key is known to exist, and
    // get<std::string> would throw on a value that is not a string.
    if (!token || !token->contains("accessToken") || !(*token)["accessToken"].is_string()) {
        BadRequest(res, "tk is not an access token");
        return false;
    }
    std::optional<AccountRecord> account;
    if (!ctx_.storage.FindAccountByToken(Secrets::Sha256Hex((*token)["accessToken"].get<std::string>()), now,
                                         account)) {
        StorageFailed(res);
        return false;
    }
    if (!account) {
        HttpReply::Text(res, 401, "unknown or expired access token");
        return false;
    }
    if (!ctx_.storage.PlayerForAccount(*account, now, player)) {
        StorageFailed(res);
        return false;
    }
    nickName = account->nickName;
    return true;
}

// Both query values are checked before PlayerOfInit, so a malformed profile is refused before any
// player is looked up or cookie set. An empty tk or pf is valid and means no login or no profile.
void StartService::Init(const httplib::Request& req, httplib::Response& res, const QueryParams& q) {
    auto tk = q.Text("tk", kMaxTokenBytes);
    auto pf = q.Text("pf", kMaxProfileBytes);
    if (!tk || !pf) return BadRequest(res, "tk and pf");
    std::optional<nlohmann::json> profile;
    if (!pf->empty()) {
        profile = JsonText::ParseObject(*pf);
        if (!profile || !IsCleanText(*pf)) return BadRequest(res, "pf is not a profile");
    }
    PlayerRecord player;
    std::string nickName;
    if (!PlayerOfInit(req, res, *tk, player, nickName)) return;
    if (profile) {
        auto it = profile->find("nickName");
        // A name that is too long or not a string is ignored, not refused, and the name from
        // PlayerOfInit stands. The limit counts bytes, not characters.
        if (it != profile->end() && it->is_string() &&
            it->get_ref<const std::string&>().size() <= kMaxNickBytes)
            nickName = it->get<std::string>();
        if (!ctx_.storage.SetProfile(player.id, *pf, nickName)) return StorageFailed(res);
    } else if (nickName.empty()) {
        nickName = player.nickName;
    }
    auto session = Secrets::RandomHex(kCookieHexDigits / 2);
    if (!session) return HttpReply::Text(res, 500, "no random numbers");
    std::int64_t now = ctx_.now();
    // The session is stored before its cookie is set, so a client is not given a cookie for a
    // session that failed to be saved.
    if (!ctx_.storage.CreateSession(Secrets::Sha256Hex(*session), player.id, now,
                                    now - ctx_.options.sessionIdleSec))
        return StorageFailed(res);
    // With no Max-Age the browser drops this cookie when its own session ends, unlike the device
    // cookie. Secure is added only under TLS, as such a cookie is not sent back over plain HTTP.
    HttpReply::SetCookie(res, kSessionCookie, *session,
                         std::string("Path=/; HttpOnly") + (ctx_.tls ? "; Secure" : ""));
    const ServerOptions& o = ctx_.options;
    // The last chapter is capped by the furthest one: last 7 and furthest 5 give 5, last 3 gives
    // 3, and last 0 falls back to 5.
    std::int32_t curChID = player.lastCh > 0 ? std::min(player.lastCh, player.furthestCh) : player.furthestCh;
    HttpReply::Json(res, {{"qwUserID", player.id},
                          {"resUrl", ctx_.resourceUrl},
                          {"szUserID", player.szUserID},
                          {"recordLog", o.recordLog},
                          {"recordInfo", o.recordInfo},
                          {"recordError", o.recordError},
                          {"showTrace", o.showTrace},
                          {"hbInterval", o.hbInterval},
                          {"lastExitTime", player.lastExitTime},
                          {"curChID", curChID},
                          {"szInfo", nickName},
                          {"nPageChCount", o.pageChCount}});
}

// The session check has already run by the time this is called, so only the reply is left to do.
void StartService::Heartbeat(httplib::Response& res, std::int32_t) {
    HttpReply::Text(res, 200, "OK");
}

void StartService::Log(httplib::Response& res, const QueryParams& q, std::int32_t player) {
    auto nType = q.Int("nType", 1, 3);
    auto msg = q.Text("Msg", kMaxLogBytes);
    auto pm = q.Text("pm", kMaxLogBytes);
    if (!nType) return BadRequest(res, "nType");
    if (!msg || !IsCleanText(*msg)) return BadRequest(res, "Msg");
    if (!pm || !IsCleanText(*pm)) return BadRequest(res, "pm");
    // nType is within 1 to 3 here, so the narrowing cast loses nothing. The time is the server's,
    // not the client's.
    LogEntry entry{static_cast<std::int32_t>(*nType), *msg, *pm, ctx_.now()};
    if (!ctx_.storage.AddLog(player, entry, ctx_.options.maxLogsPerPlayer)) return StorageFailed(res);
    HttpReply::Text(res, 200, "OK");
}

void StartService::GetChapterInfo(httplib::Response& res, std::int32_t player) {
    Progress progress;
    if (!ctx_.storage.LoadProgress(player, progress)) return StorageFailed(res);
    HttpReply::Text(res, 200, PassInfo::FormatProgress(progress));
}

// The reply is the pass that is kept, which may differ from the one sent. chID is checked first
// because the parser needs it to read passInfo.
void StartService::AddChPass(httplib::Response& res, const QueryParams& q, std::int32_t player) {
    auto chID = q.Int("chID", 1, ctx_.options.maxChapter);
    if (!chID) return BadRequest(res, "chID");
    auto text = q.Text("passInfo", kMaxPassBytes);
    std::optional<StoredPass> pass;
    if (text) pass = PassInfo::Parse(*text, static_cast<int>(*chID));
    if (!pass) return BadRequest(res, "passInfo");
    auto kept = passes_.Unchanged(player, *pass);
    if (!kept) {
        // RecordPass writes through a reference, so the optional must hold an object before it is
        // dereferenced.
        kept.emplace();
        if (!ctx_.storage.RecordPass(player, *pass, *kept)) return StorageFailed(res);
        // Remembered only after the storage has accepted the pass; a failed write must not make a
        // later retry look unchanged.
        passes_.Put(player, *kept);
    }
    HttpReply::Text(res, 200, PassInfo::Format(*kept));
}

// Nothing here recognises a repeated request, so a client that sends it twice is passed on to the
// storage twice.
void StartService::AddChCount(httplib::Response& res, const QueryParams& q, std::int32_t player) {
    auto chID = q.Int("chID", 1, ctx_.options.maxChapter);
    if (!chID) return BadRequest(res, "chID");
    if (!ctx_.storage.AddChapterCount(player, static_cast<std::int32_t>(*chID))) return StorageFailed(res);
    HttpReply::Text(res, 200, "OK");
}

void StartService::AddAdRecord(httplib::Response& res, const QueryParams& q, std::int32_t player) {
    auto slot = q.Text("szSoltID", kMaxSlotBytes);
    auto nType = q.Int("nType", 0, 3);
    // Unlike the texts in Log, an empty slot is refused here explicitly.
    if (!slot || slot->empty() || !IsCleanText(*slot)) return BadRequest(res, "szSoltID");
    if (!nType) return BadRequest(res, "nType");
    if (!ctx_.storage.AddAdRecord(player, AdEntry{*slot, static_cast<std::int32_t>(*nType), ctx_.now()}))
        return StorageFailed(res);
    HttpReply::Text(res, 200, "OK");
}

// Records the server's time and nothing more: the session cookie and the stored session are not
// touched here.
void StartService::UserExit(httplib::Response& res, std::int32_t player) {
    if (!ctx_.storage.SetExitTime(player, ctx_.now())) return StorageFailed(res);
    HttpReply::Text(res, 200, "OK");
}

} // namespace gamesvr
