/*
 * Finds, reads and decodes resources by kind and name and hands the result to a callback, with
 * null for a failure. In local mode loose files are read; otherwise requests are queued per bundle
 * in m_LoadRequests, and ServeStep opens the bundle and answers the queue over several frames.
 * Bytes from both ways reach DecodeBytes, which for templates and materials loads the resources
 * they refer to before it answers. Shareable results stay in _decoded under their resource key,
 * and both ways look there to avoid reading again. A callback may run before the load call has
 * returned, so state is brought up to date before callbacks are called. Waiting steps hold a plain
 * pointer to the loader, which must outlive them.
 */
#include "src/resmgr/ResLoader.h"

#include "engine/physics/PhysicsMaterial2D.h"

#include <nlohmann/json.hpp>
#include <set>

#include "engine/bundle/AssetPath.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/io/FileIO.h"
#include "engine/io/Paths.h"
#include "engine/render/Material.h"
#include "engine/serialize/Instantiate.h"
#include "engine/web/Url.h"
#include "engine/web/WebRequest.h"
#include "src/resmgr/ConfigTables.h"
#include "src/resmgr/ResAssetKey.h"
#include "src/resmgr/ResConfig.h"
#include "src/resmgr/ResLog.h"
#include "src/resmgr/ResManager.h"

