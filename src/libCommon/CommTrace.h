#pragma once
#include <exception>
#include <functional>
#include <string>

#include "src/libCommon/ObjectArray.h"

namespace libCommon {

// The game's logging front: four levels, each delivered to whatever sink is installed for it.
// Until a sink is installed, messages of that level are dropped. Calls are synchronous, on the
// caller's thread; nothing is buffered or filtered here.
class CommTrace {
public:
    using MsgOutputFunc = std::function<void(const std::string& szMsg)>;

    // Installed by plain assignment; an empty function removes a sink. Main thread only.
    static inline MsgOutputFunc OnDebug;
    static inline MsgOutputFunc OnLog;
    static inline MsgOutputFunc OnInfo;
    static inline MsgOutputFunc OnError;

    static void debug(const std::string& szMsg);
    static void Log(const std::string& szMsg);
    static void Info(const std::string& szMsg);
    static void Error(const std::string& szMsg);

    // `szMsg` is a composite format ("{0}", see CompositeFormat) of `pars`. A format that does
    // not match its arguments is logged to the engine log and the text goes out unformatted.
    static void debug(const std::string& szMsg, const ObjectArray& pars);
    static void Log(const std::string& szMsg, const ObjectArray& pars);
    static void Info(const std::string& szMsg, const ObjectArray& pars);
    static void Error(const std::string& szMsg, const ObjectArray& pars);

    // The failure's message text (what()), nothing else; `pars` is not used.
    static void Error(const std::exception& err);
    static void Error(const std::exception& err, const ObjectArray& pars);
};

} // namespace libCommon
