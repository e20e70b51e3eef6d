#pragma once
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Texture.h"
#include "engine/serialize/Template.h"
#include "src/level_records/ChapterData.h"
#include "src/level_records/ParamMap.h"
#include "src/level_records/enObjShape.h"

namespace resmgr {
class ResLoader;
}
class AppObject;
class Chapter;

// Base of every piece on the board. It turns one ChapterData record into a live object (from the
// kind's template "obj/" + class name), parses the record's parameter string, applies body,
// collider, physics material and motion components, and gives the kinds typed parameter access,
// pictures, pushes and a home position. GetData turns the live object back into its record.
//
// Kinds derive from it and register with ComponentRegistry under their class name (BP_TYPE_NAME
// "Ball", "Aim", …); the template "obj/Ball" carries the Ball component. The engine hooks map as:
// creation hook = Start(), per-frame hook = Update(), the base's per-physics-step work (the
// decaying push) = FixedUpdate(), which Spring and Fan replace with their own.
class BaseObject : public engine::Behaviour {
public:
    const char* TypeName() const override { return "BaseObject"; }

    // Mirrors the record's nShape; kinds compare it with _oldShape to see a change.
    enObjShape Shape = EOS_General;

    // ---- creation -----------------------------------------------------------------------------
    using OnCreated = std::function<void(engine::Ref<engine::GameObject>)>;

    // Creates the object of data->nType by the kinds table (ObjTypeClassName). A kind outside
    // 1–17 creates nothing and never calls onFinish. A non-empty szEditingImageDir puts the new
    // object in editing mode.
    static void CreateNew(std::shared_ptr<ChapterData> data, engine::Transform* tsPanent, OnCreated onFinish,
                          const std::string& szEditingImageDir = "");
    // Loads the template "obj/" + szClassName and, when it arrives, names a missing szName
    // (class "_" number of children of tsPanent, written back into the record), instantiates it
    // under tsPanent with that name, attaches the record to its szClassName component and calls
    // onFinish with the instance. When the template is missing, cannot be instantiated or lacks
    // the component, or tsPanent has gone meanwhile, onFinish gets an empty Ref (logged).
    // Nothing happens without a template source (no loader).
    static void CreateObj(const std::string& szClassName, std::shared_ptr<ChapterData> data,
                          engine::Transform* tsPanent, OnCreated onFinish,
                          const std::string& szEditingImageDir = "");
    template <class T>
    static void CreateObj(std::shared_ptr<ChapterData> data, engine::Transform* tsPanent, OnCreated onFinish,
                          const std::string& szEditingImageDir = "") {
        CreateObj(T::kTypeName, std::move(data), tsPanent, std::move(onFinish), szEditingImageDir);
    }
    // CreateNew, answering with the kind's component (the one holding the record) instead of
    // its object, so a caller that wants the piece need not look for it again.
    using OnPiece = std::function<void(engine::Ref<BaseObject>)>;
    static void CreatePiece(std::shared_ptr<ChapterData> data, engine::Transform* tsPanent, OnPiece onFinish,
                            const std::string& szEditingImageDir = "");
    // A new record of the kind with the default values.
    static ChapterData initData(int nType);

    // The loader CreateObj takes templates from: the one set here, else the resource manager's
    // (found, not created); null when there is neither.
    static void SetResLoader(resmgr::ResLoader* loader) { s_loader = loader; }
    static resmgr::ResLoader* GetResLoader();
    // Where CreateObj takes its templates from. Without one it asks the loader (loadPrefab);
    // tools and tests that have no bundles install their own source.
    using TemplateSource = std::function<void(const std::string& szName,
                                              std::function<void(std::shared_ptr<engine::Template>)>)>;
    static void SetTemplateSource(TemplateSource source) { s_templateSource = std::move(source); }
    // Whether CreateObj has anywhere to take templates from.
    static bool CanCreate() { return s_templateSource || GetResLoader(); }

