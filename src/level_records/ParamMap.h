#pragma once
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Math.h"

// The parameter string of an object record: items "key:value" joined by "|", kept in the order
// the keys were first added. Malformed items are skipped when read; a key read twice keeps its
// last value.
class ParamMap {
public:
    static ParamMap Parse(const std::string& text);
    std::string ToString() const;

    bool Has(const std::string& key) const;
    // The value text, or nullptr when absent.
    const std::string* Find(const std::string& key) const;
    void Set(const std::string& key, const std::string& value);
    bool Remove(const std::string& key);
    bool empty() const { return items_.empty(); }
    size_t size() const { return items_.size(); }
    const std::vector<std::pair<std::string, std::string>>& items() const { return items_; }

    // Value forms. A present value that does not parse gives false and leaves `out` alone.
    static bool ParseInt(const std::string& text, int& out);
    static bool ParseFloat(const std::string& text, float& out);
    static bool ParseVec2(const std::string& text, engine::Vec2& out);
    static std::string FormatFloat(float value);
    // Every piece between separators, empty ones included ("a||b" gives "a", "", "b").
    static std::vector<std::string> Split(const std::string& text, char sep);
    static std::string FormatVec2(const engine::Vec2& value);

private:
    std::vector<std::pair<std::string, std::string>> items_;
};
