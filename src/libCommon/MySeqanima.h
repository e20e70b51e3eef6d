#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace engine {
class GameObject;
class Sprite;
class SpriteRenderer;
class Texture;
class Transform;
} // namespace engine

namespace libCommon {

// A folder of images played frame by frame on its host object (explosions, doors, fans).
// Times are seconds of frame time: a run of _count images over _fDur shows a new image every
// _fDur / _count seconds, the first one interval after Play, at most one per frame; the last
// image stays until Stop or the next run. The images come from the resource manager's loader
// (loadSeque), in the order it lists them.
class MySeqanima : public engine::Behaviour {
public:
    BP_TYPE_NAME("libCommon.MySeqanima")

    using SeqCb = std::function<void(MySeqanima*)>;

    // A new animation on `obj`, or on a new object named after the last part of szName ("\"
    // counts as "/"), parented under tsParents when given; loaded at once when onFinish is given.
    // The animation owns its host either way: Destroy removes the host too.
    static engine::Ref<MySeqanima> CreateAnima(std::string szName, SeqCb onFinish, float fDur, bool bIsLoop,
                                               engine::GameObject* obj = nullptr,
                                               engine::Transform* tsParents = nullptr);

    // Loads the image folder szName; onFinish(this) when the sprites are ready. A folder the
    // loader cannot deliver (logged by the loader) counts as a folder without images.
    void Load(const std::string& szName, SeqCb onFinish, bool bIsLoop, float fDur);
    // Starts one run; false (nothing changed) when not loaded or a run is in progress.
    bool Play(SeqCb onEnd);
    // Ends the run at once and clears the shown image; onEnd is not called.
    void Stop();
    bool isPlaying() const { return !_imgList.empty(); }
    // Removes the animation and its sprite renderer, and the host object when it owns it.
    void Destroy();

    void Update() override;

    bool isLoaded = false;
    bool _bIsNewObject = false;

    // The folder it loaded and its number of images.
    const std::string& folder() const { return _szName; }
    int count() const { return _count; }
    // The renderer added at load; null before.
    engine::SpriteRenderer* renderer() const;

private:
    // Turns the delivered textures into sprites and reports the animation loaded.
    void OnTextures(const std::vector<std::shared_ptr<engine::Texture>>& textures, const SeqCb& onFinish);
    void PlayEnd();

    std::string _szName;
    std::vector<std::shared_ptr<engine::Texture>> _lstTextures;
    int _count = 0;
    std::vector<std::shared_ptr<engine::Sprite>> _imgArray;
    std::vector<std::shared_ptr<engine::Sprite>> _imgList;
    engine::Ref<engine::SpriteRenderer> _sp;
    int _nCurPlayIndex = 0;
    float _fStartTime = 0;
    float _fCurPlayTime = 0;
    float _fIntervalTime = 0;
    float _fDur = 0;
    bool _bIsLoop = false;
    SeqCb _onEnd;
    bool _bDestroyed = false; // Destroy() was called; the engine removes it at the end of the frame
};

} // namespace libCommon
