#pragma once
// The account service the account layer speaks: guest accounts with bearer access tokens.
// Tokens are handed out once and kept only as SHA-256 digests.
#include <httplib.h>

#include "server/lib/ServiceContext.h"

namespace gamesvr {

class AccountService {
public:
    static constexpr std::size_t kMaxClientKeyBytes = 128;
    static constexpr std::size_t kTokenBytes = 32; // 64 hex digits

    explicit AccountService(ServiceContext& context) : ctx_(context) {}
    void Register(httplib::Server& server);

private:
    void Guest(const httplib::Request& req, httplib::Response& res);
    void Profile(const httplib::Request& req, httplib::Response& res);

    ServiceContext& ctx_;
};

} // namespace gamesvr
