// The resource update stops at start (a damaged or hostile version file from the resource server,
// a name-mapping file that names nothing): the start-up scene shows "连接服务器错误!!" with close
// and retry; each retry runs the update again, and once the server is mended the game reaches home.
#include <deque>

#include "engine/ui/Text.h"
#include "src/progress/GameData.h"
#include "src/resmgr/MD5Helper.h"
#include "src/resmgr/ResHelpper.h"
#include "tests/start/InProcessStart.h"
#include "tests/start/ResourceServer.h"
#include "tests/start/StartRun.h"
#include "tests/support/ErrorLog.h"

namespace {
using namespace starttest;
using resmgr::ResHelpper;

// One bad file body and its label. The label goes into SCOPED_TRACE, so a failure inside the
// dialog loop names its case.
struct Damaged {
    const char* what;
    std::string body;
};

// Joins an in-process game to two servers: the resource server, which can send prepared bodies
// before the package's files, and a game server that directs the game to it through resourceUrl.
// Login is off and the game server takes players without an account, so nothing but the resource
// update can hold up the start.
struct ResourceFailure : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(config.ok());
        // Has to run before the game server is configured, since its URL goes into the options
        // below.
        ASSERT_TRUE(resources.Start());
        gamesvr::ServerOptions o;
        o.database = (dir.path() / "game.db").string();
        o.logFile = (dir.path() / "game.log").string();
        o.allowAnonymous = true;
        o.resourceUrl = resources.Url();
        game = std::make_unique<gamesvr::GameServer>(o);
        std::string error;
        ASSERT_TRUE(game->Start(error)) << error;
    }

    // Runs the start, answering each of `expected` server-error dialogs with its retry; true when
    // the home scene was reached after them. `onDialog` checks what was logged before each one.
    bool StartThroughDialogs(
        const std::vector<Damaged>& expected,
        const std::function<void(const Damaged&, const std::vector<std::string>&)>& onDialog) {
        // One run covers all the dialogs and the final home scene, so the counts taken from
        // run.all are totals over every retry.
        GameProcess run(dir.path() / "data", dir.path() / "events.jsonl", engine::RenderSystem::Mode::None,
                        {game->BaseUrl(), ""});
        // The order matters: the n-th dialog is matched with the n-th entry, so the bodies must
        // have been queued in the same order.
        for (const Damaged& d : expected) {
            SCOPED_TRACE(d.what);
            std::optional<nlohmann::json> dialog = run.Await("dialog shown", kAnswerFrames);
            // ASSERT macros return without a value and cannot be used in a function returning
            // bool, hence ADD_FAILURE with an explicit return.
            if (!dialog) {
                ADD_FAILURE() << "no dialog\n" << run.Describe();
                return false;
            }
            EXPECT_EQ((*dialog)["text"], "连接服务器错误!!");
            EXPECT_EQ((*dialog)["btnType"], 0) << "retry and close";
            EXPECT_EQ(CountOf(run.all, "hand over"), 0);
            ExpectDialogOverTheStartPicture();
            onDialog(d, log.errors);
            // Cleared after the check and before the click, so the next round sees only the errors
            // of the update that its retry starts.
            log.errors.clear();
            if (!run.ClickOn(engine::GameObject::FindByPath("Canvas/dlgTips"), "btnLogin")) {
                ADD_FAILURE() << "the retry button is not on screen";
                return false;
            }
        }
        std::optional<nlohmann::json> home = run.Await("home shown", kAnswerFrames);
        EXPECT_EQ(CountOf(run.all, "dialog shown"), static_cast<int>(expected.size())) << run.Describe();
        EXPECT_EQ(CountOf(run.all, "hand over", "scene", "GameMain"), 1) << run.Describe();
        EXPECT_EQ(CountOf(run.all, "login result"), 1) << "a retry runs the update, not the login";
        if (!home) {
            ADD_FAILURE() << "no home scene\n" << run.Describe();
            return false;
        }
        // The chapter list read once, however often the update ran.
        const int perPage = GameData::Instance()->PageChCount();
        // Rounds up to whole pages: 7 chapters at 3 a page would give (7 + 2) / 3 = 3.
        EXPECT_EQ(home->value("pages", 0), (playtest::ShippedChapters() + perPage - 1) / perPage);
        return true;
    }

    // The dialog over the start picture; the progress screen, made once, put away.
    static void ExpectDialogOverTheStartPicture() {
        engine::GameObject* dlg = engine::GameObject::FindByPath("Canvas/dlgTips");
        engine::GameObject* start = engine::GameObject::FindByPath("Canvas/startObj");
        engine::GameObject* load = engine::GameObject::FindByPath("Canvas/load");
        // A failed ASSERT leaves only this helper; the caller still checks the log and clicks
        // retry.
        ASSERT_TRUE(dlg && start && load);
        EXPECT_TRUE(dlg->activeInHierarchy());
        EXPECT_TRUE(start->activeInHierarchy());
        engine::GameObject* retry = dlg->Find("btnLogin");
        engine::GameObject* close = dlg->Find("btnClose");
        ASSERT_TRUE(retry && close);
        EXPECT_TRUE(retry->activeSelf() && close->activeSelf());
        auto label = retry->Find("Text") ? retry->Find("Text")->GetComponent<engine::Text>() : nullptr;
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), "重试");
        // No progress screen at all is accepted too, and then the loop below has nothing to check.
        EXPECT_LE(load->children().size(), 1u) << "one progress screen, whatever the retries";
        for (const auto& screen : load->children())
            EXPECT_FALSE(screen->activeSelf());
    }

    static bool Mentions(const std::vector<std::string>& lines, const std::string& part) {
        for (const std::string& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    // Declared first, so the login is switched off before the other members are built and the
    // setting is dropped after they are gone.
    LoginSetting config{false};
    RunDir dir;
    ResourceServer resources{kPackage};
    // Created in SetUp because it needs the resource server's URL. Declared after resources, so it
    // is destroyed before the server it refers to.
    std::unique_ptr<gamesvr::GameServer> game;
    ErrorLog log;
};

const std::string kVersionFile = ResHelpper::kVersionFile;
const std::string kMappingFile = ResHelpper::kMappingFile;

TEST_F(ResourceFailure, DamagedAndHostileVersionFilesEachOfferARetryUntilTheServerIsMended) {
    const std::string real = playtest::ReadFile(fs::path(kPackage) / kVersionFile);
    // Keeps the first line with its newline. Without a newline, npos + 1 wraps to 0 and the line
    // is empty, so the check below ends the test.
    const std::string versionLine = real.substr(0, real.find('\n') + 1);
    ASSERT_EQ(versionLine.rfind("version:", 0), 0u);
    // Several cases hold mostly good data, because one bad line must refuse the whole file: the
    // nesting case has the complete real file after its first line, and another adds a single line
    // of three fields to it. In the huge numbers, 4294967298 is 2^32 + 2 and would turn into a
    // plausible 2 if cut to 32 bits, while the twenty nines exceed 64 bits. The binary body gives
    // its length, 18, because it contains zero bytes that would otherwise end the string early.
    const std::vector<Damaged> damaged = {
        {"cut inside its first line", real.substr(0, 5)},
        {"empty", ""},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18)},
        {"no version after its name", "version:\n" + real.substr(versionLine.size())},
        {"deep nesting", std::string(200000, '[') + std::string(200000, ']') + "\n" + real},
        {"huge numbers", versionLine + "2|main|0d4c8b2a|c2a4e6f8|99999999999999999999|0\n" +
                             "4294967298|main|0d4c8b2a|c2a4e6f8|10|0\n"},
        {"wrong types", versionLine + "2|main|0d4c8b2a|c2a4e6f8|1.5e3|0\n" +
                            "2|main|0d4c8b2a|c2a4e6f8|10|yes\n" + "image|main|0d4c8b2a|c2a4e6f8|10|0\n"},
        {"one line short of fields in a good file", real + "2|imgres|0d4c8b2a\n"},
        {"terminal control bytes", versionLine + "2|ma\x1b[2Jin|0d4c8b2a|c2a4e6f8|10|0\n" +
                                       "\x1b]0;title\x07|main|0d4c8b2a|c2a4e6f8|10|0\n"},
    };
    std::deque<std::string> bodies;
    for (const Damaged& d : damaged)
        bodies.push_back(d.body);
    // Each queued body answers one request for the version file. When they are used up the
    // package's own file is served, which is the mended server.
    resources.SendFirst(kVersionFile, bodies);

    EXPECT_TRUE(StartThroughDialogs(damaged, [](const Damaged&, const std::vector<std::string>& errors) {
        EXPECT_TRUE(Mentions(errors, "resource update stopped: svr Version File error"));
        EXPECT_TRUE(Mentions(errors, "/res/VersionFile.txt") || Mentions(errors, "by PraseVerFile"))
            << "the error says what was wrong with which file";
        // The file's bytes may be quoted in an error only without control characters, newline
        // excepted. Bytes from 0x80 up, as in UTF-8 text, pass whether char is signed or not.
        for (const std::string& e : errors)
            EXPECT_TRUE(
                std::none_of(e.begin(), e.end(), [](char c) { return c >= 0 && c < 0x20 && c != '\n'; }))
                << "control bytes of the file reach the log: " << e;
    }));
    // One request for each damaged body and one for the good file: 9 + 1 = 10.
    EXPECT_EQ(resources.Asked(kVersionFile), static_cast<int>(damaged.size()) + 1);
    EXPECT_EQ(resources.Asked(kMappingFile), 0) << "the package's mapping file is current";
}

