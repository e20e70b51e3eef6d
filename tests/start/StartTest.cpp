/*
 * Plays the start of the game from launch to the handover, a quit or an error dialog, using
 * scripted input and a limit on frames. Each test writes its taps into its own run folder, passes
 * the options to RunGame and judges the exit code and the recorded events. The taps are tied to
 * frame numbers, so they must fall after the screen they are meant for has opened. The ServerStart
 * tests also run game servers out of the same folder, which separates logging in from the session
 * and the resources.
 */
#include <set>
#include <sys/stat.h>

#include "tests/start/StartRun.h"

namespace {
using namespace starttest;

// The leading space lets this be appended directly to other options.
std::string Frames(int n) {
    return " --frames " + std::to_string(n);
}

TEST(WholeStart, FirstRunLogsInAsGuestAndTheSecondKeepsTheLogin) {
    RunDir dir;
    // Frame 200 lies well past the 120 frames of the start picture, so the login screen is up to
    // take the tap.
    const std::string script = WriteScript(dir, "first.txt", TapAt(200, kGuest));
    GameRun first = RunGame(dir, "--input " + script + Frames(700));
    ASSERT_EQ(first.code, 0) << first.Describe();
    EXPECT_EQ(Count(first, "scene loaded", "scene", "GameLoader"), 1) << first.Describe();
    EXPECT_EQ(Count(first, "window opened", "window", "AccountLogin"), 1) << first.Describe();
    // The start picture stays 2 s (120 frames) before the login begins.
    EXPECT_GE(first.FrameOf("window opened"), 120) << first.Describe();
    ASSERT_EQ(Count(first, "login result", "code", 0), 1) << first.Describe();
    const auto inits = Requests(first, "request answered", "Start/Init");
    ASSERT_EQ(inits.size(), 1u) << first.Describe();
    EXPECT_EQ(inits[0]["status"], 200) << first.Describe();
    EXPECT_FALSE(first.Has("dialog shown")) << first.Describe();
    EXPECT_TRUE(HandedOver(first)) << first.Describe();
    // Nothing to download from the package's own files.
    EXPECT_FALSE(first.Has("download progress")) << first.Describe();

    struct stat st {};
    const fs::path token = dir.path() / "data/account/ballpuzzle.token";
    ASSERT_EQ(::stat(token.c_str(), &st), 0) << first.Describe();
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Compares 64 characters of the token file, from the 17th on, with the whole output. The file
    // must hold more than 16 characters: a shorter one makes substr throw, and exactly 16 leave an
    // empty string, which is found everywhere and fails the check.
    EXPECT_EQ(
        first.output.find(
            std::string(std::istreambuf_iterator<char>(std::ifstream(token).rdbuf()), {}).substr(16, 64)),
        std::string::npos)
        << "the token never reaches the output";

    // The same folder carries the token over from the first run. No input is given, so a login
    // screen would stay unanswered and there would be no handover.
    GameRun second = RunGame(dir, Frames(700));
    ASSERT_EQ(second.code, 0) << second.Describe();
    EXPECT_FALSE(LoginScreenOpened(second)) << second.Describe();
    EXPECT_EQ(Count(second, "login result", "code", 0), 1) << second.Describe();
    EXPECT_TRUE(HandedOver(second)) << second.Describe();
}

TEST(WholeStart, CancelAsksToLogInAndEachRetryStartsOneLogin) {
    RunDir dir;
    // Cancel, retry from the dialog, cancel again, then close the dialog: the game quits.
    const std::string script = WriteScript(dir, "cancel.txt",
                                           TapAt(200, kCancel) + TapAt(260, kDialogLogin) +
                                               TapAt(320, kCancel) + TapAt(380, kDialogClose2));
    GameRun run = RunGame(dir, "--input " + script + Frames(900));
    ASSERT_EQ(run.code, 0) << run.Describe();
    // Both cancels report 80002. The single retry between them accounts for the second login
    // window, so a retry that started two logins would show up in these counts.
    EXPECT_EQ(Count(run, "login result", "code", 80002), 2) << run.Describe();
    EXPECT_EQ(Count(run, "window opened", "window", "AccountLogin"), 2) << run.Describe();
    const auto dialogs = run.Named("dialog shown");
    ASSERT_EQ(dialogs.size(), 2u) << run.Describe();
    for (const auto& d : dialogs) {
        EXPECT_EQ(d["text"], "请您登录游戏!!");
        EXPECT_EQ(d["btnType"], 0) << "login and close";
    }
    // The close button quit long before the last frame.
    ASSERT_FALSE(run.events.empty());
    // The last tap is released at frame 381. Events ending before 500, out of 900 allowed frames,
    // show that the button ended the run and not the frame limit.
    EXPECT_LT(run.events.back().value("frame", 0), 500) << run.Describe();
    EXPECT_FALSE(run.Has("hand over")) << run.Describe();
}

TEST(WholeStart, EscapeQuitsDuringTheStartPicture) {
    RunDir dir;
    const std::string script = WriteScript(dir, "escape.txt", "30 key escape\n");
    GameRun run = RunGame(dir, "--input " + script + Frames(600));
    ASSERT_EQ(run.code, 0) << run.Describe();
    ASSERT_FALSE(run.events.empty());
    // The key goes down at frame 30, and the quit has two frames to take effect.
    EXPECT_LE(run.events.back().value("frame", 0), 32) << run.Describe();
    EXPECT_FALSE(LoginScreenOpened(run)) << run.Describe();
}

// The folder is declared before the server because the server's database and log lie in it; on
// destruction the server goes first. StartServer returns null on failure, so each test asserts
// accounts before using it.
struct ServerStart : ::testing::Test {
    RunDir dir;
    std::unique_ptr<gamesvr::GameServer> accounts = StartServer(dir.path(), "accounts", kPackage);
};

TEST_F(ServerStart, GameServerDownShowsTheServerErrorWithCloseOnly) {
    ASSERT_TRUE(accounts);
    // With a single button the dialog places it in the middle, hence kDialogClose and not the
    // point used when both are shown.
    const std::string script = WriteScript(dir, "down.txt", TapAt(200, kGuest) + TapAt(400, kDialogClose));
    // The login goes to the accounts server and succeeds, while the game server address points to
    // port 1, where nothing is expected to listen. The failure therefore comes after the login.
    GameRun run = RunGame(dir, "--server http://127.0.0.1:1 --account-server " + accounts->BaseUrl() +
                                   " --input " + script + Frames(900));
    ASSERT_EQ(run.code, 0) << run.Describe();
    EXPECT_EQ(Count(run, "login result", "code", 0), 1) << run.Describe();
    // Asserted, since the next line takes the first dialog without checking that there is one.
    ASSERT_EQ(Count(run, "dialog shown", "text", "连接服务器错误!!"), 1) << run.Describe();
    EXPECT_EQ(run.Named("dialog shown")[0]["btnType"], 2) << run.Describe();
    EXPECT_FALSE(run.Has("hand over"));
}

TEST_F(ServerStart, InitWithATokenTheServerDoesNotKnowShowsTheServerError) {
    ASSERT_TRUE(accounts);
    // A second server with a database of its own: the token issued by accounts is unknown here, so
    // Start/Init is answered with 401.
    auto game = StartServer(dir.path(), "game", kPackage);
    ASSERT_TRUE(game);
    const std::string script = WriteScript(dir, "token.txt", TapAt(200, kGuest));
    GameRun run = RunGame(dir, "--server " + game->BaseUrl() + " --account-server " + accounts->BaseUrl() +
                                   " --input " + script + Frames(600));
    ASSERT_EQ(run.code, 0) << run.Describe();
    const auto inits = Requests(run, "request answered", "Start/Init");
    ASSERT_EQ(inits.size(), 1u) << run.Describe();
    EXPECT_EQ(inits[0]["status"], 401) << run.Describe();
    EXPECT_EQ(Count(run, "dialog shown", "text", "连接服务器错误!!"), 1) << run.Describe();
    EXPECT_FALSE(run.Has("hand over"));
}

TEST_F(ServerStart, UnreachableResourcesOfferARetryThatRunsTheUpdateAgain) {
    ASSERT_TRUE(accounts);
    // A game server with no resource files: the version file is missing.
    auto game = StartServer(dir.path(), "bare");
    ASSERT_TRUE(game);
    // The retry button is tapped once, at frame 400. The second dialog is left open, so exactly
    // two are expected by frame 600.
    const std::string script = WriteScript(dir, "retry.txt", TapAt(200, kGuest) + TapAt(400, kDialogLogin));
    GameRun run = RunGame(dir, "--server " + game->BaseUrl() + " --input " + script + Frames(600));
    ASSERT_EQ(run.code, 0) << run.Describe();
    const auto dialogs = run.Named("dialog shown");
    ASSERT_EQ(dialogs.size(), 2u) << "shown, retried, shown again\n" << run.Describe();
    for (const auto& d : dialogs) {
        EXPECT_EQ(d["text"], "连接服务器错误!!");
        EXPECT_EQ(d["btnType"], 0) << "retry and close";
    }
    EXPECT_FALSE(run.Has("hand over"));
}

TEST_F(ServerStart, AChangedBundleIsTheOnlyDownloadAndTheProgressScreenShowsIt) {
    ASSERT_TRUE(accounts);
    // The same content with one picture of the main image bundle changed.
    const fs::path variant = dir.path() / "variant/resfile/image";
    fs::create_directories(variant);
    std::ifstream in(playtest::SourceDir() / "content/resfile/image/ball0.svg");
    std::string svg((std::istreambuf_iterator<char>(in)), {});
    const size_t end = svg.rfind("</svg>");
    ASSERT_NE(end, std::string::npos);
    // A tiny circle before the last closing tag keeps the SVG well formed and changes the content
    // of this one picture.
    svg.insert(end, "<circle cx=\"1\" cy=\"1\" r=\"1\" fill=\"#123456\"/>");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // content build reads it.
    std::ofstream(variant / "ball0.svg") << svg;
    const fs::path out = dir.path() / "update";
    const std::string cmd = std::string(BP_CONTENT_BUILD_EXE) + " --content " +
                            (playtest::SourceDir() / "content").string() + " --variant " +
                            (dir.path() / "variant").string() + " --out " + out.string() + " --version " +
                            BP_CONTENT_VERSION + " > " + (dir.path() / "cb.log").string() + " 2>&1";
    // The build must end with 0 before its output folder is served; what it prints goes to cb.log.
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    auto game = StartServer(dir.path(), "update", (out / "StreamingAssets/BundelRes").string());
    ASSERT_TRUE(game);

    const std::string script = WriteScript(dir, "update.txt", TapAt(200, kGuest));
    GameRun run = RunGame(dir, "--server " + game->BaseUrl() + " --input " + script + Frames(900));
    ASSERT_EQ(run.code, 0) << run.Describe();
    // A bundle may report progress many times, and the set keeps each name once. A text ending in
    // "资源包->2.main" adds "2.main"; texts without the tag are passed over.
    std::set<std::string> bundles;
    for (const auto& e : run.Named("download progress")) {
        const std::string text = e.value("text", "");
        const std::string tag = "资源包->";
        if (size_t at = text.find(tag); at != std::string::npos) bundles.insert(text.substr(at + tag.size()));
    }
    // Comparing the whole set also fails when any further bundle was downloaded.
    EXPECT_EQ(bundles, std::set<std::string>{"2.main"}) << run.Describe();
    EXPECT_TRUE(fs::exists(dir.path() / "data/BundelRes/2_main_0.ab"));
    EXPECT_TRUE(HandedOver(run)) << run.Describe();
}
} // namespace
