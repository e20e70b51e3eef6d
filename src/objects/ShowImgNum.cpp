/*
 * Draws an integer as a row of child images, each showing one cell of a horizontal strip texture.
 * ShowNum hides the old images, has the strip measured, then passes the digits from the lowest
 * upwards to ShowCell, which creates missing images and places them. Images and cell sprites are
 * kept, so later numbers reuse them.
 */
#include "src/objects/ShowImgNum.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "src/level/LevelLog.h"

void ShowImgNum::Reflect(engine::FieldVisitor& v) {
    Component::Reflect(v);
    v("_txture", _txture);
    v("_fPosScale", _fPosScale);
    v("_fMovePos", _fMovePos);
    v("_nNumSizeCount", _nNumSizeCount);
    // The enum travels through an int so that the visitor can read or replace it; an unknown value
    // puts the digits at x 0.
    int align = static_cast<int>(_AlignType);
    v("_AlignType", align);
    _AlignType = static_cast<enAlignType>(align);
}

bool ShowImgNum::Measure() {
    // Sizes are taken once; only a failed attempt is repeated at the next call.
    if (_bMeasured) return true;
    if (!_txture) return false;
    if (_nNumSizeCount <= 0 || _txture->width() / _nNumSizeCount <= 0 || _txture->height() <= 0) {
        LevelLog::Error("number strip of " + std::to_string(_txture->width()) + " px cannot hold " +
                        std::to_string(_nNumSizeCount) + " cells by ShowNum");
        return false;
    }
    // Whole pixels only: 105 px for 10 cells gives cells of 10 px.
    _fNumPexWidth = static_cast<float>(_txture->width() / _nNumSizeCount);
    _fNumPexHight = static_cast<float>(_txture->height());
    auto* rect = dynamic_cast<engine::RectTransform*>(&gameObject()->transform());
    _fNumHight = rect ? rect->size().y : 0.0f;
    // Keeps the cell's proportions: a cell of 10 by 16 px shown 32 high becomes 20 wide.
    _fNumWidth = _fNumHight * _fNumPexWidth / _fNumPexHight;
    _bMeasured = true;
    return true;
}

void ShowImgNum::ShowNum(int64_t nNum) {
    // A shorter number would otherwise leave digits of the longer one standing.
    for (auto& img : _lstGo)
        if (img) img->gameObject()->SetActive(false);
    if (!Measure()) {
        LevelLog::Error("'" + gameObject()->name() + "' has no usable number strip by ShowNum");
        return;
    }
    // The magnitude in unsigned arithmetic: the smallest int64 has no positive counterpart.
    const bool negative = nNum < 0;
    // Unsigned subtraction wraps round, so -5 becomes 5.
    uint64_t mag = negative ? uint64_t(0) - static_cast<uint64_t>(nNum) : static_cast<uint64_t>(nNum);
    // Zero still needs one digit. For -120 the count is 4: digits 0, 2, 1 take positions 0 to 2
    // and the sign position 3.
    int count = 1;
    if (mag != 0) {
        count = 0;
        for (uint64_t m = mag; m != 0; m /= 10)
            ++count;
        if (negative) ++count; // the sign takes a position, shown or not
    }
    int pos = 0;
    do {
        ShowCell(static_cast<int>(mag % 10), pos++, count);
        mag /= 10;
    } while (mag != 0);
    // The sign is the cell after the ten digits; a strip without it leaves that place empty.
    if (negative && _nNumSizeCount > 10) ShowCell(10, count - 1, count);
}

std::shared_ptr<engine::Sprite> ShowImgNum::CellSprite(int cell) {
    if (static_cast<int>(_cellSprites.size()) <= cell) _cellSprites.resize(cell + 1);
    auto& s = _cellSprites[cell];
    if (!s) {
        engine::PixelRect r{_fMovePos + _fNumPexWidth * static_cast<float>(cell), 0, _fNumPexWidth,
                            _fNumPexHight};
        s = engine::Sprite::Create(_txture, r, {1, 1});
    }
    return s;
}

void ShowImgNum::ShowCell(int cell, int pos, int count) {
    while (static_cast<int>(_lstGo.size()) <= pos) {
        auto go = engine::RectTransform::CreateUIObject("MyImgNumber", &gameObject()->transform());
        go->SetActive(false);
        _lstGo.push_back(go->AddComponent<engine::Image>());
    }
    engine::Ref<engine::Image> img = _lstGo[pos];
    if (!img) {
        // Someone destroyed a digit: make it anew in its place.
        auto go = engine::RectTransform::CreateUIObject("MyImgNumber", &gameObject()->transform());
        go->SetActive(false);
        img = _lstGo[pos] = go->AddComponent<engine::Image>();
    }
    img->setSprite(CellSprite(cell));
    engine::GameObject* go = img->gameObject();
    auto* rect = dynamic_cast<engine::RectTransform*>(&go->transform());
    if (rect) rect->setSizeDelta({_fNumWidth, _fNumHight});
    go->transform().setLocalScale({1, 1, 1});
    // Position 0 is the lowest digit and lies furthest right. For three digits and a step of 10, x
    // runs 10, 0, -10 when centred, 20, 10, 0 for EAT_Left and 0, -10, -20 for EAT_Right.
    const float step = _fNumWidth * _fPosScale;
    float x = 0;
    switch (_AlignType) {
    case EAT_Center:
        x = ((count - 1) * 0.5f - static_cast<float>(pos)) * step;
        break;
    case EAT_Left:
        x = static_cast<float>(count - 1 - pos) * step;
        break;
    case EAT_Right:
        x = -static_cast<float>(pos) * step;
        break;
    default:
        x = 0;
        break;
    }
    go->transform().setLocalPosition({x, 0, 1});
    go->SetActive(true);
}
