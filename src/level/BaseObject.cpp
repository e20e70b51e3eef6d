/*
 * Turns chapter records into live board objects and back. Creation asks for a template; when it
 * arrives, the object is instantiated and given its record. Load then places it and fills the
 * parameter map, and DoLoadEnd attaches the motions once the other pieces are loaded. That map is
 * the shared working state: loading steps read their settings from it, saving steps refill it, and
 * GetData writes it into the record. The record is held by shared pointer, so its other holders
 * see those changes.
 */
#include "src/level/BaseObject.h"

#include <cmath>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Material.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/serialize/Instantiate.h"
#include "src/level/AppObject.h"
#include "src/level/BaseMotion.h"
#include "src/level/Chapter.h"
#include "src/level/ColliderMgr.h"
#include "src/level/LevelLog.h"
#include "src/level_records/enObjType.h"
#include "src/resmgr/ConfigTables.h"
#include "src/resmgr/ResLoader.h"
#include "src/resmgr/ResManager.h"

// ---- creation ---------------------------------------------------------------------------------

namespace {
// One creation waiting for its template, shared by the template callback instead of copied
// into it: a chapter creates one per record.
struct PendingPiece {
    std::string className;
    std::string tplName;
    std::shared_ptr<ChapterData> data;
    engine::Ref<engine::Transform> parent;
    // An empty Ref can mean "no parent wanted" or "parent destroyed"; this flag tells the two
    // apart.
    bool hasParent = false;
    BaseObject::OnPiece onFinish;
    std::string editingDir;

    // Runs when the template request is answered. Success and failure both end in onFinish, so a
    // caller counting its pending pieces gets one answer per call.
    void Build(const std::shared_ptr<engine::Template>& tpl) const {
        auto fail = [&](const std::string& why) {
            LevelLog::Error(tplName + ": " + why + " by CreateObj");
            if (onFinish) onFinish({});
        };
        if (!tpl) return fail("template not found");
        // The parent can be destroyed while the template loads. Without this check Instantiate
        // would get null, just as for a piece that was meant to have no parent.
        if (hasParent && !parent) return fail("parent has gone");
        // The children are counted before the new one is added: under a parent with 3 children a
        // nameless Ball becomes "Ball_3", and without a parent "Ball_0".
        if (data->szName.empty())
            data->szName = className + "_" + std::to_string(hasParent ? parent->childCount() : 0);
        engine::Ref<engine::GameObject> go = engine::Instantiate(*tpl, parent.Get());
        if (!go) return fail("template cannot be instantiated");
        go->setName(data->szName);
        auto obj = go->GetComponentWhere<BaseObject>([&](const BaseObject& c) { return className == c.TypeName(); });
        if (!obj) {
            // Destroyed at once, so that onFinish does not run with the unusable instance still
            // under the parent.
            engine::DestroyImmediate(go.Get());
            return fail("template has no " + className + " component");
        }
        // Set before onFinish, because Load chooses its loader by the editing mode and may be
        // called from that callback.
        if (!editingDir.empty()) obj->editing(editingDir);
        obj->SetData(data);
        if (onFinish) onFinish(obj);
    }
};

// Adapts a callback that wants the game object to one that gets the component. An empty callback
// must stay empty: wrapped, it would pass Build's test and then throw when called.
BaseObject::OnPiece ObjectOf(BaseObject::OnCreated onFinish) {
    if (!onFinish) return nullptr;
    return [onFinish = std::move(onFinish)](engine::Ref<BaseObject> obj) {
        onFinish(obj ? engine::RefTo(obj->gameObject()) : engine::Ref<engine::GameObject>());
    };
}
} // namespace

void BaseObject::CreateNew(std::shared_ptr<ChapterData> data, engine::Transform* tsPanent, OnCreated onFinish,
                           const std::string& szEditingImageDir) {
    CreatePiece(std::move(data), tsPanent, ObjectOf(std::move(onFinish)), szEditingImageDir);
}

void BaseObject::CreatePiece(std::shared_ptr<ChapterData> data, engine::Transform* tsPanent, OnPiece onFinish,
                             const std::string& szEditingImageDir) {
    if (!data) return;
    const char* cls = ObjTypeClassName(data->nType);
    if (!*cls) return;
    Create(cls, std::move(data), tsPanent, std::move(onFinish), szEditingImageDir);
}

