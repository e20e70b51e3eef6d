#include "ServerFixture.h"

#include <nlohmann/json.hpp>
#include <random>

namespace gamesvr::test {

std::string Escape(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

TempDir::TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("gamesvr-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

Reply Client::Get(const std::string& target) {
    httplib::Client http("127.0.0.1", port_);
    http.set_url_encode(false);
    http.set_keep_alive(false);
    http.set_connection_timeout(5);
    http.set_read_timeout(10);
    httplib::Headers headers;
    std::string cookie;
    for (auto& [name, value] : cookies)
        cookie += (cookie.empty() ? "" : "; ") + name + "=" + value;
    if (!cookie.empty()) headers.emplace("Cookie", cookie);
    auto res = http.Get(target, headers);
    Reply reply;
    if (!res) return reply;
    reply.status = res->status;
    reply.body = res->body;
    reply.headers = res->headers;
    auto range = res->headers.equal_range("Set-Cookie");
    for (auto it = range.first; it != range.second; ++it) {
        const std::string& line = it->second;
        std::size_t eq = line.find('='), semi = line.find(';');
        cookies[line.substr(0, eq)] = line.substr(eq + 1, semi == std::string::npos ? semi : semi - eq - 1);
    }
    return reply;
}

Reply Client::Init(const std::string& tk, const std::string& pf) {
    Reply reply = Get("/Start/Init?tk=" + Escape(tk) + "&pf=" + Escape(pf));
    if (reply.status == 200) {
        auto json = nlohmann::json::parse(reply.body, nullptr, false);
        if (json.is_object() && json.contains("qwUserID")) userID_ = json["qwUserID"].get<int>();
    }
    return reply;
}

void ServerTest::SetUp() {
    options.database = DatabasePath();
    options.logFile = (dir.path() / "requests.log").string();
    options.now = [c = clock] { return c->load(); };
    StartServer();
}

void ServerTest::TearDown() {
    if (server) server->Stop();
}

void ServerTest::StartServer() {
    if (server) server->Stop();
    server = std::make_unique<GameServer>(options);
    std::string error;
    ASSERT_TRUE(server->Start(error)) << error;
}

} // namespace gamesvr::test
