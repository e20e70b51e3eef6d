#pragma once
#include <string>

namespace engine {
class Transform;
}
class BaseObject;

// The number plate of balls and aims: the child "num" showing one digit picture.
class PieceNum {
public:
    // Digit pictures are this followed by the number in decimal.
    static constexpr const char* kPicture = "multiple/num1/num1_";

    // Hides tsNum; a non-zero num shows it with its picture. A number without a picture is
    // logged and stays hidden. Nothing happens without tsNum.
    static void Show(BaseObject& owner, engine::Transform* tsNum, int num);
};
