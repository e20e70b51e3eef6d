#pragma once
#include <string>

#include "engine/core/Object.h"

namespace engine {

// A loaded resource (texture, sprite, clip, material, text, data asset). Its key is how
// templates name it ("image/ball1"); the loader that made it sets the key.
class Asset : public Object {
public:
    const std::string& key() const { return key_; }
    void setKey(std::string key) { key_ = std::move(key); }
    const char* TypeName() const override { return "Asset"; }

private:
    std::string key_;
};

} // namespace engine
