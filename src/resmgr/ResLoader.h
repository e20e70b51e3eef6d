#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <typeinfo>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/bundle/AssetType.h"
#include "engine/bundle/Bundle.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/serialize/DataAsset.h"
#include "engine/serialize/Template.h"
#include "src/resmgr/AssetBundleInfo.h"
#include "src/resmgr/BuiltinAsset.h"
#include "src/resmgr/ResHelpper.h"
#include "src/resmgr/ResMap.h"
#include "src/resmgr/ResType.h"
#include "src/resmgr/TextAsset.h"
#include "src/resmgr/baseScriptObjSet.h"

namespace resmgr {

class ResManager;

// The one way the game obtains its resources at run time. Owned by the resource manager, whose
// scene object runs every waiting routine of the loader; it shares the manager's name-mapping
// tables.
//
// Every load is asynchronous and answers through its callback on the main thread, except the
// configuration-table reads and LoadResouse. A load that cannot be satisfied answers with none
// (a null pointer or an empty Ref; "" for text), never with a failure. Names are resource names
// of the name-mapping file: the path inside the kind's folder, "/"-separated, no extension.
//
// A bundle is opened once (a bundle on this machine in place, else read whole through a web
// request; cache first, then the package) and kept for the process. Reading an asset by name
// waits one frame and then reads and decodes it on the main thread, in the serving routine's next
// step. Pictures and templates are decoded once: a later load of one already decoded answers
// within the call, unless loads from its bundle are still waiting (then it waits its turn), so a
// chapter of pieces whose templates are at hand loads in one go.
//
// Decoding by the entry's extension: png/jpg → engine::Texture, ogg/wav → engine::AudioClip,
// txt → TextAsset, prefab → engine::Template, asset → engine::DataAsset (by "$type"),
// mat → engine::Material, anything else → TextAsset of its bytes. A template's (or material's)
// asset keys (see ResAssetKey) are loaded before it is handed out and answered by a resolver set
// on the template, so an instance is complete when it is made; such a load therefore answers
// once those assets have arrived, possibly after loads issued later for other resources.
class ResLoader : public engine::Object {
public:
    BP_TYPE_NAME("resmgr.ResLoader")

    using ObjectPtr = std::shared_ptr<engine::Object>;
    using SharpFunc = std::function<void(ObjectPtr)>;
    template <class T> using OnAsset = std::function<void(std::shared_ptr<T>)>;
    template <class T> using OnMap = std::function<void(std::shared_ptr<const ResMap<T>>)>;
    // Lists in order; none arrives as an empty list.
    template <class T> using OnList = std::function<void(std::vector<std::shared_ptr<T>>)>;
    using OnObject = std::function<void(engine::Ref<engine::GameObject>)>;
    using OnText = std::function<void(const std::string&)>;

    // One load waiting for its bundle.
    struct LoadAssetRequest {
        const std::type_info* assetType = nullptr; // what the caller expects; recorded only
        std::string assetName;                     // resource name; "" asks for the bundle itself
        std::string szExtName;                     // extension from the mapping, picks the entry
        SharpFunc sharpFunc;                       // cleared once called
    };

    ResLoader(ResManager* resMgr, std::shared_ptr<MappingTables> tables);

