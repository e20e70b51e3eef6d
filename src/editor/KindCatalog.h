#pragma once
#include <string>
#include <vector>

// What the editor offers for each kind of piece: its shapes and the parameter keys it reads,
// with their value forms and the defaults an absent key means, as shown ("template": the
// value the kind's template carries; "": none).
class KindCatalog {
public:
    enum class Form { Int, Float, Vec2, Text, Points };
    struct Key {
        std::string name;
        Form form;
        std::string def;
    };
    struct Kind {
        int nType;
        std::string name;
        int shapes; // shape values 0 … shapes − 1 mean something
        std::vector<Key> keys;
    };

    // Kinds 1–17 in kind order.
    static const std::vector<Kind>& Kinds();
    // Null outside 1–17.
    static const Kind* Find(int nType);
    // The key of this kind; null for a free key.
    static const Key* FindKey(int nType, const std::string& key);
};