    // _cfg = data, _nType = data->nType.
    void SetData(std::shared_ptr<ChapterData> data);
    // The record the object was made from (the object writes into it); null before SetData.
    const std::shared_ptr<ChapterData>& GetCfg() const { return _cfg; }
    int GetObjType() const { return _nType; }
    // The record's name, or the object's when it has no record (for messages).
    std::string GetObjName() const;

    // ---- loading ------------------------------------------------------------------------------
    // Takes the chapter's loader and application, places the object from its record, parses the
    // parameters and runs onLoadData(). mgr may be null (editing, tests); in editing mode the
    // pictures then come from GetResLoader().
    void Load(Chapter* mgr);
    // After every object of the chapter is loaded: onLoadEnd, then Rotater and Mover attach.
    void DoLoadEnd(engine::Transform* tsParent);
    Chapter* GetMgr() const;
    AppObject* GetApp() const;
    resmgr::ResLoader* GetLoader() const { return _resLoader; }

    // ---- parameters ---------------------------------------------------------------------------
    // A value that is not a number is logged with the object's name and key, and the default
    // is used.
    int GetInt(const std::string& key, int defval) const;
    float GetFloat(const std::string& key, float defval) const;
    std::string GetString(const std::string& key, const std::string& defval) const;
    engine::Vec2 GetVec2(const std::string& key, engine::Vec2 defvec) const;
    bool HasVal(const std::string& key) const { return _mapParam.Has(key); }
    void AddString(const std::string& key, const std::string& val) { _mapParam.Set(key, val); }
    // int (and bool as 1/0), float ("." point, up to 7 significant digits) or text.
    template <class T> void AddVal(const std::string& key, const T& val) { AddString(key, ValText(val)); }
    void AddVec2(const std::string& key, engine::Vec2 vec) { AddString(key, ParamMap::FormatVec2(vec)); }
    // Stores val unless it equals def, in which case the key is removed: an absent key means
    // the default.
    template <class T> void SetVal(const std::string& key, const T& val, const T& def) {
        if (val != def)
            AddVal(key, val);
        else
            DelVal(key);
    }
    void DelVal(const std::string& key) { _mapParam.Remove(key); }
    // A fresh map from the record's szParams.
    void ParsePm();
    // szParams = the map's text.
    void makePmString();
    const ParamMap& Params() const { return _mapParam; }

    // Writes the live placement and settings back into the record and returns it; null when
    // onMakeData says the object must not be saved (or there is no record).
    std::shared_ptr<ChapterData> GetData();

    // ---- body and collider --------------------------------------------------------------------
    engine::Ref<engine::Rigidbody2D> GetRigidbody() const;
    void setRigidbody();
    void SaveRigidbody();
    // Entry nCollID of the collider table (through the loader's LoadCfg), built by ColliderMgr;
    // empty when there is no table or no such row (always in play: the table's key map is not
    // built there).
    engine::Ref<engine::Collider2D> SetCollider(int nCollID, bool bIsUpdate);
    // The first enabled collider.
    engine::Ref<engine::Collider2D> GetCollider() const;
    // The material "pymater/" + GetString("pymater", szName) on the current collider, when it
    // arrives; nothing without a collider, a name or a loader.
    void SetPhyMat(const std::string& szName);
    void StaticRigidbody(engine::RigidbodyType2D type);
    bool hasRigidbody(bool checkType = false) const;

    // ---- pushes -------------------------------------------------------------------------------
    // (x, y) as a force of the current physics step.
    void SetForce(engine::Vec3 vecForce);
    // A push applied every physics step, shrinking by fDecay each time, until it is 0.1 or less;
    // replaces a push still running.
    void AddForce(engine::Vec3 vecForce, float fDecay);
    void FixedUpdate() override;

    // ---- home position ------------------------------------------------------------------------
    engine::Vec3 GetBirthPoint() const { return _BirthPoint; }
    void ResetPirthPoint();
    void MoveToBirthPoint();
    void MoveLinks(engine::Vec3 vecDir);

