/*
 * Extends the base read; its own fields are tried only once the base fields have passed.
 */
#include "src/net/svrInfo.h"

#include "src/net/SvrInfoReader.h"

bool svrInfo::Read(const nlohmann::json& reply, std::string& why) {
    if (!baseSvrInfo::Read(reply, why)) return false;
    SvrInfoReader r(reply);
    r.Int32("curChID", curChID);
    r.Text("szInfo", szInfo);
    r.Int32("nPageChCount", nPageChCount);
    why = r.why();
    return r.ok();
}
