/*
 * Shows a number as one picture on a child plate: the plate is hidden, emptied and switched on
 * again at once, and the sprite follows when the image load calls back.
 */
#include "src/objects/PieceNum.h"

#include "engine/core/GameObject.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "src/level/BaseObject.h"
#include "src/level/LevelLog.h"

void PieceNum::Show(BaseObject& owner, engine::Transform* tsNum, int num) {
    if (!tsNum) return;
    engine::GameObject* go = tsNum->gameObject();
    go->SetActive(false);
    if (num == 0) return;
    auto sr = go->GetComponent<engine::SpriteRenderer>();
    if (!sr) sr = go->AddComponent<engine::SpriteRenderer>();
    // A changed number must not flash the old digit while the new one loads.
    sr->setSprite(nullptr);
    go->SetActive(true);
    // For num 12 the picture is "multiple/num1/num1_12": one picture per number, not per digit.
    const std::string name = kPicture + std::to_string(num);
    // The plate may be gone when the load finishes, so the callback tests a Ref and uses copied
    // names instead of touching owner.
    engine::Ref<engine::GameObject> ref = engine::RefTo(go);
    const std::string who = owner.GetObjName();
    owner.LoadImage(name, [ref, name, who](std::shared_ptr<engine::Texture> tex) {
        if (!ref) return;
        auto renderer = ref->GetComponent<engine::SpriteRenderer>();
        if (!tex || !renderer) {
            LevelLog::Error("number picture " + name + " not found for '" + who + "' by PieceNum");
            ref->SetActive(false);
            return;
        }
        renderer->setSprite(engine::Sprite::FromTexture(tex));
    });
}