void BaseObject::CreateObj(const std::string& szClassName, std::shared_ptr<ChapterData> data,
                           engine::Transform* tsPanent, OnCreated onFinish,
                           const std::string& szEditingImageDir) {
    Create(szClassName, std::move(data), tsPanent, ObjectOf(std::move(onFinish)), szEditingImageDir);
}

void BaseObject::Create(const std::string& szClassName, std::shared_ptr<ChapterData> data,
                        engine::Transform* tsPanent, OnPiece onFinish, const std::string& szEditingImageDir) {
    if (!data) return;
    auto pending = std::make_shared<PendingPiece>();
    pending->className = szClassName;
    pending->tplName = "obj/" + szClassName;
    pending->data = std::move(data);
    pending->parent = engine::RefTo(tsPanent);
    pending->hasParent = tsPanent != nullptr;
    pending->onFinish = std::move(onFinish);
    pending->editingDir = szEditingImageDir;
    auto onTemplate = [pending](std::shared_ptr<engine::Template> tpl) { pending->Build(tpl); };
    // An installed source takes precedence over the loader. With neither, the request is dropped
    // and onFinish is not called.
    if (s_templateSource) {
        s_templateSource(pending->tplName, std::move(onTemplate));
        return;
    }
    if (resmgr::ResLoader* loader = GetResLoader()) loader->loadPrefab(pending->tplName, std::move(onTemplate));
}

resmgr::ResLoader* BaseObject::GetResLoader() {
    if (s_loader) return s_loader;
    if (!engine::Application::HasCurrent()) return nullptr;
    // Every record of a chapter asks; the scene is searched only when the one found last is gone.
    static engine::Ref<resmgr::ResManager> found;
    // A manager whose object has become inactive counts as lost too. A failed search leaves the
    // Ref empty, so the next call searches again.
    if (!found || !found->gameObject()->activeInHierarchy()) {
        found = {};
        if (engine::GameObject* go = engine::GameObject::FindActiveByName(resmgr::ResManager::kTypeName))
            found = go->GetComponent<resmgr::ResManager>();
    }
    // Only the manager is cached; its Loader is read on each call, so one that is set or replaced
    // later is picked up.
    return found ? found->Loader : nullptr;
}

ChapterData BaseObject::initData(int nType) {
    ChapterData d;
    d.nType = nType;
    return d;
}

void BaseObject::SetData(std::shared_ptr<ChapterData> data) {
    _cfg = std::move(data);
    // This is a copy: changing nType in the record afterwards does not change GetObjType until
    // SetData is called again.
    _nType = _cfg ? _cfg->nType : 0;
}

std::string BaseObject::GetObjName() const {
    if (_cfg && !_cfg->szName.empty()) return _cfg->szName;
    return gameObject() ? gameObject()->name() : std::string(TypeName());
}

// ---- loading ----------------------------------------------------------------------------------

void BaseObject::Load(Chapter* mgr) {
    _mgr = engine::RefTo(mgr);
    if (mgr) {
        _resLoader = mgr->_Loader;
        _App = mgr->_App;
    } else if (isediting()) {
        // The editing tool has no chapter; its pieces still show their pictures.
        _resLoader = GetResLoader();
    }
    // Without a record the object keeps the transform it has, and ParsePm leaves an empty map, so
    // the getters return their defaults.
    if (_cfg) {
        _BirthPoint = {_cfg->fXPos, _cfg->fYPos, 0};
        engine::Transform& t = gameObject()->transform();
        t.setLocalPosition(_BirthPoint);
        t.setLocalScale({_cfg->fXScale, _cfg->fYScale, 1});
        t.setLocalEulerAngles({0, _cfg->fYRotation, _cfg->fRotation});
    }
    _doubleClickTime = 0;
    // Must come before onLoadData, whose collider, body and motion steps read their settings from
    // the map.
    ParsePm();
    onLoadData();
}

void BaseObject::DoLoadEnd(engine::Transform* tsParent) {
    // The kind's own hook runs first, so the motions attach to the object as that hook leaves it.
    onLoadEnd(tsParent);
    BaseMotion::RunAttach("Rotater", *this, tsParent);
    BaseMotion::RunAttach("Mover", *this, tsParent);
}

Chapter* BaseObject::GetMgr() const {
    return _mgr.Get();
}

AppObject* BaseObject::GetApp() const {
    return _App.Get();
}

// ---- parameters -------------------------------------------------------------------------------