namespace resmgr {

using engine::RoutineWait;

namespace {

std::string AsText(const std::vector<uint8_t>& bytes) {
    // The size is passed along so that zero bytes inside the data do not end the string.
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// What an entry decodes to, by its lower-case extension.
enum class Decoding { Picture, Sound, Template, Data, Material, Text };

// Compares exactly, so callers lower the extension first. An unknown or empty extension counts as
// text.
Decoding DecodingOf(const std::string& ext) {
    if (ext == "png" || ext == "jpg" || ext == "jpeg" || ext == "bmp" || ext == "svg") return Decoding::Picture;
    if (ext == "ogg" || ext == "wav") return Decoding::Sound;
    if (ext == "prefab") return Decoding::Template;
    if (ext == "asset") return Decoding::Data;
    if (ext == "mat") return Decoding::Material;
    return Decoding::Text;
}

// What one decoded copy may serve for every load (data assets only when physics materials).
bool Shared(Decoding d) {
    // Sounds and text are left out, so each load of one is read and decoded again and gets an
    // object of its own.
    return d == Decoding::Picture || d == Decoding::Template || d == Decoding::Material || d == Decoding::Data;
}

std::shared_ptr<TextAsset> MakeTextAsset(std::string text, const std::string& key) {
    auto asset = std::make_shared<TextAsset>(std::move(text));
    asset->setKey(key);
    return asset;
}

bool IsLooseKind(int ert) {
    // For these kinds the kind alone settles the decoding, so OpenSyncLoadFile can read them from
    // a URL without knowing an extension.
    return ert == ERT_Sound || ert == ERT_Image || ert == ERT_Script;
}

bool EndsWith(const std::string& text, const std::string& tail) {
    // The size test comes first because the subtraction would wrap around for a text shorter than
    // the tail.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The entry a resource name means in a bundle: by the extension's asset type when the engine
// knows it, otherwise among all same-named entries the one with that extension.
std::string FindEntry(const engine::Bundle& bundle, const std::string& name, const std::string& ext) {
    if (ext.empty()) return bundle.Find(name, engine::AssetType::Any);
    // FromName is given a made-up file name, "a.png" for instance, because just the extension
    // matters here.
    engine::AssetType type = engine::AssetTypes::FromName("a." + ext);
    if (type != engine::AssetType::Any) {
        // Find takes every extension of the type; keep the mapping's own one when several exist.
        std::vector<std::string> all = bundle.FindAll(name, type);
        const std::string tail = "." + engine::AssetPath::Lower(ext);
        for (const std::string& n : all)
            if (EndsWith(n, tail)) return n;
        // Without an exact match another extension of the same type will do: a resource mapped as
        // jpg can be served by a png entry.
        return all.empty() ? std::string() : all.front();
    }
    const std::string tail = "." + engine::AssetPath::Lower(ext);
    // The engine has no type for this extension, so there is no related entry to fall back on and
    // the exact ending is required.
    for (const std::string& n : bundle.FindAll(name, engine::AssetType::Any))
        if (EndsWith(n, tail)) return n;
    return {};
}

// Visits string values depth first. Iterating an object yields its values, so member names are not
// visited.
template <class F> void WalkStrings(const nlohmann::json& j, const F& visit) {
    if (j.is_string())
        visit(j.get_ref<const std::string&>());
    else if (j.is_array() || j.is_object())
        for (const auto& item : j)
            WalkStrings(item, visit);
}

// Loads a list of names one after another.
struct ArrLoad : std::enable_shared_from_this<ArrLoad> {
    // One name to load: `key` is its key in the result map, and `info`, used if hasInfo is set,
    // replaces the lookup in the mapping tables.
    struct Item {
        std::string key;
        std::string name;
        MappingInfo info;
        bool hasInfo = false;
    };
    ResLoader* loader = nullptr;
    enResType ert = ERT_MAX;
    std::vector<Item> items;
    size_t next = 0;
    std::shared_ptr<ResMap<engine::Object>> map = std::make_shared<ResMap<engine::Object>>();
    ResLoader::OnMap<engine::Object> done;

    // Starts one load and goes on from its callback, so answers are collected in the order of the
    // items. The callback's `self` keeps this object alive between loads; a load that answers at
    // once runs the next one inside this call.
    void Next() {
        if (next >= items.size()) {
            if (done) done(map);
            return;
        }
        // The position moves on before the load starts, because the callback may enter Next again
        // before LoadObject returns.
        const Item& item = items[next++];
        auto self = shared_from_this();
        std::string key = item.key;
        loader->LoadObject(
            ert, item.name,
            [self, key](ResLoader::ObjectPtr o) {
                // A failed item is left out of the map and the rest of the list still loads.
                if (o) self->map->Add(key, o);
                self->Next();
            },
            item.hasInfo ? &item.info : nullptr);
    }
};

} // namespace

// Progress of one bundle's queue between frames, kept alive by the step that Run holds. The phase
// goes from Begin through Opening, which an open bundle skips, to Serving, and then switches to
// Reading and back for each entry that must be read.
struct ResLoader::ServeState {
    enum class Phase { Begin, Opening, Serving, Reading };
    std::string ab;
    int nResType = 0;
    // The same vector that m_LoadRequests holds, so requests added by LoadAsset during serving are
    // seen here.
    std::shared_ptr<std::vector<LoadAssetRequest>> list;
    // The first request not yet taken up; those before it have had their callbacks moved out.
    size_t index = 0;
    Phase phase = Phase::Begin;
    std::shared_ptr<engine::WebRequest> web;
    std::string url;
    std::string localPath; // a bundle on this machine is opened in place, not read into memory
};

// The tables are shared with the caller, so a mapping parsed into them later is seen by
// FindMapping. Without tables the loader gets an empty set of its own.
ResLoader::ResLoader(ResManager* resMgr, std::shared_ptr<MappingTables> tables)
    : _arrABMappingInfo(tables ? std::move(tables) : std::make_shared<MappingTables>()), _resMgr(resMgr) {
    setName("ResLoader");
    RegisterConfigTables();
}

engine::Ref<engine::Object> ResLoader::RoutineOwner() const {
    if (!_resMgr) return {};
    return engine::RefTo<engine::Object>(_resMgr);
}

void ResLoader::Run(engine::Routine::Step step) {
    // The first step runs right here, so work that needs no waiting is finished before the caller
    // gets control back. A routine is started just for the rest.
    RoutineWait wait = step();
    if (wait == RoutineWait::Done) return;
    auto owner = RoutineOwner();
    if (!owner) {
        engine::Log::Error("resource loader without a live resource manager: a waiting load is dropped");
        return;
    }
    engine::Routine::Start(owner, std::move(step), wait);
}

std::string ResLoader::BundleFileName(const MappingInfo& info) {
    std::string bundle = info.szBundleName;
    size_t slash = bundle.find('/');
    // The bundle is the first folder of the name: "ui/shop" with kind 2 and flag 0 gives
    // "2_ui_0.ab". A name that starts with a slash is left as it is.
    if (slash != std::string::npos && slash > 0) bundle = bundle.substr(0, slash);
    return ResHelpper::GetABFileName(info.nResType, bundle, info.nIsUpdate);
}

std::shared_ptr<engine::Bundle> ResLoader::FindOpenBundle(const std::string& abFileName) const {
    auto it = m_LoadedAssetBundles.find(abFileName);
    return it == m_LoadedAssetBundles.end() ? nullptr : it->second.m_AssetBundle;
}

// --- core ----------------------------------------------------------------------------------------

ResLoader::ObjectPtr ResLoader::FindDecoded(const std::string& key) const {
    auto it = _decoded.find(key);
    return it == _decoded.end() ? nullptr : it->second;
}

void ResLoader::LoadObject(enResType ert, const std::string& szResName, SharpFunc onFinish,
                           const MappingInfo* mapInfo, const std::type_info& type) {
    // The mode is looked up for each load. `type` goes no further in local mode, where the
    // mapping's extension decides how the file is decoded.
    if (ResConfig::_bIsLoaclMode)
        LoadLocal(ert, szResName, std::move(onFinish), mapInfo);
    else
        LoadAsset(ert, szResName, std::move(onFinish), mapInfo, type);
}

const MappingInfo* ResLoader::FindMapping(enResType ert, const std::string& szResName) const {
    // The kind is used as an array index below, so values outside the tables, ERT_MAX included,
    // are answered here.
    if (ert < 0 || ert >= ERT_MAX) return nullptr;
    const MappingTable& table = (*_arrABMappingInfo)[ert];
    auto it = table.find(szResName);
    // The pointer leads into the shared table and is good until that table is refilled, so callers
    // copy what they need before they wait.
    return it == table.end() ? nullptr : &it->second;
}

void ResLoader::LoadAsset(enResType ert, const std::string& szResName, SharpFunc onFinish,
                          const MappingInfo* mapInfo, const std::type_info& type) {
    if (!mapInfo) mapInfo = FindMapping(ert, szResName);
    if (!mapInfo) {
        // A name without a mapping is answered at once with null; no bundle is opened for it.
        if (onFinish) onFinish(nullptr);
        return;
    }
    const MappingInfo& info = *mapInfo;
    const std::string ab = BundleFileName(info);
    // Nothing of this bundle waits ahead of it, so answering now keeps the order of answers.
    if (!szResName.empty() && !m_LoadRequests.count(ab))
        if (ObjectPtr kept = FindDecoded(ResAssetKey::Make(info.nResType, szResName))) {
            // An answer from _decoded counts as a use of the bundle, as one served by ServeStep
            // does, provided the bundle is open.
            if (auto open = m_LoadedAssetBundles.find(ab); open != m_LoadedAssetBundles.end())
                ++open->second.m_ReferencedCount;
            if (onFinish) onFinish(std::move(kept));
            return;
        }
    // The address of `type` can be kept because type_info objects live until the program ends.
    LoadAssetRequest request{&type, szResName, info.szExtName, std::move(onFinish)};
    if (auto it = m_LoadRequests.find(ab); it != m_LoadRequests.end()) {
        // A queue for this bundle means that a ServeStep is under way; it will reach this request,
        // so the bundle is not opened twice.
        it->second->push_back(std::move(request));
        return;
    }
    auto list = std::make_shared<std::vector<LoadAssetRequest>>();
    list->push_back(std::move(request));
    // The list must be in place before OnLoadAsset, which fetches it from the map, and before any
    // callback that asks for the same bundle again.
    m_LoadRequests[ab] = list;
    OnLoadAsset(ab, info.nResType);
}

void ResLoader::OnLoadAsset(const std::string& abName, int nResType) {
    auto st = std::make_shared<ServeState>();
    st->ab = abName;
    st->nResType = nResType;
    st->list = m_LoadRequests[abName];
    // For an open bundle the first step can already answer requests for the bundle itself or for
    // kept assets, before this call returns.
    Run([this, st] { return ServeStep(*st); });
}

// Runs through the phases until one has to wait, then returns NextFrame; `st` carries the position
// to the next call. One pass can therefore answer several requests, and Done comes once the list
// is used up.
RoutineWait ResLoader::ServeStep(ServeState& st) {
    for (;;) {
        switch (st.phase) {
        case ServeState::Phase::Begin:
            if (m_LoadedAssetBundles.count(st.ab)) {
                st.phase = ServeState::Phase::Serving;
                continue;
            }
            StartOpening(st);
            st.phase = ServeState::Phase::Opening;
            // A local bundle waits a frame as well; its file is opened by FinishOpening in the
            // next step.
            return RoutineWait::NextFrame;
        case ServeState::Phase::Opening:
            // `web` is null for a bundle opened in place, which has no download to wait for.
            if (st.web && !st.web->isDone()) return RoutineWait::NextFrame;
            FinishOpening(st);
            st.phase = ServeState::Phase::Serving;
            continue;
        case ServeState::Phase::Serving: {
            // Null if opening failed; the loop then gives null to each waiting request.
            auto bundle = FindOpenBundle(st.ab);
            // By index: callbacks may append requests for this bundle, which this pass serves too.
            while (st.index < st.list->size()) {
                const std::string& name = (*st.list)[st.index].assetName;
                // An empty name asks for the bundle itself, which is also how LoadDirObjects and
                // ReadCfgLoader get theirs.
                ObjectPtr answer = bundle;
                if (bundle && !name.empty()) {
                    // One decoded meanwhile (by a request ahead of it) needs no read.
                    answer = FindDecoded(ResAssetKey::Make(st.nResType, name));
                    if (!answer) {
                        st.phase = ServeState::Phase::Reading;
                        return RoutineWait::NextFrame; // the read by name happens in the next step
                    }
                    // Requests for the bundle itself are not counted, just those for an asset in
                    // it.
                    ++m_LoadedAssetBundles.at(st.ab).m_ReferencedCount;
                }
                // The callback is moved out and the index raised before the call, because the
                // callback may append to the list and so move its elements in memory.
                SharpFunc call = std::move((*st.list)[st.index].sharpFunc);
                (*st.list)[st.index].sharpFunc = nullptr;
                ++st.index;
                if (call) call(std::move(answer));
            }
            // No callback runs between the last look at the list and this line, so no request is
            // lost. The queue also goes after a failed opening, and the next request tries to open
            // the bundle again.
            m_LoadRequests.erase(st.ab);
            return RoutineWait::Done;
        }
        case ServeState::Phase::Reading: {
            LoadAssetRequest& slot = (*st.list)[st.index];
            SharpFunc call = std::move(slot.sharpFunc);
            slot.sharpFunc = nullptr;
            // Copies, because a callback below may grow the list and leave `slot` dangling.
            const std::string name = slot.assetName;
            const std::string ext = slot.szExtName;
            ++st.index;
            // Index and phase are set before any answer is given, so each `continue` below goes on
            // with the next request.
            st.phase = ServeState::Phase::Serving;
            // Looked up again, since a frame has passed since Serving saw the bundle.
            auto found = m_LoadedAssetBundles.find(st.ab);
            if (found == m_LoadedAssetBundles.end()) {
                if (call) call(nullptr);
                continue;
            }
            ++found->second.m_ReferencedCount;
            const engine::Bundle& bundle = *found->second.m_AssetBundle;
            std::string full = FindEntry(bundle, name, ext);
            // Decoding goes by the extension of the entry found, which may differ from the
            // mapping's when FindEntry fell back to another one.
            const std::string entryExt(engine::AssetPath::Extension(full));
            if (!full.empty() && DecodingOf(engine::AssetPath::Lower(entryExt)) == Decoding::Text) {
                // Read straight into the string the asset keeps.
                std::string text;
                if (!bundle.ReadText(full, text)) {
                    if (call) call(nullptr);
                    continue;
                }
                if (call) call(MakeTextAsset(std::move(text), ResAssetKey::Make(st.nResType, name)));
                continue;
            }
            std::vector<uint8_t> bytes;
            // An empty name means that FindEntry found nothing; it is answered like an entry that
            // cannot be read.
            if (full.empty() || !bundle.Read(full, bytes)) {
                if (call) call(nullptr);
                continue;
            }
            // A template or material may answer later, once its parts are loaded, while this loop
            // goes on to the next request.
            DecodeBytes(entryExt, ResAssetKey::Make(st.nResType, name), std::move(bytes), std::move(call));
            continue;
        }
        }
    }
}

void ResLoader::StartOpening(ServeState& st) {
    const std::string cached = ResConfig::_pestDataResPath() + ResConfig::DS + st.ab;
    const std::string packaged = ResConfig::_streamPath() + ResConfig::DS + st.ab;
    // The file name is escaped where it enters a URL ("#" or "?" would cut it short).
    const std::string escaped = ResConfig::DS + engine::Url::Escape(st.ab);
    // A copy in the data folder wins over the packaged one, so a downloaded bundle replaces the
    // one that came with the program.
    if (engine::FileIO::Exists(cached)) {
        st.url = ResConfig::_pestPfx() + ResConfig::_pestDataResPath() + escaped;
        // The path keeps the plain file name; the escaped form is for the URL.
        st.localPath = cached;
    } else {
        st.url = ResConfig::_streamPfx() + ResConfig::_streamPath() + escaped;
        if (engine::FileIO::Exists(packaged)) st.localPath = packaged;
    }
    // Both prefixes are file:// on the desktop: a bundle that lies here is opened where it lies,
    // so only the assets asked for are read. Anything else goes through a web request.
    if (st.localPath.empty() || st.url.rfind("file://", 0) != 0) {
        // FinishOpening chooses by `web`, so the two ways are kept apart: either a path or a
        // request is set.
        st.localPath.clear();
        st.web = engine::WebRequest::Get(st.url);
    }
}

// Turns the file or the finished download into an entry of m_LoadedAssetBundles, with a use count
// of 0. On failure it logs and adds none, and by that ServeStep knows to answer with null.
void ResLoader::FinishOpening(ServeState& st) {
    if (!st.web) {
        if (auto bundle = engine::Bundle::OpenFile(st.localPath)) m_LoadedAssetBundles[st.ab] = AssetBundleInfo{bundle, 0};
        else ResLog::Error(st.ab + ":not a readable bundle[" + st.url + "]");
    } else if (!st.web->succeeded()) {
        ResLog::Error(st.ab + ":" + st.web->error() + "[" + st.url + "]");
    } else if (auto bundle = engine::Bundle::OpenMemory(st.web->TakeData(), st.url)) {
        m_LoadedAssetBundles[st.ab] = AssetBundleInfo{bundle, 0};
    } else {
        ResLog::Error(st.ab + ":not a readable bundle[" + st.url + "]");
    }
    // Drops the request before serving starts, which may go on for many frames.
    st.web.reset();
    if (!m_LoadedAssetBundles.count(st.ab)) ResLog::Error("OnLoadAsset--->>>" + st.ab);
}

// --- decoding ------------------------------------------------------------------------------------

void ResLoader::DecodeBytes(const std::string& ext, const std::string& key, std::vector<uint8_t> bytes,
                            SharpFunc done) {
    if (!done) done = [](ObjectPtr) {};
    const Decoding decoding = DecodingOf(engine::AssetPath::Lower(ext));
    // Pictures, templates and materials are shared, never changed once made, so one decoded copy
    // serves every later load of the same resource (each piece of a chapter asks for its
    // template, pictures and physics material). Other data assets are handed out afresh.
    ResAssetKey resource;
    // A key that does not parse as a resource key is not shared, so its asset is decoded for this
    // caller alone.
    const bool share = Shared(decoding) && ResAssetKey::Parse(key, resource);
    if (share) {
        // The same resource may have been finished by another load while these bytes were being
        // read; the copy already handed out wins.
        if (auto hit = _decoded.find(key); hit != _decoded.end()) {
            done(hit->second);
            return;
        }
        // Puts the storing in front of the caller's callback, so it also works for templates and
        // materials that finish later. Null is not stored, so a failed resource is tried again by
        // the next load.
        done = [this, key, data = decoding == Decoding::Data, done = std::move(done)](ObjectPtr asset) {
            if (asset && (!data || std::dynamic_pointer_cast<engine::PhysicsMaterial2D>(asset))) _decoded[key] = asset;
            done(asset);
        };
    }
    // Generic so that each pointer keeps its concrete type; a failed decode passes through as
    // null.
    auto keyed = [&key](auto asset) {
        if (asset) asset->setKey(key);
        return asset;
    };
    if (decoding == Decoding::Picture) {
        done(keyed(engine::Texture::LoadFromMemory(bytes.data(), bytes.size(), key)));
    } else if (decoding == Decoding::Sound) {
        done(keyed(engine::AudioClip::LoadBytes(std::move(bytes), key)));
    } else if (decoding == Decoding::Template) {
        auto tpl = engine::Template::Parse(AsText(bytes), key);
        if (!tpl) {
            done(nullptr);
            return;
        }
        tpl->setKey(key);
        ResolveTemplate(std::move(tpl), std::move(done));
    } else if (decoding == Decoding::Data) {
        std::string text = AsText(bytes);
        // Physics materials are engine assets of their own; every other data asset goes by "$type".
        if (text.find("\"PhysicsMaterial2D\"") != std::string::npos) {
            // The search above is a cheap filter that spares other data assets a second parse. The
            // text may stand anywhere in the file, so the top-level "$type" decides.
            nlohmann::json data = engine::Json::Parse(text, key);
            auto type = data.is_object() ? data.find("$type") : data.end();
            if (data.is_object() && type != data.end() && *type == "PhysicsMaterial2D") {
                done(keyed(engine::PhysicsMaterial2D::FromJson(data, key)));
                return;
            }
        }
        done(keyed(engine::DataAsset::Parse(text, key)));
    } else if (decoding == Decoding::Material) {
        ResolveMaterial(key, AsText(bytes), std::move(done));
    } else {
        // Loose files, URLs and directory loads bring text here; a bundle entry asked for by name
        // takes the shorter way in ServeStep.
        done(MakeTextAsset(AsText(bytes), key));
    }
}

// Collects the strings in the template's data that name mapped resources, loads each of them, then
// installs a resolver over the results and answers with the template.
void ResLoader::ResolveTemplate(std::shared_ptr<engine::Template> tpl, SharpFunc done) {
    std::vector<ResAssetKey> keys;
    std::set<std::string> seen;
    WalkStrings(tpl->data(), [&](const std::string& text) {
        ResAssetKey k;
        // A string is taken once, however often it occurs, so one resource is loaded once for this
        // template.
        if (seen.count(text) || !ResAssetKey::Parse(text, k) || !ResAssetKey::IsNameable(k.ert)) return;
        const MappingTable& table = (*_arrABMappingInfo)[k.ert];
        if (!table.count(k.szName)) return; // plain text that merely looks like a key
        seen.insert(text);
        keys.push_back(k);
    });
    auto resolved = std::make_shared<std::map<std::string, ObjectPtr>>();
    auto install = [tpl, resolved] {
        // Belongs to this template's resolver: the sprite for a key is made when first asked for
        // and then reused, so fields with the same key share one sprite.
        auto sprites = std::make_shared<std::map<std::string, std::shared_ptr<engine::Sprite>>>();
        tpl->SetResolver([resolved, sprites](const std::string& key,
                                             const std::type_info& type) -> std::shared_ptr<engine::Asset> {
            auto it = resolved->find(key);
            // Covers keys that were not collected as well as those whose load failed.
            if (it == resolved->end() || !it->second) return nullptr;
            // Picture keys load as textures, so a field that wants a sprite gets one built from
            // the texture. Other types get the loaded asset itself.
            if (type == typeid(engine::Sprite)) {
                if (auto tex = std::dynamic_pointer_cast<engine::Texture>(it->second)) {
                    auto& sprite = (*sprites)[key];
                    if (!sprite) {
                        sprite = engine::Sprite::FromTexture(tex);
                        if (sprite) sprite->setKey(key);
                    }
                    return sprite;
                }
            }
            return std::dynamic_pointer_cast<engine::Asset>(it->second);
        });
    };
    if (keys.empty()) {
        install();
        done(tpl);
        return;
    }
    // Set to the full number before the first load starts, so answers that come inside the loop
    // cannot finish early. With three keys it goes 3, 2, 1, 0, and the last answer installs the
    // resolver.
    auto left = std::make_shared<size_t>(keys.size());
    for (const ResAssetKey& k : keys) {
        std::string key = ResAssetKey::Make(k.ert, k.szName);
        LoadObject(
            k.ert, k.szName,
            [tpl, resolved, left, key, install, done](ObjectPtr o) {
                // A missing part is logged and stays null in the results; the template is still
                // delivered.
                if (!o) engine::Log::Error(tpl->source() + ": asset " + key + " did not load");
                (*resolved)[key] = std::move(o);
                if (--*left == 0) {
                    install();
                    done(tpl);
                }
            },
            nullptr);
    }
}

void ResLoader::ResolveMaterial(const std::string& key, std::string text, SharpFunc done) {
    nlohmann::json data = engine::Json::Parse(text, key);
    // A parse failure shows as a discarded value here, and the load ends with null instead of an
    // exception.
    if (data.is_discarded()) {
        engine::Log::Error(key + ": a material is JSON");
        done(nullptr);
        return;
    }
    std::string texKey;
    if (data.is_object() && data.contains("texture") && data["texture"].is_string())
        texKey = data["texture"].get<std::string>();
    // Holds copies of everything it needs, because the texture may arrive after this function has
    // returned.
    auto finish = [key, data, texKey, done](std::shared_ptr<engine::Texture> tex) {
        // The lookup knows a single key, the material's own texture, and gives null for others.
        auto mat = engine::Material::FromJson(
            data, key, [tex, texKey](const std::string& k) { return k == texKey ? tex : nullptr; });
        if (mat) mat->setKey(key);
        done(mat);
    };
    ResAssetKey k;
    if (!texKey.empty() && ResAssetKey::Parse(texKey, k) && k.ert == ERT_Image) {
        // If the image does not load, the cast gives null and the material is made without its
        // texture.
        LoadObject(
            ERT_Image, k.szName,
            [finish](ObjectPtr o) { finish(std::dynamic_pointer_cast<engine::Texture>(o)); }, nullptr);
    } else {
        finish(nullptr);
    }
}

// --- local mode ----------------------------------------------------------------------------------

void ResLoader::LoadLocal(enResType ert, const std::string& szResName, SharpFunc onFinish,
                          const MappingInfo* mapInfo) {
    if (!onFinish) onFinish = [](ObjectPtr) {};
    if (!mapInfo) mapInfo = FindMapping(ert, szResName);
    if (!mapInfo) {
        onFinish(nullptr);
        return;
    }
    const MappingInfo& info = *mapInfo;
    // The mapping's own file name goes first; the requested name serves when the mapping has none.
    const std::string& name = info.szFileName.empty() ? szResName : info.szFileName;
    const std::string key = ResAssetKey::Make(info.nResType, name);
    if (ObjectPtr kept = FindDecoded(key)) {
        onFinish(std::move(kept));
        return;
    }
    // Pieces of one kind ask for the same picture at once: one read answers them all. (Data
    // assets are left out: only physics materials among them are shared, known once read.)
    const Decoding decoding = DecodingOf(engine::AssetPath::Lower(info.szExtName));
    if (Shared(decoding) && decoding != Decoding::Data) {
        // The first caller for a key makes the list and goes on to read; later ones add their
        // callback and leave.
        auto [waiting, first] = _reading.try_emplace(key);
        waiting->second.push_back(std::move(onFinish));
        if (!first) return;
        // Takes the place of the caller's callback, which now waits in the list, and passes one
        // result, null included, to each waiting caller.
        onFinish = [this, key](ObjectPtr asset) {
            // The list is taken out before the callbacks run, so one that asks for the same key
            // again does not add itself to the list being walked.
            auto node = _reading.extract(key);
            if (node.empty()) return;
            for (SharpFunc& call : node.mapped()) call(asset);
        };
    }
    const std::string root = info.nIsUpdate == 1 ? ResConfig::szUpdatePath() : ResConfig::szRootPath();
    const std::string url =
        ResConfig::_streamPfx() + root + ResTypeName::name(info.nResType) + "/" + name + "." + info.szExtName;
    if (IsLooseKind(info.nResType)) {
        // The mapping's extension is part of the URL, while OpenSyncLoadFile picks the decoding
        // from the kind.
        OpenSyncLoadFile(static_cast<enResType>(info.nResType), url, std::move(onFinish), key);
        return;
    }
    // Templates, tables, chapters and materials are read as loose files too, as a development
    // editor reads its asset folders: local mode is how content is tried out before it is packed.
    ReadUrl(url, info.szExtName, key, std::move(onFinish));
}

void ResLoader::LoadLocalDir(const std::string& szDir, enResType ert, OnMap<engine::Object> onFinish) {
    if (ert < 0 || ert >= ERT_MAX) {
        // `onFinish` must be callable here; LoadDirObjects puts in an empty function when it is
        // given none.
        onFinish(nullptr);
        return;
    }
    const std::string kindDir = ResConfig::szRootPath() + ResTypeName::name(ert);
    const std::string folder = szDir.empty() ? kindDir : kindDir + "/" + szDir;
    std::vector<std::string> files;
    // Files ending in .meta are skipped. A folder that is missing and one without other files both
    // end in the null answer below.
    if (engine::FileIO::DirectoryExists(folder))
        for (const std::string& f : engine::FileIO::ListFiles(folder, false))
            if (!EndsWith(f, ".meta")) files.push_back(f);
    if (files.empty()) {
        onFinish(nullptr);
        return;
    }
    auto load = std::make_shared<ArrLoad>();
    load->loader = this;
    load->ert = ert;
    load->done = std::move(onFinish);
    for (const std::string& f : files) {
        // With kind folder "R/Image", the file "R/Image/ui/a.png" becomes "ui/a.png": name "ui/a",
        // extension "png", bundle "ui".
        std::string rel = f.substr(kindDir.size() + 1);
        size_t dot = rel.rfind('.');
        ArrLoad::Item item;
        item.name = dot == std::string::npos ? rel : rel.substr(0, dot);
        std::string key = item.name;
        for (char& c : key)
            if (c == '\\') c = '/';
        // Result keys are lower-case with forward slashes; item.name keeps its letter case because
        // the file path is built from it.
        item.key = engine::AssetPath::Lower(key);
        size_t slash = item.name.find('/');
        // The values follow the member order of MappingInfo. The update flag is 0, so LoadLocal
        // reads from szRootPath, the root that was just listed.
        item.info =
            MappingInfo{item.name, slash == std::string::npos ? "main" : item.name.substr(0, slash), 0,
                        static_cast<int>(ert), dot == std::string::npos ? "" : rel.substr(dot + 1)};
        // With the mapping made here, files that the name-mapping file does not list can be loaded
        // too.
        item.hasInfo = true;
        load->items.push_back(std::move(item));
    }
    load->Next();
}

// --- directory, list and instance loads ------------------------------------------------------------

void ResLoader::LoadDirObjects(const std::string& szDir, enResType ert, OnMap<engine::Object> onFinish) {
    if (!onFinish) onFinish = [](std::shared_ptr<const ResMap<engine::Object>>) {};
    if (ResConfig::_bIsLoaclMode) {
        LoadLocalDir(szDir, ert, std::move(onFinish));
        return;
    }
    // For "npc/boss" BundleFileName opens the bundle "npc", and the name filter below narrows its
    // entries to that folder. LoadAsset copies what it needs, so a local mapping is enough.
    MappingInfo info{"", szDir.empty() ? "main" : szDir, 0, static_cast<int>(ert), "asset"};
    LoadAsset(
        ert, "",
        [this, szDir, ert, onFinish](ObjectPtr o) {
            auto bundle = std::dynamic_pointer_cast<engine::Bundle>(o);
            if (!bundle) {
                onFinish(nullptr);
                return;
            }
            const std::string lower = engine::AssetPath::Lower(szDir);
            // Entries are chosen by whether the lowered folder text occurs anywhere in their name;
            // an empty folder takes them all.
            std::vector<std::string> names;
            for (const std::string& n : bundle->AssetNames())
                if (szDir.empty() || n.find(lower) != std::string::npos) names.push_back(n);
            // One slot for each entry, so the map is filled in listing order, whatever order the
            // answers arrive in.
            auto results = std::make_shared<std::vector<ObjectPtr>>(names.size());
            auto left = std::make_shared<size_t>(names.size() + 1);
            auto finish = [names, results, onFinish, ert] {
                auto map = std::make_shared<ResMap<engine::Object>>();
                for (size_t i = 0; i < names.size(); ++i)
                    if ((*results)[i]) map->Add(DirKey(ert, names[i]), (*results)[i]);
                // A bundle without matching entries gives an empty map; null is the answer when
                // the bundle did not open.
                onFinish(map);
            };
            for (size_t i = 0; i < names.size(); ++i) {
                std::vector<uint8_t> bytes;
                if (!bundle->Read(names[i], bytes)) {
                    // No callback will come for this entry, so it is counted off here. The extra
                    // count keeps this from reaching zero.
                    --*left;
                    continue;
                }
                DecodeBytes(std::string(engine::AssetPath::Extension(names[i])),
                            ResAssetKey::Make(ert, names[i]), std::move(bytes),
                            [results, left, i, finish](ObjectPtr decoded) {
                                (*results)[i] = std::move(decoded);
                                if (--*left == 0) finish();
                            });
            }
            // The extra count keeps answers that arrive during the loop from finishing early.
            if (--*left == 0) finish();
        },
        &info, typeid(engine::Bundle));
}

void ResLoader::LoadObjectArr(enResType ert, const std::vector<std::string>& nameArr,
                              OnMap<engine::Object> onFinish) {
    if (nameArr.empty()) {
        // An empty list is answered with null, whereas a list whose loads all fail gives an empty
        // map.
        if (onFinish) onFinish(nullptr);
        return;
    }
    auto load = std::make_shared<ArrLoad>();
    load->loader = this;
    load->ert = ert;
    load->done = std::move(onFinish);
    // The names serve unchanged as result keys, and without a mapping of their own they go through
    // the mapping tables.
    for (const std::string& n : nameArr)
        load->items.push_back(ArrLoad::Item{n, n, {}, false});
    load->Next();
}

engine::Ref<engine::GameObject> ResLoader::InstantiateLoaded(const engine::Template& source,
                                                             const engine::Ref<engine::Transform>& parent,
                                                             bool hasParent) {
    // `hasParent` tells a load that asked for no parent from one whose parent was destroyed during
    // the wait. In the second case no stray instance is made at the top level.
    if (hasParent && !parent) {
        engine::Log::Error(source.source() + ": the parent went away before the instance was made");
        return {};
    }
    engine::Ref<engine::GameObject> go = engine::Instantiate(source, parent.Get());
    if (!go) return {};
    // Position and scale from the template are replaced; the rotation stays as it was made.
    go->transform().setLocalPosition({0, 0, 0});
    go->transform().setLocalScale({1, 1, 1});
    return go;
}

void ResLoader::LoadInstance(enResType ert, const std::string& szName, const MappingInfo* mapInfo,
                             OnObject onFinish, engine::Transform* parent) {
    // The load may take several frames, so the parent is held by a Ref that can be tested on
    // arrival, not by the plain pointer.
    engine::Ref<engine::Transform> parentRef =
        parent ? engine::RefTo(parent) : engine::Ref<engine::Transform>{};
    bool hasParent = parent != nullptr;
    LoadObject(
        ert, szName,
        [onFinish, parentRef, hasParent](ObjectPtr o) {
            if (!onFinish) return;
            auto tpl = std::dynamic_pointer_cast<engine::Template>(o);
            // A failed load and an asset that is no template both end as an empty reference.
            onFinish(tpl ? InstantiateLoaded(*tpl, parentRef, hasParent) : engine::Ref<engine::GameObject>{});
        },
        mapInfo, typeid(engine::Template));
}

// --- named loads ---------------------------------------------------------------------------------

void ResLoader::loadImage(const std::string& szName, OnAsset<engine::Texture> onFinish) {
    LoadRes<engine::Texture>(ERT_Image, szName, std::move(onFinish));
}

void ResLoader::loadSprite(const std::string& szName, OnAsset<engine::Sprite> onFinish) {
    loadImage(szName, [onFinish = std::move(onFinish)](std::shared_ptr<engine::Texture> tex) {
        if (!onFinish) return;
        std::shared_ptr<engine::Sprite> sprite;
        if (tex) {
            // The rectangle covers the whole texture and the pivot is its centre. Each call makes
            // a new sprite, though the texture behind it may be a shared one.
            sprite = engine::Sprite::Create(
                tex,
                engine::PixelRect{0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())},
                {0.5f, 0.5f}, 100.0f);
            if (sprite) sprite->setKey(tex->key());
        }
        onFinish(sprite);
    });
}

void ResLoader::LoadSound(const std::string& szName, OnAsset<engine::AudioClip> onFinish) {
    LoadRes<engine::AudioClip>(ERT_Sound, szName, std::move(onFinish));
}

void ResLoader::LoadScript(const std::string& szName, OnText onFinish) {
    LoadRes<TextAsset>(ERT_Script, szName, [onFinish = std::move(onFinish)](std::shared_ptr<TextAsset> text) {
        if (!onFinish) return;
        // The asset's own string, not a copy (a conditional with a temporary would copy it).
        if (text)
            onFinish(text->text());
        else
            onFinish(std::string());
    });
}

void ResLoader::loadPrefab(const std::string& szName, OnAsset<engine::Template> onFinish) {
    LoadRes<engine::Template>(ERT_Prefabs, szName, std::move(onFinish));
}

void ResLoader::loadGameObj(const std::string& szName, OnObject onFinish, engine::Transform* parent) {
    LoadInstance(ERT_Prefabs, szName, nullptr, std::move(onFinish), parent);
}

void ResLoader::LoadPfx(const std::string& szName, OnObject onFinish, engine::Transform* parent) {
    LoadInstance(ERT_3DPref, szName, nullptr, std::move(onFinish), parent);
}

void ResLoader::loadLoader(OnObject onFinish, engine::Transform* parent) {
    // A fixed mapping, so this load works without an entry in the tables. It may be a local
    // because LoadAsset and LoadLocal copy from it before they wait.
    const MappingInfo info{"GameLoader", "main", 0, ERT_Loader, "prefab"};
    LoadInstance(ERT_Loader, "GameLoader", &info, std::move(onFinish), parent);
}

void ResLoader::loadSeque(const std::string& szDir, OnList<engine::Texture> onFinish) {
    loadDirList<engine::Texture>(szDir, ERT_Image, std::move(onFinish));
}

// --- configuration tables ------------------------------------------------------------------------

void ResLoader::ReadCfgLoader(std::function<void()> onFinish) {
    // Nothing needs opening in local mode, where ReadCfgData reads each table from its own file.
    if (ResConfig::_bIsLoaclMode) {
        if (onFinish) onFinish();
        return;
    }
    const MappingInfo info{"", "main", 0, ERT_Config, "asset"};
    LoadAsset(
        ERT_Config, "",
        [this, onFinish](ObjectPtr o) {
            // When the bundle does not open, _cfgAB stays as it was and onFinish still runs. In
            // bundle mode this load must have finished before ReadCfgData can find a table.
            if (auto bundle = std::dynamic_pointer_cast<engine::Bundle>(o)) _cfgAB = bundle;
            if (onFinish) onFinish();
        },
        &info, typeid(engine::Bundle));
}

std::string ResLoader::CfgKey(const std::string& typeName) {
    size_t dot = typeName.find('.');
    // Cuts at the first dot: "game.ItemTable" gives "ItemTable", and "a.b.C" gives "b.C".
    return dot == std::string::npos ? typeName : typeName.substr(dot + 1);
}

// Brings a name listed by a bundle to the form LoadLocalDir uses, relative to the kind's folder
// and without extension: "assets/<root>/<kind>/ui/A.png" becomes "ui/a".
std::string ResLoader::DirKey(enResType ert, const std::string& listedName) {
    std::string key = engine::AssetPath::Lower(listedName);
    const std::string kind = engine::AssetPath::Lower(ResTypeName::name(ert)) + "/";
    for (const std::string& root : {ResConfig::updatedir, ResConfig::resdir}) {
        const std::string prefix = "assets/" + root + "/" + kind;
        // A kind without a name leaves just "/" here, and then no prefix is removed.
        if (kind.size() > 1 && key.rfind(prefix, 0) == 0) {
            key.erase(0, prefix.size());
            break;
        }
    }
    size_t dot = key.rfind('.');
    // A dot counts as the start of the extension when no slash follows it, so "v1.2/icon" stays
    // whole.
    if (dot != std::string::npos && key.find('/', dot) == std::string::npos) key.erase(dot);
    return key;
}

// Reads at once, without a callback, and parses a new asset on each call; nothing is kept here.
std::shared_ptr<engine::DataAsset> ResLoader::ReadCfgData(const std::string& key) {
    if (ResConfig::_bIsLoaclMode) {
        // Tables are loose files in development, like every other kind.
        const std::string path =
            ResConfig::szRootPath() + ResTypeName::name(ERT_Config) + "/" + key + ".asset";
        auto text = engine::FileIO::ReadAllText(path);
        if (!text) {
            engine::Log::Error("no config table " + key + " at " + path + " by LoadCfg");
            return nullptr;
        }
        return engine::DataAsset::Parse(*text, path);
    }
    // Null until ReadCfgLoader has opened the configuration bundle.
    if (!_cfgAB) return nullptr;
    std::string full = _cfgAB->Find(key, engine::AssetType::DataAsset);
    if (full.empty()) {
        engine::Log::Error("no config table " + key + " in " + _cfgAB->source() + " by LoadCfg");
        return nullptr;
    }
    std::string text;
    if (!_cfgAB->ReadText(full, text)) return nullptr;
    return engine::DataAsset::Parse(text, full);
}

// --- URL loads -----------------------------------------------------------------------------------

void ResLoader::LoadWWWScript(const std::string& szUrl, OnText onFinish) {
    OpenSyncLoadFile(ERT_Script, szUrl, [onFinish = std::move(onFinish)](ObjectPtr o) {
        auto text = std::dynamic_pointer_cast<TextAsset>(o);
        // A failed load arrives as an empty string.
        if (onFinish) onFinish(text ? text->text() : std::string());
    });
}

void ResLoader::loadWWWImage(const std::string& szUrl, OnAsset<engine::Texture> onFinish) {
    OpenSyncLoadFile(ERT_Image, szUrl, Typed<engine::Texture>(std::move(onFinish)));
}

void ResLoader::OpenSyncLoadFile(enResType ert, const std::string& url, SharpFunc onFinish,
                                 const std::string& key) {
    if (!onFinish) onFinish = [](ObjectPtr) {};
    if (!IsLooseKind(ert)) {
        engine::Log::Error("kind " + std::to_string(static_cast<int>(ert)) +
                           " cannot be read from a URL by OpenSyncLoadFile: " + url);
        onFinish(nullptr);
        return;
    }
    // The extension just picks the decoder: "png" stands for any picture format DecodingOf knows,
    // and "txt" falls through to text.
    const char* ext = ert == ERT_Image ? "png" : ert == ERT_Sound ? "ogg" : "txt";
    // Without a resource key the URL itself becomes the asset's key.
    ReadUrl(url, ext, key.empty() ? url : key, std::move(onFinish));
}

void ResLoader::ReadUrl(const std::string& url, const std::string& ext, const std::string& assetKey,
                        SharpFunc onFinish) {
    auto web = engine::WebRequest::Get(url);
    // The step holds copies, since it may run long after the caller's strings are gone. It calls
    // onFinish untested; LoadLocal and OpenSyncLoadFile make sure it is callable.
    Run([this, web, url, ext, assetKey, onFinish]() {
        if (!web->isDone()) return RoutineWait::NextFrame;
        if (!web->succeeded()) {
            ResLog::Error(web->error() + "[" + url + "]");
            onFinish(nullptr);
            return RoutineWait::Done;
        }
        DecodeBytes(ext, assetKey, web->TakeData(), onFinish);
        return RoutineWait::Done;
    });
}

// --- built-in resources ----------------------------------------------------------------------------

ResLoader::ObjectPtr ResLoader::LoadBuiltin(const std::string& szName, engine::AssetType type) {
    // Tries the type's extensions in their listed order, and the first file that exists decides.
    // The result is returned directly, with no waiting.
    std::vector<std::string> exts = engine::AssetTypes::Extensions(type);
    if (exts.empty()) exts = {"asset"};
    for (const std::string& ext : exts) {
        const std::string path = engine::Paths::ResourcesFolder() + "/" + szName + "." + ext;
        if (!engine::FileIO::Exists(path)) continue;
        auto bytes = engine::FileIO::ReadAllBytes(path);
        // A file that exists but cannot be read ends the search; later extensions are not tried.
        if (!bytes) return nullptr;
        std::string text(bytes->begin(), bytes->end());
        ObjectPtr out;
        if (ext == "png")
            out = engine::Texture::LoadFromMemory(bytes->data(), bytes->size(), path);
        else if (ext == "ogg" || ext == "wav")
            out = engine::AudioClip::LoadBytes(std::move(*bytes), szName);
        else if (ext == "prefab")
            out = engine::Template::Parse(text, path);
        else if (ext == "mat")
            out = engine::Material::Parse(text, path);
        else if (ext == "asset")
            out = engine::DataAsset::Parse(text, path);
        else
            out = std::make_shared<TextAsset>(text);
        // The asset is known by its short name, although some decoders above were given the full
        // path. A failed decode stays null and is returned as such.
        if (auto asset = std::dynamic_pointer_cast<engine::Asset>(out)) asset->setKey(szName);
        return out;
    }
    engine::Log::Error("built-in resource not found: " + szName + " (" + engine::AssetTypes::Name(type) +
                       ") by LoadResouse");
    return nullptr;
}

} // namespace resmgr
