// The client's side of the game server: the Init reply's session record and the account
// service's token and profile.
#include <nlohmann/json.hpp>

#include "fuzz/FuzzSupport.h"
#include "sdk/account/AccountTypes.h"
#include "src/net/svrInfo.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = fuzz::Text(data, size);
    std::string why;
    account::AccessToken::FromJson(text, why);
    account::Profile::FromJson(text, why);
    auto reply = nlohmann::json::parse(text, nullptr, false);
    if (reply.is_discarded()) return 0;
    svrInfo info;
    info.Read(reply, why);
    return 0;
}