// The server's version file with the mapping entry of `mapping` in place of the package's one, so
// that the game downloads and keeps it as current.
std::string VersionFileFor(const std::string& real, const std::string& mapping) {
    resmgr::MD5Helper::Digest digest{};
    EXPECT_TRUE(resmgr::MD5Helper::ComputeDigest(mapping.data(), mapping.size(), digest));
    // Digest, check code and size are computed from the damaged body itself, so the download
    // matches its entry and the failure comes from reading the mapping. For the empty body the
    // size field is 0.
    const std::string entry = "-1|mapping|" + ResHelpper::DigestToText(digest) + "|" +
                              ResHelpper::GetCheckCode(mapping.data(), mapping.size()) + "|" +
                              std::to_string(mapping.size()) + "|0";
    std::string out;
    // Lines starting with "-1|" are replaced and the others are copied, each ending in a newline.
    // If no line starts that way, the entry is not added.
    for (const std::string& line : ResHelpper::SplitLines(real))
        out += (line.rfind("-1|", 0) == 0 ? entry : line) + "\n";
    return out;
}

TEST_F(ResourceFailure, AMappingFileThatNamesNothingOffersARetryAndTheMendedOneIsRead) {
    const std::string real = playtest::ReadFile(fs::path(kPackage) / kVersionFile);
    const std::vector<Damaged> damaged = {
        {"not a mapping file", R"({"$type":"NameMapping","dataSet":[{"name":"GameLoader"}]})"},
        {"empty", ""},
        {"paths out of the cache", "../../../etc/passwd|png|2|main|0\n/abs|png|2|main|0\n"},
    };
    std::deque<std::string> versions, mappings;
    for (const Damaged& d : damaged) {
        // The two lists are filled in pairs, since each version file describes exactly the mapping
        // body sent in the same round. Out of step, the digest would not fit the download.
        versions.push_back(VersionFileFor(real, d.body));
        mappings.push_back(d.body);
    }
    resources.SendFirst(kVersionFile, versions);
    resources.SendFirst(kMappingFile, mappings);

    EXPECT_TRUE(StartThroughDialogs(damaged, [](const Damaged&, const std::vector<std::string>& errors) {
        EXPECT_TRUE(Mentions(errors, "ReadMappingFile")) << "the mapping read failed";
        EXPECT_TRUE(Mentions(errors, "resource update stopped"));
    }));
    // Three damaged rounds and the mended one make four requests for each file. The last round
    // downloads again because the package's version file describes a different mapping from the
    // one kept before.
    EXPECT_EQ(resources.Asked(kVersionFile), static_cast<int>(damaged.size()) + 1);
    EXPECT_EQ(resources.Asked(kMappingFile), static_cast<int>(damaged.size()) + 1)
        << "each retry downloads the server's new mapping file";
    // Compared inside EXPECT_TRUE, so a mismatch does not print both files in full.
    EXPECT_TRUE(playtest::ReadFile(dir.path() / "data/BundelRes" / kMappingFile) ==
                playtest::ReadFile(fs::path(kPackage) / kMappingFile))
        << "the mended file is the one kept";
}
} // namespace
