#pragma once
// What gamesvr keeps, behind one interface: handlers never see SQL. Every call is safe from any
// request thread. A call returns false only when the database failed (the request answers 500);
// "not found" is an empty optional with a true result.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gamesvr {

struct AccountRecord {
    std::int64_t id = 0;
    std::string openID;
    std::string nickName;
    std::int64_t expiresAt = 0; // unix seconds of the token that found it
};

struct PlayerRecord {
    std::int32_t id = 0; // qwUserID on the wire
    std::string szUserID;
    std::string nickName;
    std::int32_t furthestCh = 1; // the furthest open chapter
    std::int32_t lastCh = 0;     // the chapter last played, 0 = none yet
    std::int64_t lastExitTime = 0;
};

// One chapter's best pass: coins holds one byte per group of eight coin flags.
struct StoredPass {
    std::int32_t chID = 0;
    std::string coins;
    std::int32_t stars = 0;
};

struct Progress {
    std::int32_t furthestCh = 1;
    std::vector<StoredPass> passes; // ascending chID
};

struct LogEntry {
    std::int32_t nType = 0;
    std::string msg;
    std::string pm;
    std::int64_t at = 0;
};

struct AdEntry {
    std::string slotID;
    std::int32_t nType = 0;
    std::int64_t at = 0;
};

class Storage {
public:
    virtual ~Storage() = default;

    // Creates or migrates the schema to the current version.
    virtual bool Open(std::string& error) = 0;
    virtual void Close() = 0;
    virtual int SchemaVersion() = 0;

    // Accounts; tokens arrive as SHA-256 digests. nickName of a new account is "游客" + its number.
    virtual bool CreateAccount(const std::string& clientKey, const std::string& openID,
                               const std::string& tokenDigest, std::int64_t expiresAt, std::int64_t now,
                               AccountRecord& out) = 0;
    virtual bool FindAccountByToken(const std::string& tokenDigest, std::int64_t now,
                                    std::optional<AccountRecord>& out) = 0;

    // The player of an account or of a device (digest of its cookie), created on first use.
    virtual bool PlayerForAccount(const AccountRecord& account, std::int64_t now, PlayerRecord& out) = 0;
    virtual bool PlayerForDevice(const std::string& deviceDigest, std::int64_t now, PlayerRecord& out) = 0;
    virtual bool SetProfile(std::int32_t player, const std::string& profile, const std::string& nickName) = 0;

    // Sessions; a session unused since before idleBefore is not found. A new session removes the
    // player's lapsed ones, so each player keeps only the sessions still in use.
    virtual bool CreateSession(const std::string& digest, std::int32_t player, std::int64_t now,
                               std::int64_t idleBefore) = 0;
    virtual bool FindSession(const std::string& digest, std::int64_t idleBefore, std::int64_t now,
                             std::optional<std::int32_t>& player) = 0;

    virtual bool LoadProgress(std::int32_t player, Progress& out) = 0;
    // Keeps the best of what was stored and pass (MergePass) and opens chapter pass.chID + 1, in one
    // transaction; kept receives what is stored afterwards.
    virtual bool RecordPass(std::int32_t player, const StoredPass& pass, StoredPass& kept) = 0;
    virtual bool AddChapterCount(std::int32_t player, std::int32_t chID) = 0;
    virtual bool AddLog(std::int32_t player, const LogEntry& entry, int keepPerPlayer) = 0;
    virtual bool AddAdRecord(std::int32_t player, const AdEntry& entry) = 0;
    virtual bool SetExitTime(std::int32_t player, std::int64_t when) = 0;

    // Reads for operators and tests.
    virtual bool FindPlayer(std::int32_t player, std::optional<PlayerRecord>& out) = 0;
    virtual bool Logs(std::int32_t player, std::vector<LogEntry>& out) = 0;
    virtual bool AdRecords(std::int32_t player, std::vector<AdEntry>& out) = 0;
    virtual bool ChapterCount(std::int32_t player, std::int32_t chID, std::int64_t& count) = 0;
};

} // namespace gamesvr
