#pragma once
#include <any>
#include <functional>
#include <vector>

#include "engine/core/Log.h"
#include "src/resmgr/baseScriptObjSet.h"

namespace resmgr {

// A table: its rows in stored order.
template <class T>
class ScriptableObjSet : public baseScriptObjSet {
public:
    std::vector<T> dataSet;

    int Count() const { return static_cast<int>(dataSet.size()); }
    // The caller passes 0..Count()-1.
    const T& operator[](int index) const { return dataSet.at(static_cast<size_t>(index)); }
    void Foreach(const std::function<void(const T&)>& onFinish) const {
        for (const T& row : dataSet) onFinish(row);
    }
    // The first row, for tables that have exactly one; a default row when there is none.
    const T& data() const {
        static const T none{};
        return dataSet.empty() ? none : dataSet.front();
    }
    void AddData(const std::any& row) {
        if (const T* typed = std::any_cast<T>(&row)) dataSet.push_back(*typed);
        else engine::Log::Error(std::string("AddData: not a row of ") + TypeName());
    }
    void addData(const T& row) { dataSet.push_back(row); }

    void Reflect(engine::FieldVisitor& v) override { v("dataSet", dataSet); }
};

// A table with a key index of its rows, built only by DoMap.
template <class K, class T>
class MapObjSet : public ScriptableObjSet<T> {
public:
    std::map<K, T> dataMap;
    typename std::map<K, T>::const_iterator first() const { return dataMap.begin(); }
};

} // namespace resmgr