void BaseObject::ReportBadValue(const std::string& key, const std::string& value, const char* op) const {
    LevelLog::Error("object '" + GetObjName() + "' key '" + key + "': '" + value +
                    "' is not a number, default used by " + op);
}

// An absent key gives the default silently; only a value that is present but unreadable is logged.
// GetFloat follows the same rule.
int BaseObject::GetInt(const std::string& key, int defval) const {
    const std::string* v = _mapParam.Find(key);
    if (!v) return defval;
    int out = defval;
    if (!ParamMap::ParseInt(*v, out)) {
        ReportBadValue(key, *v, "GetInt");
        // Returns defval, not out, so the result does not depend on what a failed parse left
        // there.
        return defval;
    }
    return out;
}

float BaseObject::GetFloat(const std::string& key, float defval) const {
    const std::string* v = _mapParam.Find(key);
    if (!v) return defval;
    float out = defval;
    if (!ParamMap::ParseFloat(*v, out)) {
        ReportBadValue(key, *v, "GetFloat");
        return defval;
    }
    return out;
}

std::string BaseObject::GetString(const std::string& key, const std::string& defval) const {
    const std::string* v = _mapParam.Find(key);
    return v ? *v : defval;
}

engine::Vec2 BaseObject::GetVec2(const std::string& key, engine::Vec2 defvec) const {
    const std::string* v = _mapParam.Find(key);
    // An empty value counts as absent here and is not reported.
    if (!v || v->empty()) return defvec;
    auto parts = ParamMap::Split(*v, ',');
    engine::Vec2 out{0, 0};
    // "3" gives (3, 0) and "3,4" gives (3, 4); parts after the second are ignored. An unreadable y
    // rejects the whole value, so x is never combined with a default y.
    if (!ParamMap::ParseFloat(parts[0], out.x) ||
        (parts.size() > 1 && !ParamMap::ParseFloat(parts[1], out.y))) {
        ReportBadValue(key, *v, "GetVec2");
        return defvec;
    }
    return out;
}

void BaseObject::ParsePm() {
    // Replaces the whole map: values added since the last makePmString are lost.
    _mapParam = _cfg ? ParamMap::Parse(_cfg->szParams) : ParamMap();
}

void BaseObject::makePmString() {
    if (_cfg) _cfg->szParams = _mapParam.ToString();
}

std::shared_ptr<ChapterData> BaseObject::GetData() {
    // Starting empty means szParams ends up with just the keys that onMakeData stores; a loaded
    // key that no saving step writes disappears from the record. If the kind refuses, the map is
    // already empty while szParams still has the old text, and ParsePm reads it back.
    _mapParam = ParamMap();
    if (!onMakeData()) return nullptr;
    if (!_cfg) return nullptr;
    // Must follow onMakeData, which fills the map that is turned into text here.
    makePmString();
    const engine::Transform& t = gameObject()->transform();
    _cfg->szName = gameObject()->name();
    // The z position, z scale and x angle are not stored; Load sets them to 0, 1 and 0.
    _cfg->fXPos = t.localPosition().x;
    _cfg->fYPos = t.localPosition().y;
    _cfg->fXScale = t.localScale().x;
    _cfg->fYScale = t.localScale().y;
    engine::Vec3 e = t.localEulerAngles();
    _cfg->fYRotation = e.y;
    _cfg->fRotation = e.z;
    return _cfg;
}

// ---- body and collider ------------------------------------------------------------------------

engine::Ref<engine::Rigidbody2D> BaseObject::GetRigidbody() const {
    return gameObject() ? gameObject()->GetComponent<engine::Rigidbody2D>()
                        : engine::Ref<engine::Rigidbody2D>();
}

// Each default is the body's current value, so an absent key leaves that setting as it is.
void BaseObject::setRigidbody() {
    auto rb = GetRigidbody();
    if (!rb) return;
    rb->setMass(GetFloat("rigMass", rb->mass()));
    rb->setDrag(GetFloat("rigLd", rb->drag()));
    rb->setAngularDrag(GetFloat("rigAd", rb->angularDrag()));
    rb->setGravityScale(GetFloat("rigGs", rb->gravityScale()));
    int type = GetInt("rigType", static_cast<int>(rb->bodyType()));
    // Checked before the cast, which would accept any number. With rigType 3 the body keeps its
    // type, while the mass, drags and gravity set above stay applied.
    if (type < 0 || type > 2) {
        LevelLog::Error("object '" + GetObjName() + "' rigType " + std::to_string(type) +
                        " is not 0, 1 or 2, kept by setRigidbody");
        return;
    }
    rb->setBodyType(static_cast<engine::RigidbodyType2D>(type));
}

