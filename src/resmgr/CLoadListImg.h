#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/ui/Image.h"
#include "src/resmgr/SLoadImgInfo.h"

namespace resmgr {

class ShowRes;

// A throw-away builder for a window's pictures: pairs of image name and the image element found
// by child name under the window, shown one after another by Show.
class CLoadListImg {
public:
    // `parent`: the default node under which elements are looked up; may be null.
    explicit CLoadListImg(engine::Transform* parent = nullptr);

    // The element is the image on child (or child path) szComName of `parent`, or of the default
    // parent when `parent` is null. Nothing is added when there is no parent, no such child, or
    // no image on it.
    void AddImg(const std::string& szName, const std::string& szComName, engine::Transform* parent = nullptr);
    void AddImg(const std::string& szName, engine::Ref<engine::Image> img);
    const std::vector<SLoadImgInfo>& GetImgList() const { return _lstImgInfo; }
    void Show(std::function<void()> onFinish = nullptr);

    std::vector<SLoadImgInfo> _lstImgInfo;
    ShowRes* resShow = nullptr;
    engine::Ref<engine::Transform> _tsParent;
};

} // namespace resmgr
