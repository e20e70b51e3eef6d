#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/Texture.h"
#include "src/objects/enAlignType.h"

namespace engine {
class Image;
class Sprite;
} // namespace engine

// Shows an integer with digit pictures cut from one texture strip: _nNumSizeCount cells of equal
// width side by side, cell d the digit d, cell 10 (when there is one) the minus sign. Sits on a
// UI object whose rectangle height is the digit height.
//
// Template fields: "_txture" (texture key), "_fPosScale", "_fMovePos" (texture pixels),
// "_nNumSizeCount", "_AlignType" (enAlignType as int).
class ShowImgNum : public engine::Component {
public:
    BP_TYPE_NAME("ShowImgNum")

    std::shared_ptr<engine::Texture> _txture;
    float _fPosScale = 1.0f;
    float _fMovePos = 0.0f;
    int32_t _nNumSizeCount = 10;
    enAlignType _AlignType = EAT_Center;

    // Shows nNum (any 64-bit value). Without a strip nothing is shown (logged).
    void ShowNum(int64_t nNum);

    // Size of one shown digit (canvas units) and of one cell (texture pixels), once measured.
    float numWidth() const { return _fNumWidth; }
    float numHeight() const { return _fNumHight; }
    float cellPixelWidth() const { return _fNumPexWidth; }
    // The digit images by position from the right-most digit.
    const std::vector<engine::Ref<engine::Image>>& images() const { return _lstGo; }

    void Reflect(engine::FieldVisitor& v) override;

private:
    bool Measure();
    void ShowCell(int cell, int pos, int count);
    std::shared_ptr<engine::Sprite> CellSprite(int cell);

    float _fNumWidth = 0, _fNumHight = 0;
    float _fNumPexWidth = 0, _fNumPexHight = 0;
    bool _bMeasured = false;
    std::vector<engine::Ref<engine::Image>> _lstGo;
    std::vector<std::shared_ptr<engine::Sprite>> _cellSprites;
};
