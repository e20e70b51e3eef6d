/*
 * Fills the base session fields through one reader and reports the first mismatch. Later fields
 * are still read after a failure, so a record that returned false may be partly updated.
 */
#include "src/net/baseSvrInfo.h"

#include "src/net/SvrInfoReader.h"

bool baseSvrInfo::Read(const nlohmann::json& reply, std::string& why) {
    if (!reply.is_object()) {
        why = "the reply is not a JSON object";
        return false;
    }
    SvrInfoReader r(reply);
    r.Int32("qwUserID", qwUserID);
    r.Text("resUrl", resUrl);
    r.Text("szUserID", szUserID);
    r.Int32("recordLog", recordLog);
    r.Int32("recordInfo", recordInfo);
    r.Int32("recordError", recordError);
    r.Int32("showTrace", showTrace);
    r.Int32("hbInterval", hbInterval);
    r.Int64("lastExitTime", lastExitTime);
    why = r.why();
    return r.ok();
}