    // --- named loads ---------------------------------------------------------------------------
    void loadImage(const std::string& szName, OnAsset<engine::Texture> onFinish);
    // The whole texture, rect (0, 0, w, h), pivot (0.5, 0.5), 100 texture pixels per unit; none
    // when the image is missing.
    void loadSprite(const std::string& szName, OnAsset<engine::Sprite> onFinish);
    void LoadSound(const std::string& szName, OnAsset<engine::AudioClip> onFinish);
    void LoadScript(const std::string& szName, OnText onFinish);
    // The template itself, not an instance.
    void loadPrefab(const std::string& szName, OnAsset<engine::Template> onFinish);
    // A new instance under `parent` (scene root when null) at local position 0 and scale 1;
    // none when the template is missing, cannot be instantiated, or `parent` has gone meanwhile.
    void loadGameObj(const std::string& szName, OnObject onFinish, engine::Transform* parent = nullptr);
    // The component T of the loadGameObj instance; empty when there is no instance or no T on it.
    template <class T>
    void loadComponent(const std::string& szName, std::function<void(engine::Ref<T>)> onFinish,
                       engine::Transform* parent = nullptr);
    // An effect template (ERT_3DPref) instantiated as loadGameObj does.
    void LoadPfx(const std::string& szName, OnObject onFinish, engine::Transform* parent = nullptr);
    template <class T> void load3dPref(const std::string& szName, OnAsset<T> onFinish) {
        LoadRes<T>(ERT_3DPref, szName, std::move(onFinish));
    }
    template <class T> void loadAssets(const std::string& szName, OnAsset<T> onFinish) {
        LoadRes<T>(ERT_Assets, szName, std::move(onFinish));
    }
    // The loading-screen template "GameLoader" (bundle "main" of ERT_Loader, "prefab"), addressed
    // without the name-mapping tables, instantiated as loadGameObj does.
    void loadLoader(OnObject onFinish, engine::Transform* parent = nullptr);

    // --- directory and list loads --------------------------------------------------------------
    // Every asset of the folder's bundle (bundle szDir cut at its first "/", "main" for "") whose
    // listed name contains szDir in lower case, decoded as T and keyed by its short name (DirKey),
    // in the bundle's order; entries that are not a T are left out. None when the bundle is
    // missing. Local mode reads the loose files of the folder under the same keys.
    template <class T> void loadDir(const std::string& szDir, enResType ert, OnMap<T> onFinish);
    template <class T> void loadDirList(const std::string& szDir, enResType ert, OnList<T> onFinish);
    void loadSeque(const std::string& szDir, OnList<engine::Texture> onFinish);
    // The named resources, loaded one after another; names that gave none are left out; an
    // empty array gives none.
    template <class T>
    void LoadResArr(enResType ert, const std::vector<std::string>& nameArr, OnMap<T> onFinish);

    // The core load; `mapInfo` given skips the table lookup.
    template <class T>
    void LoadRes(enResType ert, const std::string& szName, OnAsset<T> onFinish,
                 const MappingInfo* mapInfo = nullptr) {
        LoadObject(ert, szName, Typed<T>(std::move(onFinish)), mapInfo, typeid(T));
    }
    // The same, untyped: the callback gets whatever the entry decodes to.
    void LoadObject(enResType ert, const std::string& szResName, SharpFunc onFinish,
                    const MappingInfo* mapInfo, const std::type_info& type = typeid(engine::Object));

    // --- configuration tables ------------------------------------------------------------------
    // Opens the configuration bundle 5_main_0.ab into _cfgAB (nothing in local mode); onFinish
    // runs either way.
    void ReadCfgLoader(std::function<void()> onFinish);
    // The table of class T (its asset is named after the class, without a namespace), read once
    // and cached; local mode reads the loose file config/<name>.asset. None (and not cached)
    // before ReadCfgLoader has opened the bundle, when the asset is missing, or when it holds
    // another "$type" (logged).
    template <class T> std::shared_ptr<T> LoadCfg();
    // The cache key of a table class: its type name without everything up to the first ".".
    static std::string CfgKey(const std::string& typeName);
    // The key of a directory load's entry: the listed name in lower case, without the content
    // folders "assets/resfile[/update]/<kind folder>/" and without its extension
    // ("assets/resfile/image/imgres/mainpage/mainbk.png" → "imgres/mainpage/mainbk").
    static std::string DirKey(enResType ert, const std::string& listedName);

    // --- URL loads -----------------------------------------------------------------------------
    void LoadWWWScript(const std::string& szUrl, OnText onFinish);
    void loadWWWImage(const std::string& szUrl, OnAsset<engine::Texture> onFinish);
    // The request every URL load and every loose-file read of local mode goes through: kinds
    // ERT_Sound (an AudioClip), ERT_Script (a TextAsset of the body) and ERT_Image (a Texture).
    void OpenSyncLoadFile(enResType ert, const std::string& url, SharpFunc onFinish,
                          const std::string& key = "");

