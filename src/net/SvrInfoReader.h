#pragma once
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

// Field readers for session records: each takes `key` from an object when it is there, checks
// its type and range, and on a mismatch keeps the field and records the first reason.
class SvrInfoReader {
public:
    explicit SvrInfoReader(const nlohmann::json& reply) : reply_(reply) {}

    void Int32(const char* key, int32_t& field);
    void Int64(const char* key, int64_t& field);
    void Text(const char* key, std::string& field);

    bool ok() const { return why_.empty(); }
    const std::string& why() const { return why_; }

private:
    const nlohmann::json* Find(const char* key);
    void Fail(const char* key, const std::string& what);

    const nlohmann::json& reply_;
    std::string why_;
};
