/*
 * Runs the door's slide and its looping frames. Start requests the frames, which may arrive before
 * or after doOpen, so both sides consult shared state: the arrival callback checks _bOpened, and
 * doOpen stops the frames only if _seqAnima is set.
 */
#include "src/objects/Door.h"

#include "engine/core/GameObject.h"
#include "src/level/LevelLog.h"
#include "src/libCommon/MySeqanima.h"
#include "src/libCommon/MyTween.h"

void Door::Start() {
    engine::Ref<Door> self = engine::RefTo(this);
    libCommon::MySeqanima::CreateAnima(
        "multiple/door",
        [self](libCommon::MySeqanima* anima) {
            // The frames sit beside the door, so they outlive it unless removed here.
            if (!self) {
                anima->Destroy();
                return;
            }
            self->_seqAnima = engine::RefTo(anima);
            engine::Transform& t = *anima->transform();
            const engine::Vec3 p = self->transform()->localPosition();
            t.setLocalScale({1, 1, 0});
            t.setLocalPosition({p.x, p.y, p.z - kAnimaZ});
            // A door opened before its frames arrived shows no lock glow.
            if (!self->_bOpened) anima->Play(nullptr);
        },
        kAnimaDur, true, nullptr, transform()->parent());
}

void Door::onLoadData() {
    BaseObject::onLoadData();
    Shape = static_cast<enObjShape>(_cfg ? _cfg->nShape : 0);
    // Matching the two here keeps onAttrChange quiet until the shape really changes.
    _oldShape = Shape;
    LoadImage("door/1");
}

void Door::onAttrChange() {
    if (Shape == _oldShape) return;
    LevelLog::Info("shape change!!");
    _oldShape = Shape;
    if (_cfg) _cfg->nShape = Shape;
}

void Door::doOpen() {
    if (_bOpened) return;
    _bOpened = true;
    engine::Ref<engine::Transform> t = engine::RefTo(transform());
    // The start x is taken once, so the slide covers exactly kOpenDist; y and z are reread on each
    // step and keep any change made meanwhile.
    const float x = transform()->localPosition().x;
    libCommon::MyTween::To(
        [t](float v) {
            // Returning false ends the slide when the door is gone.
            if (!t) return false;
            const engine::Vec3 p = t->localPosition();
            t->setLocalPosition({v, p.y, p.z});
            return true;
        },
        x, x + kOpenDist, kOpenTime);
    if (_seqAnima) _seqAnima->Stop();
}

libCommon::MySeqanima* Door::SeqAnima() const {
    return _seqAnima.Get();
}
