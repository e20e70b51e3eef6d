/*
 * Passes game messages to replaceable sinks, one per level. The plain overloads go straight to
 * Deliver; those with format arguments go through DeliverFormatted, which builds the text first;
 * exceptions are reduced to their what() text. Deliver guards the sink call, so an exception
 * thrown by a sink ends in the engine log and the caller carries on.
 */
#include "src/libCommon/CommTrace.h"

#include "engine/core/Log.h"
#include "src/libCommon/CompositeFormat.h"

namespace libCommon {
namespace {

// A failing sink must not take its caller down, and must not report through itself.
void Deliver(const CommTrace::MsgOutputFunc& sink, const std::string& msg, const char* level) {
    if (!sink) return;
    CommTrace::MsgOutputFunc call = sink; // the sink may replace itself while it runs
    try {
        call(msg);
    } catch (const std::exception& e) {
        // The level tells which sink threw; the message being delivered is not included.
        engine::Log::Error(std::string("trace sink failed: ") + e.what() + " by CommTrace." + level);
    } catch (...) {
        engine::Log::Error(std::string("trace sink failed by CommTrace.") + level);
    }
}

void DeliverFormatted(const CommTrace::MsgOutputFunc& sink, const std::string& format,
                      const ObjectArray& pars, const char* level) {
    if (!sink) return; // nobody listens: spare the formatting
    Deliver(sink, CompositeFormat::Format(format, pars), level);
}

} // namespace

// Braces in szMsg stay as they are here; the overloads with pars treat them as format items, even
// when pars is empty.
void CommTrace::debug(const std::string& szMsg) {
    Deliver(OnDebug, szMsg, "debug");
}
void CommTrace::Log(const std::string& szMsg) {
    Deliver(OnLog, szMsg, "Log");
}
void CommTrace::Info(const std::string& szMsg) {
    Deliver(OnInfo, szMsg, "Info");
}
void CommTrace::Error(const std::string& szMsg) {
    Deliver(OnError, szMsg, "Error");
}

void CommTrace::debug(const std::string& szMsg, const ObjectArray& pars) {
    DeliverFormatted(OnDebug, szMsg, pars, "debug");
}
void CommTrace::Log(const std::string& szMsg, const ObjectArray& pars) {
    DeliverFormatted(OnLog, szMsg, pars, "Log");
}
void CommTrace::Info(const std::string& szMsg, const ObjectArray& pars) {
    DeliverFormatted(OnInfo, szMsg, pars, "Info");
}
void CommTrace::Error(const std::string& szMsg, const ObjectArray& pars) {
    DeliverFormatted(OnError, szMsg, pars, "Error");
}

void CommTrace::Error(const std::exception& err) {
    Deliver(OnError, err.what(), "Error");
}
void CommTrace::Error(const std::exception& err, const ObjectArray& /*pars*/) {
    Deliver(OnError, err.what(), "Error");
}

} // namespace libCommon
