#pragma once
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "src/level/BaseObject.h"

// The target of the balls. A ball entering it arrives when the numbers match or either is 0,
// and loses the chapter otherwise; with "aimHO" 1 any other piece but a coin that enters it is
// hidden. An aim takes no collider, body or motion settings from its parameters.
//
// Template: a trigger collider and the children "front" (picture "Aim0", in front of the ball),
// "back" ("Aim1", behind it) and "num". A shape other than 0 mirrors the aim about y.
class Aim : public BaseObject {
public:
    BP_TYPE_NAME("Aim")

    int GetNum() const { return _num; }
    void SetNum(int num) { _num = num; }
    bool IsHideObj() const { return _isHideObj; }

    void OnTriggerEnter2D(engine::Collider2D& other) override;
    void onAttrChange() override;
    void onLoadData() override;
    bool onMakeData() override;

    engine::Ref<engine::Transform> tsFront, tsBack;

private:
    void LoadShape();
    void ShowNum();
    void SetChildPicture(const engine::Ref<engine::Transform>& child, const std::string& szName);

    engine::Ref<engine::Transform> _tsNum;
    int _num = 0;
    bool _isHideObj = false;
    int _oldNum = 0;
};
