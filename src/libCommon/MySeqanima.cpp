/*
 * Plays a list of images on a sprite renderer, at most one image per Update. Load asks
 * SeqImageSource for textures, OnTextures turns them into _imgArray, and Play copies that into
 * _imgList, whose being non-empty is what marks a run in progress. Update steps through the copy;
 * PlayEnd empties it, reports the end and restarts a loop. Play refuses until OnTextures has set
 * isLoaded.
 */
#include "src/libCommon/MySeqanima.h"

#include <algorithm>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "src/libCommon/SafeCall.h"
#include "src/libCommon/SeqImageSource.h"

namespace libCommon {

using engine::Log;
using engine::Ref;

Ref<MySeqanima> MySeqanima::CreateAnima(std::string szName, SeqCb onFinish, float fDur, bool bIsLoop,
                                        engine::GameObject* obj, engine::Transform* tsParents) {
    std::replace(szName.begin(), szName.end(), '\\', '/');
    engine::GameObject* host = obj;
    if (!host) {
        const size_t pos = szName.rfind('/');
        // "fx/boom" names the object "boom"; a name whose only slash comes first, such as "/boom",
        // is kept whole.
        const std::string objName = pos == std::string::npos || pos == 0 ? szName : szName.substr(pos + 1);
        host = engine::GameObject::Create(objName, tsParents).Get();
        if (!host) {
            Log::Error("cannot create the host by MySeqanima.CreateAnima:" + szName);
            return {};
        }
    } else if (tsParents) {
        host->transform().SetParent(tsParents, true);
    }
    Ref<MySeqanima> anima = host->AddComponent<MySeqanima>();
    anima->_bIsNewObject = true;
    if (onFinish) anima->Load(szName, std::move(onFinish), bIsLoop, fDur);
    return anima;
}

void MySeqanima::Load(const std::string& szName, SeqCb onFinish, bool bIsLoop, float fDur) {
    _szName = szName;
    _fDur = fDur;
    _bIsLoop = bIsLoop;
    Ref<MySeqanima> self = engine::RefTo(this);
    // A folder the loader cannot find arrives as an empty list, like a folder without images.
    const bool started = SeqImageSource::Load(
        szName, [self, onFinish](std::vector<std::shared_ptr<engine::Texture>> textures) {
            // Destroy takes effect at the end of the frame; images arriving after it are dropped.
            if (self && !self->_bDestroyed) self->OnTextures(textures, onFinish);
        });
    if (!started) {
        Log::Error("no resource loader by MySeqanima.Load:" + szName);
        OnTextures({}, onFinish);
    }
}

void MySeqanima::OnTextures(const std::vector<std::shared_ptr<engine::Texture>>& textures,
                            const SeqCb& onFinish) {
    _lstTextures.clear();
    for (const auto& t : textures) {
        if (t)
            _lstTextures.push_back(t);
        else
            Log::Error("missing image in the sequence by MySeqanima.Load:" + _szName);
    }
    // Counted after missing images are left out, so the duration is shared among those that
    // arrived: 10 delivered with 2 missing over 1 s gives 8 images at 0.125 s each.
    _count = static_cast<int>(_lstTextures.size());
    _imgList.clear();
    _imgArray.clear();
    if (!_sp) _sp = gameObject()->AddComponent<engine::SpriteRenderer>();
    for (const auto& t : _lstTextures)
        _imgArray.push_back(engine::Sprite::FromTexture(t));
    // Set before the callback, so onFinish may call Play at once.
    isLoaded = true;
    if (onFinish) SafeCall::Run("MySeqanima.Load", [&] { onFinish(this); });
}

engine::SpriteRenderer* MySeqanima::renderer() const {
    return _sp.Get();
}

bool MySeqanima::Play(SeqCb onEnd) {
    if (!isLoaded || !_imgList.empty()) return false;
    _onEnd = std::move(onEnd);
    // The test avoids a division by zero; without images _imgList stays empty and Update has
    // nothing to step.
    _fIntervalTime = _count > 0 ? _fDur / static_cast<float>(_count) : 0.0f;
    _nCurPlayIndex = 0;
    _fStartTime = _fCurPlayTime = static_cast<float>(engine::Time::realtimeSinceStartup());
    _imgList = _imgArray;
    return true;
}

void MySeqanima::Update() {
    if (_imgList.empty()) return;
    _fCurPlayTime += engine::Time::deltaTime();
    if (_fCurPlayTime < _fStartTime + _fIntervalTime) return;
    if (_sp) _sp->setSprite(_imgList[static_cast<size_t>(_nCurPlayIndex)]);
    ++_nCurPlayIndex;
    // The next interval counts from this frame, so overshoot is not made up: with a 0.1 s interval
    // and 0.04 s frames, images change at 0.12 s and 0.24 s, not 0.2 s.
    _fStartTime = _fCurPlayTime;
    if (_nCurPlayIndex >= _count) PlayEnd();
}

void MySeqanima::PlayEnd() {
    // Emptied before onEnd runs, so that the callback can start a new run with Play.
    _imgList.clear();
    _nCurPlayIndex = 0;
    Ref<MySeqanima> self = engine::RefTo(this);
    if (_onEnd) {
        // A copy is called because a Play inside the callback replaces _onEnd while it is still
        // executing.
        SeqCb onEnd = _onEnd;
        SafeCall::Run("MySeqanima.PlayEnd", [&] { onEnd(this); });
    }
    // When onEnd has already started a run, Play returns false here and that run stands.
    if (self && _bIsLoop) Play(_onEnd);
}

void MySeqanima::Stop() {
    _imgList.clear();
    if (_sp) _sp->setSprite(nullptr);
    _nCurPlayIndex = 0;
}

void MySeqanima::Destroy() {
    _bDestroyed = true;
    // The component lives until the end of the frame, so the run is ended here to keep a later
    // Update from setting more images.
    _imgList.clear();
    if (_sp) engine::Destroy(_sp.Get());
    engine::GameObject* host = gameObject();
    engine::Destroy(this);
    if (_bIsNewObject && host) engine::Destroy(host);
}

} // namespace libCommon
