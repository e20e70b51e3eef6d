// What gamesvr reads from a request: the query of its target, the numbers and texts in it, the
// pass information and the JSON of a token.
#include "fuzz/FuzzSupport.h"
#include "server/lib/JsonText.h"
#include "server/lib/PassInfo.h"
#include "server/lib/QueryParams.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = fuzz::Text(data, size);
    if (auto query = gamesvr::QueryParams::FromTarget(text)) {
        query->Int("userID", 1, 2147483647);
        query->Int("chID", 1, 1000);
        if (auto pass = query->Text("passInfo", 256)) {
            if (auto parsed = gamesvr::PassInfo::Parse(*pass, 1)) {
                gamesvr::PassInfo::Merge(*parsed, *parsed);
                gamesvr::PassInfo::Format(*parsed);
            }
        }
        if (auto tk = query->Text("tk", 4096)) gamesvr::JsonText::ParseObject(*tk);
        if (auto msg = query->Text("Msg", 4096)) gamesvr::IsCleanText(*msg);
    }
    gamesvr::PassInfo::Parse(text, 1);
    gamesvr::JsonText::ParseObject(text);
    return 0;
}