    // --- built-in resources ----------------------------------------------------------------------
    // Synchronous: the built-in resource `szName` (resources folder, extension by T: .asset for
    // data assets, .png textures, .prefab templates, .txt text, .ogg/.wav clips, .mat materials);
    // null (logged) when missing or not a T.
    template <class T> static std::shared_ptr<T> LoadResouse(const std::string& szName);
    static ObjectPtr LoadBuiltin(const std::string& szName, engine::AssetType type);

    // --- helpers, shared with the resource manager -----------------------------------------------
    // "{kind}_{bundle}_{flag}.ab" of a mapping entry, the bundle name cut before a "/" that
    // follows its first character.
    static std::string BundleFileName(const MappingInfo& info);
    // Decodes bytes by extension as described above; `key` becomes the asset's key and names it
    // in errors. Templates and materials may answer on a later frame.
    void DecodeBytes(const std::string& ext, const std::string& key, std::vector<uint8_t> bytes,
                     SharpFunc done);
    // The bundle if it is open, else null.
    std::shared_ptr<engine::Bundle> FindOpenBundle(const std::string& abFileName) const;

    // Instantiates a loaded template under `parent` as loadGameObj does.
    static engine::Ref<engine::GameObject> InstantiateLoaded(const engine::Template& source,
                                                             const engine::Ref<engine::Transform>& parent,
                                                             bool hasParent);

    // --- state ---------------------------------------------------------------------------------
    std::shared_ptr<MappingTables> _arrABMappingInfo;
    std::map<std::string, std::shared_ptr<std::vector<LoadAssetRequest>>> m_LoadRequests;
    std::map<std::string, AssetBundleInfo> m_LoadedAssetBundles;
    std::map<std::string, std::shared_ptr<baseScriptObjSet>> _mapCfg;
    ResManager* _resMgr = nullptr;
    std::shared_ptr<engine::Bundle> _cfgAB;

private:
    struct ServeState;

    template <class T> static SharpFunc Typed(OnAsset<T> onFinish) {
        return [onFinish = std::move(onFinish)](ObjectPtr o) {
            if (onFinish) onFinish(std::dynamic_pointer_cast<T>(o));
        };
    }

    engine::Ref<engine::Object> RoutineOwner() const;
    // Runs the step now and, while it asks to wait, once per wait on the manager's object.
    void Run(engine::Routine::Step step);

    // The kind's name-mapping entry, or null (no entry, or the tables not read yet).
    const MappingInfo* FindMapping(enResType ert, const std::string& szResName) const;
    void LoadAsset(enResType ert, const std::string& szResName, SharpFunc onFinish,
                   const MappingInfo* mapInfo, const std::type_info& type);
    void LoadLocal(enResType ert, const std::string& szResName, SharpFunc onFinish,
                   const MappingInfo* mapInfo);
    // The serving routine of one bundle: opens it when needed, then answers its request list.
    void OnLoadAsset(const std::string& abName, int nResType);
    engine::RoutineWait ServeStep(ServeState& st);
    void StartOpening(ServeState& st);
    // Reads a URL and decodes it as a file with that extension; none on failure (logged).
    void ReadUrl(const std::string& url, const std::string& ext, const std::string& assetKey, SharpFunc onFinish);
    void FinishOpening(ServeState& st);

    void LoadDirObjects(const std::string& szDir, enResType ert, OnMap<engine::Object> onFinish);
    void LoadLocalDir(const std::string& szDir, enResType ert, OnMap<engine::Object> onFinish);
    void LoadObjectArr(enResType ert, const std::vector<std::string>& nameArr,
                       OnMap<engine::Object> onFinish);
    void LoadInstance(enResType ert, const std::string& szName, const MappingInfo* mapInfo, OnObject onFinish,
                      engine::Transform* parent);
    void ResolveTemplate(std::shared_ptr<engine::Template> tpl, SharpFunc done);
    std::unordered_map<std::string, ObjectPtr> _decoded; // shared pictures, templates and materials by asset key
    ObjectPtr FindDecoded(const std::string& key) const;
    // Loose-file reads under way by asset key, with every load waiting for that read.
    std::unordered_map<std::string, std::vector<SharpFunc>> _reading;
    void ResolveMaterial(const std::string& key, std::string text, SharpFunc done);
    std::shared_ptr<engine::DataAsset> ReadCfgData(const std::string& key);