    // ---- pictures -----------------------------------------------------------------------------
    using SetImgFunc = std::function<void(std::shared_ptr<engine::Texture>)>;
    // Loads a picture through the loader; without setImgFunc the texture becomes the object's
    // own sprite (whole texture, pivot at the centre, 100 pixels per unit). Callbacks arriving
    // after the object has gone are dropped. Nothing happens without a loader.
    void LoadImage(const std::string& szFileName, SetImgFunc setImgFunc = nullptr);
    // The object's own sprite from a texture (adds a SpriteRenderer when there is none).
    void SetOwnSprite(const std::shared_ptr<engine::Texture>& texture);
    // The Rotater's line material: "RotaterMat" in play, plain additive in editing mode.
    void SetRotaterMat(engine::LineRenderer* line);

    // ---- editing and touch --------------------------------------------------------------------
    void editing(const std::string& szImgDir) { _szEditingImgDir = szImgDir; }
    bool isediting() const { return !_szEditingImgDir.empty(); }
    // Real time (s since start-up) of the last single tap, 0 when none.
    float doubleCkTime() const { return _doubleClickTime; }
    void setDoubleCkTime(float t) { _doubleClickTime = t; }

    // ---- virtual operations, in slot order (creation and per-frame hooks: Start, Update) ------
    virtual void onAttrChange() {}
    // The base forwards the tap to the object's Animer.
    virtual void onTouch();
    virtual void onDbTouch() {}
    // The base asks the chapter to drop and destroy the object (destroys it without a chapter).
    virtual void onFail(int nType);
    // The base moves the object by vecDir in world space, then lets its Mover carry its links.
    virtual void onLinkMove(engine::Vec3 vecDir);
    // Collider from the parameters, body settings, then Mover, Rotater, Animer loads.
    virtual void onLoadData();
    // Collider, body, Mover, Rotater, Animer saves; true. A kind answers false for "do not save".
    virtual bool onMakeData();
    virtual void onLoadEnd(engine::Transform* /*tsParent*/) {}

    // ---- what the chapter asks of particular kinds (empty in the base) -------------------------
    // Bonus and Teleport: the number the chapter gives them before Load.
    virtual void SetID(int /*id*/) {}
    // Bonus: its id (1-based among the chapter's coins).
    virtual int Id() const { return 0; }
    // Bonus: its score, or fDefScore when its own is 0.
    virtual float GetScore(float fDefScore) const { return fDefScore; }
    // Bonus: re-place the countdown display over the coin.
    virtual void UpdateCdPos() {}
    // Helper: hide the hint, faded or at once.
    virtual void doHide(bool /*isBuf*/) {}
    // Ball: it has entered a matching aim; onFinsh counts the arrival. The base counts at once.
    virtual void onSucess(BaseObject& aim, std::function<void()> onFinsh);

protected:
    template <class T> static std::string ValText(const T& val) {
        if constexpr (std::is_same_v<T, bool>)
            return val ? "1" : "0";
        else if constexpr (std::is_integral_v<T>)
            return std::to_string(static_cast<long long>(val));
        else if constexpr (std::is_floating_point_v<T>)
            return ParamMap::FormatFloat(static_cast<float>(val));
        else
            return std::string(val);
    }
    void ReportBadValue(const std::string& key, const std::string& value, const char* op) const;

    int _nType = 0;
    enObjShape _oldShape = EOS_General;
    std::shared_ptr<ChapterData> _cfg;
    std::string _szEditingImgDir;
    ParamMap _mapParam;
    resmgr::ResLoader* _resLoader = nullptr;
    engine::Ref<Chapter> _mgr;
    engine::Ref<AppObject> _App;
    engine::Vec2 _vecForce{0, 0};
    float _fForceDecay = 0;
    engine::Ref<engine::Rigidbody2D> _rig2d;
    float _doubleClickTime = 0;
    engine::Vec3 _BirthPoint{0, 0, 0};

private:
    // The one creation path behind CreateNew, CreateObj and CreatePiece.
    static void Create(const std::string& szClassName, std::shared_ptr<ChapterData> data,
                       engine::Transform* tsPanent, OnPiece onFinish, const std::string& szEditingImageDir);

    static inline resmgr::ResLoader* s_loader = nullptr;
    static inline TemplateSource s_templateSource;
};