// Uses the keys that setRigidbody reads, so a renamed key must change in both. The values come
// from the live body, so a type set through StaticRigidbody is saved as well.
void BaseObject::SaveRigidbody() {
    auto rb = GetRigidbody();
    if (!rb) return;
    AddVal("rigMass", rb->mass());
    AddVal("rigLd", rb->drag());
    AddVal("rigAd", rb->angularDrag());
    AddVal("rigGs", rb->gravityScale());
    AddVal("rigType", static_cast<int>(rb->bodyType()));
}

engine::Ref<engine::Collider2D> BaseObject::SetCollider(int nCollID, bool bIsUpdate) {
    if (!_resLoader) return {};
    auto table = _resLoader->LoadCfg<resmgr::colliderCfgSet>();
    // The range is checked before narrowing to the table's 16-bit key: 65536 would otherwise wrap
    // to 0 and find the wrong row.
    if (!table || nCollID < 0 || nCollID > 0xFFFF) return {};
    auto row = table->Find(static_cast<uint16_t>(nCollID));
    if (!row) return {};
    return ColliderMgr::Create(*row, *this, bIsUpdate);
}

engine::Ref<engine::Collider2D> BaseObject::GetCollider() const {
    return ColliderMgr::getCur(*this);
}

void BaseObject::SetPhyMat(const std::string& szName) {
    auto coll = GetCollider();
    if (!coll) return;
    std::string name = GetString("pymater", szName);
    if (name.empty() || !_resLoader) return;
    // The collider is chosen now, not when the material arrives. If another one is enabled in the
    // meantime, the material still goes to this one; if this one is destroyed, it is dropped.
    _resLoader->loadAssets<engine::PhysicsMaterial2D>(
        "pymater/" + name, [coll, name](std::shared_ptr<engine::PhysicsMaterial2D> mat) {
            if (!coll) return;
            if (!mat) {
                LevelLog::Error("physics material pymater/" + name + " not found by SetPhyMat");
                return;
            }
            if (mat->name().empty()) mat->setName(name);
            coll->setSharedMaterial(mat);
        });
}

void BaseObject::StaticRigidbody(engine::RigidbodyType2D type) {
    if (auto rb = GetRigidbody()) rb->setBodyType(type);
}

// With checkType only a Dynamic body counts; kinematic and static ones answer false.
bool BaseObject::hasRigidbody(bool checkType) const {
    auto rb = GetRigidbody();
    if (!rb) return false;
    return !checkType || rb->bodyType() == engine::RigidbodyType2D::Dynamic;
}

// ---- pushes -----------------------------------------------------------------------------------

void BaseObject::SetForce(engine::Vec3 vecForce) {
    if (auto rb = GetRigidbody()) rb->AddForce({vecForce.x, vecForce.y});
}

// Only stores the push; FixedUpdate applies it. Without a body it returns early and leaves the
// stored push unchanged.
void BaseObject::AddForce(engine::Vec3 vecForce, float fDecay) {
    auto rb = GetRigidbody();
    if (!rb) return;
    // Also marks the push as running: FixedUpdate does nothing once this Ref is empty.
    _rig2d = rb;
    _vecForce = {vecForce.x, vecForce.y};
    _fForceDecay = fDecay;
}

void BaseObject::FixedUpdate() {
    // Compares the squared length, so pushes shorter than 0.00001 count as none.
    if (glm::dot(_vecForce, _vecForce) < 1e-10f || !_rig2d) return;
    _rig2d->AddForce(_vecForce);
    _vecForce *= _fForceDecay;
    // Tested after the force is applied, so even a push below 0.1 acts once. A push of 10 with
    // decay 0.5 acts seven times, from 10 down to 0.15625, and ends when it shrinks to 0.078. With
    // decay 1, a push above 0.1 runs until it is replaced.
    if (glm::length(_vecForce) <= 0.1f) _rig2d.Reset();
}

// ---- home position ----------------------------------------------------------------------------

void BaseObject::ResetPirthPoint() {
    // Local to the parent, like the position in the record. The record itself is not changed here;
    // GetData stores the current position, not this one.
    _BirthPoint = gameObject()->transform().localPosition();
    if (auto* m = BaseMotion::Of(*this, "Mover")) m->ResetPirthPoint();
}

