/*
 * Hands out guest accounts and answers profile requests made with their tokens. Guest trades a
 * client key for a random token and passes storage only its SHA-256 digest, so the reply is the
 * one place the plain token appears. Profile hashes the bearer token it receives and searches by
 * that digest. The registered handlers capture this object, so it must outlive the server's
 * request handling.
 */
#include "server/lib/AccountService.h"

#include <nlohmann/json.hpp>

#include "server/lib/HttpReply.h"
#include "server/lib/QueryParams.h"
#include "server/lib/Secrets.h"

namespace gamesvr {

void AccountService::Register(httplib::Server& server) {
    server.Get("/Account/Guest",
               [this](const httplib::Request& req, httplib::Response& res) { Guest(req, res); });
    server.Get("/Account/Profile",
               [this](const httplib::Request& req, httplib::Response& res) { Profile(req, res); });
}

void AccountService::Guest(const httplib::Request& req, httplib::Response& res) {
    auto q = QueryParams::FromTarget(req.target);
    std::optional<std::string> clientKey;
    if (q) clientKey = q->Text("clientKey", kMaxClientKeyBytes);
    // A missing, overlong, empty or unclean key ends here, before any random bytes are drawn or
    // storage is touched.
    if (!clientKey || clientKey->empty() || !IsCleanText(*clientKey))
        return HttpReply::Text(res, 400, "bad request: clientKey");
    auto token = Secrets::RandomHex(kTokenBytes);
    auto openID = Secrets::RandomHex(16);
    if (!token || !openID) return HttpReply::Text(res, 500, "no random numbers");
    std::int64_t now = ctx_.now();
    AccountRecord account;
    if (!ctx_.storage.CreateAccount(*clientKey, *openID, Secrets::Sha256Hex(*token),
                                    now + ctx_.options.tokenLifetimeSec, now, account))
        return HttpReply::Text(res, 500, "storage error");
    // openID and expiresAt come from the record that storage filled in, not from the values passed
    // to it.
    HttpReply::Json(res,
                    {{"accessToken", *token}, {"openID", account.openID}, {"expiresAt", account.expiresAt}});
}

void AccountService::Profile(const httplib::Request& req, httplib::Response& res) {
    static const std::string kBearer = "Bearer ";
    std::string header = req.get_header_value("Authorization");
    std::optional<AccountRecord> account;
    if (header.compare(0, kBearer.size(), kBearer) == 0) {
        std::string token = header.substr(kBearer.size());
        // The shape check comes first, so a malformed token costs no hash or query and falls
        // through to the 401. A false return from the lookup means storage failed and gives 500; a
        // token without an account just leaves account empty.
        if (Secrets::IsLowerHex(token, kTokenBytes * 2) &&
            !ctx_.storage.FindAccountByToken(Secrets::Sha256Hex(token), ctx_.now(), account))
            return HttpReply::Text(res, 500, "storage error");
    }
    if (!account) {
        res.set_header("WWW-Authenticate", "Bearer");
        return HttpReply::Text(res, 401, "unknown or expired access token");
    }
    HttpReply::Json(res, {{"openID", account->openID}, {"nickName", account->nickName}, {"avatar", ""}});
}

} // namespace gamesvr
