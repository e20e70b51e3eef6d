#pragma once
// The game's "Start/…" requests. Init opens a session (cookie bpsession); every other request
// must carry it, and a userID that is not the session's player is refused with 403.
#include <cstdint>

#include <httplib.h>

#include "server/lib/PassCache.h"
#include "server/lib/QueryParams.h"
#include "server/lib/ServiceContext.h"

namespace gamesvr {

class StartService {
public:
    static constexpr std::size_t kMaxTokenBytes = 4096;
    static constexpr std::size_t kMaxProfileBytes = 8192;
    static constexpr std::size_t kMaxNickBytes = 256;
    static constexpr std::size_t kMaxLogBytes = 4096;
    static constexpr std::size_t kMaxSlotBytes = 64;
    static constexpr std::size_t kMaxPassBytes = 64;

    explicit StartService(ServiceContext& context) : ctx_(context) {}
    void Register(httplib::Server& server);

private:
    void Init(const httplib::Request& req, httplib::Response& res, const QueryParams& q);
    void Heartbeat(httplib::Response& res, std::int32_t player);
    void Log(httplib::Response& res, const QueryParams& q, std::int32_t player);
    void GetChapterInfo(httplib::Response& res, std::int32_t player);
    void AddChPass(httplib::Response& res, const QueryParams& q, std::int32_t player);
    void AddChCount(httplib::Response& res, const QueryParams& q, std::int32_t player);
    void AddAdRecord(httplib::Response& res, const QueryParams& q, std::int32_t player);
    void UserExit(httplib::Response& res, std::int32_t player);

    // The player of the request's session, checked against its userID when it names one; false
    // when the reply (400, 401, 403 or 500) has been set.
    bool SessionPlayer(const httplib::Request& req, httplib::Response& res, const QueryParams& q,
                       bool hasUserID, std::int32_t& player);
    bool PlayerOfInit(const httplib::Request& req, httplib::Response& res, const std::string& tk,
                      PlayerRecord& player, std::string& nickName);

    ServiceContext& ctx_;
    PassCache passes_;
};

} // namespace gamesvr
