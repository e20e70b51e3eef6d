#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace resmgr {

// Resources by name, in the order they were added (a bundle's listing order for directory
// loads, the order of the names asked for by LoadResArr).
template <class T> class ResMap {
public:
    using Entry = std::pair<std::string, std::shared_ptr<T>>;

    void Add(std::string name, std::shared_ptr<T> value) {
        entries_.emplace_back(std::move(name), std::move(value));
    }
    // The first value stored under `name`; null when there is none.
    std::shared_ptr<T> Find(const std::string& name) const {
        for (const Entry& e : entries_)
            if (e.first == name) return e.second;
        return nullptr;
    }
    bool Contains(const std::string& name) const { return Find(name) != nullptr; }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    // The values alone, in order.
    std::vector<std::shared_ptr<T>> Values() const {
        std::vector<std::shared_ptr<T>> out;
        out.reserve(entries_.size());
        for (const Entry& e : entries_)
            out.push_back(e.second);
        return out;
    }

private:
    std::vector<Entry> entries_;
};

} // namespace resmgr
