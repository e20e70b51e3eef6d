#pragma once
#include <exception>
#include <string>
#include <utility>

namespace libCommon {

// Runs game callbacks at the edge of the common library. A callback that throws is reported to
// the engine log and the trace log and comes back as false; the exception goes no further.
class SafeCall {
public:
    // `where` names the operation for the log ("DelayEvent.Update").
    template <class F> static bool Run(const char* where, F&& f) noexcept {
        try {
            std::forward<F>(f)();
            return true;
        } catch (const std::exception& e) {
            Report(where, e.what());
        } catch (...) {
            Report(where, "unknown exception");
        }
        return false;
    }

private:
    static void Report(const char* where, const char* what) noexcept;
};

} // namespace libCommon
