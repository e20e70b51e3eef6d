#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "src/resmgr/SLoadImgInfo.h"

namespace resmgr {

class ResManager;
class ResLoader;

// Puts loaded pictures into UI images and makes UI objects from templates once per name. One
// exists, made and owned by the resource manager; main thread only.
class ShowRes {
public:
    using OnTexture = std::function<void(std::shared_ptr<engine::Texture>)>;

    explicit ShowRes(ResManager* resMgr);

    // Loads the image and gives the element a sprite of the whole texture (pivot centre, 100
    // pixels per unit), then calls onFinish with the texture. No element: nothing happens. A
    // missing image is logged ("Load Image not exits:" + name), the element keeps what it showed
    // and onFinish gets none.
    void ShowImg(const std::string& szName, engine::Ref<engine::Image> img, OnTexture onFinish = nullptr);
    // The images of the list strictly one after another, then onFinish (at once for an empty list).
    void LoadImgList(std::vector<SLoadImgInfo> lstImg, std::function<void()> onFinish = nullptr);
    // The component T of the one instance made for this template name: made on the first call
    // (under parent, local position 0, scale 1, a UI rectangle stretched over its parent's),
    // answered at once afterwards. Calls made while the first load runs wait for it. A missing
    // template gives an empty Ref (logged), and is tried again at the next call; so is an
    // instance that has been destroyed since.
    template <class T>
    void LoadObj(const std::string& szPrefabsName, std::function<void(engine::Ref<T>)> onLoadFinish,
                 engine::Transform* parent = nullptr) {
        LoadObjBase(
            szPrefabsName,
            [onLoadFinish = std::move(onLoadFinish)](engine::Ref<engine::GameObject> go) {
                if (onLoadFinish) onLoadFinish(go ? go->GetComponent<T>() : engine::Ref<T>{});
            },
            parent);
    }
    void LoadObjBase(const std::string& szPrefabsName,
                     std::function<void(engine::Ref<engine::GameObject>)> onLoad, engine::Transform* parent);

    ResManager* _resMgr = nullptr;
    ResLoader* _resLoader = nullptr;
    std::map<std::string, engine::Ref<engine::GameObject>> _gameObjSet;

private:
    struct ListLoad;
    std::map<std::string, std::vector<std::function<void(engine::Ref<engine::GameObject>)>>> pending_;
};

} // namespace resmgr
