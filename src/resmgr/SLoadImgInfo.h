#pragma once
#include <string>

#include "engine/core/Ref.h"
#include "engine/ui/Image.h"

namespace resmgr {

// One picture to show: the image's resource name (ERT_Image) and the element to fill.
struct SLoadImgInfo {
    std::string _szImgName;
    engine::Ref<engine::Image> _imgObj;

    SLoadImgInfo() = default;
    SLoadImgInfo(std::string szImgName, engine::Ref<engine::Image> imgObj)
        : _szImgName(std::move(szImgName)), _imgObj(std::move(imgObj)) {}
};

} // namespace resmgr
