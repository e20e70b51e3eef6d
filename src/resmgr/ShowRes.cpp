/*
 * Fills UI images with loaded textures and keeps one live instance per template name. Both jobs
 * hand the request to the loader and finish in its callback. An image list is walked by a small
 * shared object that asks for the next picture once the previous one has reported back. Template
 * requests look in the instance cache first and otherwise join a table of waiting callbacks, so
 * one load serves every caller that arrives meanwhile.
 */
#include "src/resmgr/ShowRes.h"

#include "engine/render/Sprite.h"
#include "engine/ui/RectTransform.h"
#include "src/resmgr/ResLoader.h"
#include "src/resmgr/ResLog.h"
#include "src/resmgr/ResManager.h"

namespace resmgr {

// Kept alive by the callback it passes to ShowImg, since LoadImgList gives up its own pointer on
// return.
struct ShowRes::ListLoad : std::enable_shared_from_this<ListLoad> {
    ShowRes* owner = nullptr;
    std::vector<SLoadImgInfo> list;
    size_t next = 0;
    std::function<void()> done;

    void Next() {
        if (next >= list.size()) {
            if (done) done();
            return;
        }
        const SLoadImgInfo& info = list[next++];
        auto self = shared_from_this();
        if (!info._imgObj) {
            // ShowImg ignores a missing element entirely; the list must still go on.
            Next();
            return;
        }
        owner->ShowImg(info._szImgName, info._imgObj,
                       [self](std::shared_ptr<engine::Texture>) { self->Next(); });
    }
};

ShowRes::ShowRes(ResManager* resMgr) : _resMgr(resMgr), _resLoader(resMgr ? resMgr->Loader : nullptr) {}

void ShowRes::ShowImg(const std::string& szName, engine::Ref<engine::Image> img, OnTexture onFinish) {
    if (!img || !_resLoader) return;
    _resLoader->loadImage(szName, [szName, img, onFinish](std::shared_ptr<engine::Texture> tex) {
        if (!tex) {
            ResLog::Error("Load Image not exits:" + szName);
        } else if (engine::Image* element = img.Get()) {
            element->setSprite(engine::Sprite::Create(
                tex,
                engine::PixelRect{0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())},
                {0.5f, 0.5f}, 100.0f));
        }
        // Runs for a missing texture or a vanished element too; ListLoad relies on that to move
        // on.
        if (onFinish) onFinish(tex);
    });
}

void ShowRes::LoadImgList(std::vector<SLoadImgInfo> lstImg, std::function<void()> onFinish) {
    auto load = std::make_shared<ListLoad>();
    load->owner = this;
    load->list = std::move(lstImg);
    load->done = std::move(onFinish);
    load->Next();
}

void ShowRes::LoadObjBase(const std::string& szPrefabsName,
                          std::function<void(engine::Ref<engine::GameObject>)> onLoad,
                          engine::Transform* parent) {
    if (auto it = _gameObjSet.find(szPrefabsName); it != _gameObjSet.end()) {
        if (it->second) {
            if (onLoad) onLoad(it->second);
            return;
        }
        // The instance has been destroyed since, so its entry goes and the load below makes a new
        // one.
        _gameObjSet.erase(it);
    }
    auto& waiting = pending_[szPrefabsName];
    waiting.push_back(std::move(onLoad));
    // Only the first caller starts a load; a second one for the same name makes the size 2 and
    // just waits.
    if (waiting.size() > 1 || !_resLoader) return;
    engine::Ref<engine::Transform> parentRef =
        parent ? engine::RefTo(parent) : engine::Ref<engine::Transform>{};
    // Kept apart from the reference, so that a parent destroyed during the load can be told from
    // none given.
    const bool hasParent = parent != nullptr;
    _resLoader->loadPrefab(
        szPrefabsName, [this, szPrefabsName, parentRef, hasParent](std::shared_ptr<engine::Template> tpl) {
            engine::Ref<engine::GameObject> go;
            if (!tpl)
                ResLog::Error("template not found:" + szPrefabsName + " by LoadObj");
            else
                go = ResLoader::InstantiateLoaded(*tpl, parentRef, hasParent);
            if (go) {
                if (auto* rect = dynamic_cast<engine::RectTransform*>(&go->transform())) {
                    rect->setOffsetMin({0, 0});
                    rect->setOffsetMax({0, 0});
                }
                _gameObjSet[szPrefabsName] = go;
            }
            // Taken out of the table before any is called, so a callback may ask for the same name
            // again without disturbing this loop.
            auto callbacks = std::move(pending_[szPrefabsName]);
            pending_.erase(szPrefabsName);
            for (auto& cb : callbacks)
                if (cb) cb(go);
        });
}

} // namespace resmgr
