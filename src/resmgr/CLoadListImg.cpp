/*
 * Gathers pairs of image name and image element, then passes the whole list to the resource
 * manager's display. The display pointer is read once, in the constructor, so a builder made
 * before the manager has one does not pick it up later.
 */
#include "src/resmgr/CLoadListImg.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "src/resmgr/ResManager.h"
#include "src/resmgr/ShowRes.h"

namespace resmgr {

CLoadListImg::CLoadListImg(engine::Transform* parent) {
    if (ResManager* mgr = ResManager::Instance()) resShow = mgr->resShow;
    if (parent) _tsParent = engine::RefTo(parent);
}

void CLoadListImg::AddImg(const std::string& szName, const std::string& szComName,
                          engine::Transform* parent) {
    engine::Transform* root = parent ? parent : _tsParent.Get();
    if (!root) return;
    engine::Transform* child = root->Find(szComName);
    if (!child) return;
    engine::Ref<engine::Image> img = child->gameObject()->GetComponent<engine::Image>();
    if (!img) return;
    AddImg(szName, img);
}

void CLoadListImg::AddImg(const std::string& szName, engine::Ref<engine::Image> img) {
    _lstImgInfo.emplace_back(szName, std::move(img));
}

void CLoadListImg::Show(std::function<void()> onFinish) {
    // The callback still runs when nothing can be shown, so a caller that continues in onFinish is
    // not left waiting.
    if (!resShow) {
        engine::Log::Error(
            "no resource display yet (the resource manager has not started) by CLoadListImg.Show");
        if (onFinish) onFinish();
        return;
    }
    resShow->LoadImgList(_lstImgInfo, std::move(onFinish));
}

} // namespace resmgr