void BaseObject::MoveToBirthPoint() {
    gameObject()->transform().setLocalPosition(_BirthPoint);
    if (auto* m = BaseMotion::Of(*this, "Mover")) m->MoveToBirthPoint();
}

void BaseObject::MoveLinks(engine::Vec3 vecDir) {
    if (auto* m = BaseMotion::Of(*this, "Mover")) m->MoveLinkObjs(vecDir);
}

// ---- pictures ---------------------------------------------------------------------------------

void BaseObject::SetOwnSprite(const std::shared_ptr<engine::Texture>& texture) {
    // A missing texture leaves the present sprite in place.
    if (!texture) return;
    auto sr = gameObject()->GetComponent<engine::SpriteRenderer>();
    if (!sr) sr = gameObject()->AddComponent<engine::SpriteRenderer>();
    sr->setSprite(engine::Sprite::FromTexture(texture));
}

void BaseObject::LoadImage(const std::string& szFileName, SetImgFunc setImgFunc) {
    if (!_resLoader) return;
    // The picture may arrive after the object is destroyed, so the callback holds a Ref that can
    // be tested instead of a bare this.
    engine::Ref<BaseObject> self = engine::RefTo(this);
    _resLoader->loadImage(szFileName, [self, szFileName, setImgFunc](std::shared_ptr<engine::Texture> tex) {
        if (!self) return;
        // A custom callback also gets the null texture of a missing picture and must handle it;
        // the error below is logged only when there is no callback.
        if (setImgFunc) {
            setImgFunc(tex);
            return;
        }
        if (!tex) {
            LevelLog::Error("picture " + szFileName + " not found for '" + self->GetObjName() +
                            "' by LoadImage");
            return;
        }
        self->SetOwnSprite(tex);
    });
}

void BaseObject::SetRotaterMat(engine::LineRenderer* line) {
    if (!line) return;
    if (isediting()) {
        // Built on the spot, so the editing tool needs no loader for it.
        line->setSharedMaterial(
            engine::Material::Create(engine::Color::White(), nullptr, engine::BlendMode::Additive));
        return;
    }
    if (!_resLoader) return;
    engine::Ref<engine::LineRenderer> ref = engine::RefTo(line);
    _resLoader->load3dPref<engine::Material>("RotaterMat", [ref](std::shared_ptr<engine::Material> mat) {
        // If the line has gone or the material is missing, nothing is changed and nothing is
        // logged.
        if (ref && mat) ref->setSharedMaterial(mat);
    });
}

// ---- virtual operations -----------------------------------------------------------------------

void BaseObject::onTouch() {
    if (auto* m = BaseMotion::Of(*this, "Animer")) m->onTouch();
}

void BaseObject::onFail(int /*nType*/) {
    if (Chapter* ch = _mgr.Get()) {
        ch->DelObj(gameObject());
        // Removal is now the chapter's task; going on would destroy the object a second time.
        return;
    }
    engine::Destroy(gameObject());
}

void BaseObject::onLinkMove(engine::Vec3 vecDir) {
    engine::Transform& t = gameObject()->transform();
    // Added to the world position, so a rotated or scaled parent does not distort the
    // displacement.
    t.setPosition(t.position() + vecDir);
    MoveLinks(vecDir);
}

// Relies on the map that Load has just parsed. An override that does not call this version must
// set up the collider, body and motions itself.
void BaseObject::onLoadData() {
    ColliderMgr::Load(*this);
    setRigidbody();
    BaseMotion::RunLoad("Mover", *this);
    BaseMotion::RunLoad("Rotater", *this);
    BaseMotion::RunLoad("Animer", *this);
}

// The counterpart of onLoadData: GetData has emptied the map, so whatever is to be loaded again
// must be stored here. An override adds its own keys to the same map.
bool BaseObject::onMakeData() {
    ColliderMgr::DoSave(*this);
    SaveRigidbody();
    BaseMotion::RunSave("Mover", *this);
    BaseMotion::RunSave("Rotater", *this);
    BaseMotion::RunSave("Animer", *this);
    return true;
}

// Calls back before returning. An override may wait, for example for an animation, but must still
// call onFinsh, or the arrival is not counted.
void BaseObject::onSucess(BaseObject& /*aim*/, std::function<void()> onFinsh) {
    if (onFinsh) onFinsh();
}
