/*
 * Checks how a list of arguments becomes a ServerOptions. One call sets many options at once and
 * each is compared with its field. A table of lists that must be refused follows, and last a
 * request for help behind a valid option.
 */
#include <gtest/gtest.h>

#include "server/lib/CommandLine.h"

namespace gamesvr {
namespace {

TEST(CommandLineTest, ReadsEveryOptionAndRefusesBadValues) {
    ServerOptions o;
    std::string error;
    // --allow-anonymous is the one option here without a value. If Parse took the next word as its
    // value, --max-chapter would be swallowed and 50 left standing alone.
    ASSERT_EQ(CommandLine::Parse({"--host",
                                  "0.0.0.0",
                                  "--port",
                                  "8080",
                                  "--db",
                                  "/tmp/x.db",
                                  "--res",
                                  "/r",
                                  "--cert",
                                  "c.pem",
                                  "--key",
                                  "k.pem",
                                  "--page-ch-count",
                                  "12",
                                  "--hb-interval",
                                  "5",
                                  "--record-log",
                                  "1",
                                  "--record-info",
                                  "1",
                                  "--record-error",
                                  "0",
                                  "--show-trace",
                                  "1",
                                  "--allow-anonymous",
                                  "--max-chapter",
                                  "50",
                                  "--log-file",
                                  "l.txt"},
                                 o, error),
              CommandLine::Result::Run)
        << error;
    EXPECT_EQ(o.host, "0.0.0.0");
    EXPECT_EQ(o.port, 8080);
    EXPECT_EQ(o.database, "/tmp/x.db");
    EXPECT_EQ(o.resourceDir, "/r");
    EXPECT_EQ(o.certFile, "c.pem");
    EXPECT_EQ(o.keyFile, "k.pem");
    EXPECT_EQ(o.pageChCount, 12);
    EXPECT_EQ(o.hbInterval, 5);
    EXPECT_EQ(o.recordLog, 1);
    EXPECT_EQ(o.recordInfo, 1);
    EXPECT_EQ(o.recordError, 0);
    EXPECT_EQ(o.showTrace, 1);
    EXPECT_TRUE(o.allowAnonymous);
    EXPECT_EQ(o.maxChapter, 50);
    EXPECT_EQ(o.logFile, "l.txt");

    // A port ends at 65535, and a number must use up its whole text, so 80x and 1e3 are refused
    // instead of being read as 80 and 1. An option whose value is absent, an unknown name and
    // --cert without --key are errors too.
    const std::vector<std::vector<std::string>> bad = {
        {"--port", "65536"},    {"--port", "-1"},      {"--port", "80x"},          {"--port"},
        {"--hb-interval", "0"}, {"--record-log", "2"}, {"--page-ch-count", "1e3"}, {"--frobnicate"},
        {"--cert", "c.pem"},
    };
    for (auto& args : bad) {
        // A new object for each list, so that nothing set by an earlier one carries over.
        ServerOptions fresh;
        EXPECT_EQ(CommandLine::Parse(args, fresh, error), CommandLine::Result::Error) << args[0];
    }
    ServerOptions fresh;
    // The pair before --help is valid, so Help here is neither an error nor a plain run.
    EXPECT_EQ(CommandLine::Parse({"--port", "1", "--help"}, fresh, error), CommandLine::Result::Help);
}

} // namespace
} // namespace gamesvr