    template <class T>
    static std::shared_ptr<const ResMap<T>> CastMap(const std::shared_ptr<const ResMap<engine::Object>>& in) {
        if (!in) return nullptr;
        auto out = std::make_shared<ResMap<T>>();
        for (const auto& [name, value] : *in)
            if (auto typed = std::dynamic_pointer_cast<T>(value)) out->Add(name, typed);
        return out;
    }
};

template <class T>
void ResLoader::loadComponent(const std::string& szName, std::function<void(engine::Ref<T>)> onFinish,
                              engine::Transform* parent) {
    loadGameObj(
        szName,
        [onFinish = std::move(onFinish)](engine::Ref<engine::GameObject> go) {
            if (!onFinish) return;
            onFinish(go ? go->GetComponent<T>() : engine::Ref<T>{});
        },
        parent);
}

template <class T> void ResLoader::loadDir(const std::string& szDir, enResType ert, OnMap<T> onFinish) {
    LoadDirObjects(szDir, ert,
                   [onFinish = std::move(onFinish)](std::shared_ptr<const ResMap<engine::Object>> all) {
                       if (onFinish) onFinish(CastMap<T>(all));
                   });
}

template <class T> void ResLoader::loadDirList(const std::string& szDir, enResType ert, OnList<T> onFinish) {
    loadDir<T>(szDir, ert, [onFinish = std::move(onFinish)](std::shared_ptr<const ResMap<T>> map) {
        if (!onFinish) return;
        onFinish(map ? map->Values() : std::vector<std::shared_ptr<T>>{});
    });
}

template <class T>
void ResLoader::LoadResArr(enResType ert, const std::vector<std::string>& nameArr, OnMap<T> onFinish) {
    LoadObjectArr(ert, nameArr,
                  [onFinish = std::move(onFinish)](std::shared_ptr<const ResMap<engine::Object>> all) {
                      if (onFinish) onFinish(CastMap<T>(all));
                  });
}

template <class T> std::shared_ptr<T> ResLoader::LoadCfg() {
    static_assert(std::is_base_of_v<baseScriptObjSet, T>, "LoadCfg reads configuration tables");
    const std::string key = CfgKey(T::kTypeName);
    if (auto it = _mapCfg.find(key); it != _mapCfg.end()) return std::dynamic_pointer_cast<T>(it->second);
    auto asset = ReadCfgData(key);
    if (!asset) return nullptr;
    auto typed = std::dynamic_pointer_cast<T>(asset);
    if (!typed) {
        engine::Log::Error("config table '" + key + "' holds a " + asset->TypeName() + ", not a " +
                           T::kTypeName + " by LoadCfg");
        return nullptr;
    }
    _mapCfg[key] = typed;
    return typed;
}

template <class T> std::shared_ptr<T> ResLoader::LoadResouse(const std::string& szName) {
    if constexpr (std::is_base_of_v<engine::DataAsset, T>) {
        return LoadBuiltinAsset<T>(szName);
    } else {
        engine::AssetType type = engine::AssetType::Any;
        if constexpr (std::is_base_of_v<engine::Texture, T>)
            type = engine::AssetType::Texture;
        else if constexpr (std::is_base_of_v<engine::Template, T>)
            type = engine::AssetType::Template;
        else if constexpr (std::is_base_of_v<TextAsset, T>)
            type = engine::AssetType::Text;
        else if constexpr (std::is_base_of_v<engine::AudioClip, T>)
            type = engine::AssetType::AudioClip;
        else
            type = engine::AssetType::Material;
        auto asset = LoadBuiltin(szName, type);
        auto typed = std::dynamic_pointer_cast<T>(asset);
        if (asset && !typed)
            engine::Log::Error("built-in resource '" + szName + "' is not a " + T::kTypeName);
        return typed;
    }
}

} // namespace resmgr
