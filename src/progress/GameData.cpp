/*
 * Keeps the player's chapter progress and turns it into the stars, badges and picture names that
 * the screens show. _nCurChID is the furthest chapter opened and _nSelChID the selected one;
 * chapters count from 1, pages from 0. GetChInfo fills the progress from the server and
 * PassChapter adds to it; until one of them has stored something, star and coin queries answer 0
 * and false. A pass is kept as "coins|stars", with the coins packed eight to a byte. Page queries
 * also need SetChList, because the list's length limits the page.
 */
#include "src/progress/GameData.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <optional>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "src/libCommon/CommTrace.h"
#include "src/resmgr/ResLoader.h"

namespace {

void ReportError(const std::string& msg) {
    engine::Log::Error(msg);
    libCommon::CommTrace::Error(msg);
}

// Empty pieces are kept, so an entry's position still gives its chapter: "a__b" yields three
// parts, and an empty text yields one empty part.
std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t at = text.find(sep, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// The whole text must be a number that fits an int: "12x", " 12" and an empty text fail. On "12x"
// out is already 12, so callers must go by the result.
bool ParseInt(const std::string& text, int& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return !text.empty() && ec == std::errc() && ptr == end;
}

// Far beyond any real chapter list, small enough that page and progress arithmetic cannot overflow.
constexpr int kMaxChID = 1000000;
constexpr int kMaxPageChCount = 1000;
constexpr int kMaxStars = 3;
// The largest case is 1000000 · 1000 + 1000 = 1000001000, below the 2147483647 of a 32-bit int.
static_assert(int64_t{kMaxChID} * kMaxPageChCount + kMaxPageChCount < INT_MAX, "page arithmetic fits an int");

// The star piece of one pass entry ("coins|stars"): 0 when absent or empty, nullopt when it is
// not a number from 0 to 3.
std::optional<int> StarsOf(const std::string& entry) {
    size_t bar = entry.find('|');
    if (bar == std::string::npos || bar + 1 == entry.size()) return 0;
    int stars = 0;
    if (!ParseInt(entry.substr(bar + 1), stars) || stars < 0 || stars > kMaxStars) return std::nullopt;
    return stars;
}

} // namespace

// A null list leaves the old one in place. Null entries still count towards the pages but cannot
// be looked up, and of two entries with the same id the later one wins.
void GameData::SetChList(const std::vector<std::shared_ptr<ChapterCfg>>* lst) {
    if (!lst) return;
    _cfgLst = *lst;
    _mapChcfg.clear();
    for (auto& cfg : _cfgLst)
        if (cfg) _mapChcfg[cfg->id] = cfg;
}

std::shared_ptr<ChapterCfg> GameData::GetChCfg(int nChId) const {
    auto it = _mapChcfg.find(nChId);
    return it == _mapChcfg.end() ? nullptr : it->second;
}

std::shared_ptr<ChapterCfg> GameData::GetCurChCfg() {
    // 0 means nothing selected yet; asking for the current chapter settles the selection on 1 for
    // later calls too.
    if (_nSelChID == 0) _nSelChID = 1;
    return GetChCfg(_nSelChID);
}

void GameData::SelectCh(int nChID) {
    // A chapter that is not open yet falls back to the furthest open one: with _nCurChID 5, asking
    // for 7 selects 5. SetSelChID has no such limit.
    _nSelChID = std::clamp(std::min(nChID, _nCurChID), 0, kMaxChID);
}

void GameData::SetSelChID(int nChID) {
    if (nChID < 0 || nChID > kMaxChID) {
        ReportError("selected chapter " + std::to_string(nChID) + " out of range by SetSelChID");
        nChID = std::clamp(nChID, 0, kMaxChID);
    }
    _nSelChID = nChID;
}

// Reads "current:entry_entry_…", where the first entry belongs to chapter 1. Everything is parsed
// into locals and stored at the end, so a rejected reply leaves the earlier progress untouched.
bool GameData::ParseChInfo(const std::string& szReply) {
    size_t colon = szReply.find(':');
    int cur = 0;
    if (colon == std::string::npos || !ParseInt(szReply.substr(0, colon), cur) || cur < 0 || cur > kMaxChID) {
        ReportError("bad chapter info reply by GetChInfo: " + szReply.substr(0, 64));
        return false;
    }
    auto passInfo = Split(szReply.substr(colon + 1), '_');
    // A bad star piece costs only its own stars: the entry's coins stay usable.
    for (size_t i = 0; i < passInfo.size(); ++i) {
        if (StarsOf(passInfo[i])) continue;
        ReportError("chapter " + std::to_string(i + 1) + " has bad stars, taken as 0 by GetChInfo");
        // Bad stars imply that a bar was found, so this cuts exactly the star piece: "x|9" becomes
        // "x|0".
        passInfo[i] = passInfo[i].substr(0, passInfo[i].find('|')) + "|0";
    }
    _nCurChID = cur;
    _chPassInfo = std::move(passInfo);
    _hasPassInfo = true;
    return true;
}

void GameData::SetPageChCount(int n) {
    if (n < 1 || n > kMaxPageChCount) {
        ReportError("chapters per page must be 1 to " + std::to_string(kMaxPageChCount) + ", got " +
                    std::to_string(n) + " by SetPageChCount");
        // Never below 1, because the page calculations divide by this count.
        n = std::clamp(n, 1, kMaxPageChCount);
    }
    _nPageChCount = n;
}

int GameData::GetPageCount() const {
    int n = static_cast<int>(_cfgLst.size());
    // Rounds up so that a part-filled page counts: 21 chapters at 10 a page make 3 pages.
    return n == 0 ? 0 : (n + _nPageChCount - 1) / _nPageChCount;
}

int GameData::PageOf(int nChID) const {
    // Chapters are numbered from 1: chapter n·count is still on page n-1.
    int page = nChID < 1 ? 0 : (nChID - 1) / _nPageChCount;
    // Chapters beyond the list stay on its last page. With an empty list the result is -1, which
    // callers have to expect.
    return std::min(GetPageCount() - 1, page);
}

int GameData::GetCurPage() const {
    return PageOf(_nCurChID);
}

int GameData::GetSelectPage() const {
    return PageOf(_nSelChID);
}

int GameData::GetChXing(int nChID) const {
    if (!_hasPassInfo || nChID < 1 || static_cast<int>(_chPassInfo.size()) < nChID) return 0;
    return StarsOf(_chPassInfo[static_cast<size_t>(nChID - 1)]).value_or(0);
}

bool GameData::CoinsIsUse(int nCoinsID) const {
    if (!_hasPassInfo || _nSelChID < 1 || static_cast<int>(_chPassInfo.size()) < _nSelChID) return false;
    const std::string& entry = _chPassInfo[static_cast<size_t>(_nSelChID - 1)];
    if (entry.empty() || nCoinsID < 1) return false;
    // The coin flags stand before the bar; the stars after it must not be decoded as coins.
    auto flags = decodeCoins(entry.substr(0, entry.find('|')));
    // decodeCoins drops trailing unset flags, so a number past the end simply means a coin not
    // taken.
    if (static_cast<int>(flags.size()) < nCoinsID) return false;
    return flags[static_cast<size_t>(nCoinsID - 1)];
}

// Grades a page from 1 to 5 by its share of the possible stars. Ten chapters with 17 stars give 17
// / 30 = 0.57, which is grade 2. An empty list gets 1, which also avoids dividing by zero.
int GameData::parseBadgeInfo(const std::vector<int>& lstXinNum) {
    if (lstXinNum.empty()) return 1;
    int64_t sum = 0;
    for (int n : lstXinNum)
        sum += std::clamp(n, 0, kMaxStars);
    double x = static_cast<double>(sum) / (static_cast<double>(lstXinNum.size()) * 3.0);
    if (x <= 0.38) return 1;
    if (x <= 0.68) return 2;
    if (x <= 0.85) return 3;
    if (x <= 0.94) return 4;
    return 5;
}

GameData::SPageData GameData::GetPageData(int nPageID) const {
    SPageData pd;
    if (nPageID < 0 || nPageID > kMaxChID) {
        ReportError("page " + std::to_string(nPageID) + " out of range by GetPageData");
        nPageID = std::clamp(nPageID, 0, kMaxChID);
    }
    // With 10 chapters a page, page 2 starts at chapter 21 and the loop runs to 30. Chapters
    // without a pass add 0 stars, so the list has full length even on the last page.
    int first = nPageID * _nPageChCount + 1;
    for (int c = first; c < first + _nPageChCount; ++c)
        pd.lstXingNum.push_back(GetChXing(c));
    std::string cup = std::to_string(nPageID + 1);
    // A page is closed until its first chapter has been reached. It then has badge 0, a value
    // parseBadgeInfo never returns, and the "b" variant of the cup picture.
    if (_nCurChID < first) {
        pd.bIsOpen = false;
        pd.nHzId = 0;
        cup += "b";
    } else {
        pd.bIsOpen = true;
        pd.nHzId = parseBadgeInfo(pd.lstXingNum);
    }
    pd.szPageName = GetPageName(nPageID);
    pd.szHzName = "imgres/huiz/hz" + std::to_string(pd.nHzId);
    pd.szJbName = "imgres/jiangbei/" + cup;
    return pd;
}

std::string GameData::GetPageName(int nPageID) const {
    if (!_pageNames || _pageNames->Count() == 0 || nPageID < 0 || nPageID >= _pageNames->Count()) return "";
    return (*_pageNames)[nPageID].value;
}

// Counts the badges of each grade over the pages up to the current one and returns a level from 0
// to 3. Grades 4, 3 and 2 on three pages give 9 / 15 = 0.6, which is level 2.
int GameData::GetAttainment(std::vector<int>& huizNum) const {
    huizNum.assign(5, 0);
    int cur = GetCurPage();
    int sum = 0;
    for (int p = 0; p <= cur; ++p) {
        int g = GetPageData(p).nHzId;
        if (g > 0 && g <= 5) huizNum[static_cast<size_t>(g - 1)] += 1;
        sum += g;
    }
    // The current page is -1 without a chapter list; the max then keeps the divisor at 5 and the
    // result at 0.
    double x = static_cast<double>(sum) / (static_cast<double>(std::max(cur, 0) + 1) * 5.0);
    if (x <= 0.3) return 0;
    if (x <= 0.55) return 1;
    if (x <= 0.8) return 2;
    return 3;
}

namespace {
// Shows the whole picture on the image; the size is worked out from the texture by `fit`.
void ShowFitted(resmgr::ResLoader* loader, const std::string& szName, engine::Ref<engine::Image> img,
                std::function<engine::Vec2(float w, float h)> fit) {
    if (!loader || !img) return;
    loader->loadSprite(szName, [img, fit](std::shared_ptr<engine::Sprite> sprite) {
        // The image may have been destroyed before the sprite arrived, so it is tested again here.
        if (!img || !sprite || !sprite->texture()) return;
        const float w = static_cast<float>(sprite->texture()->width());
        const float h = static_cast<float>(sprite->texture()->height());
        if (w <= 0 || h <= 0) return;
        if (auto* rt = img->rectTransform()) rt->setSize(fit(w, h));
        img->setSprite(sprite);
    });
}

engine::Ref<engine::Image> ImageAt(engine::Transform* parent, const char* name) {
    engine::GameObject* go = parent ? parent->gameObject()->Find(name) : nullptr;
    return go ? go->GetComponent<engine::Image>() : engine::Ref<engine::Image>();
}
} // namespace

// Returns the page data at once, while the pictures may follow later. The badge keeps the given
// height and the cup the given width: for a size of 90 × 40 and 200 × 100 textures, the badge
// becomes 80 × 40 and the cup 90 × 45.
GameData::SPageData GameData::ShowCardInfo(engine::Transform* tsParent, resmgr::ResLoader* loader,
                                           int nPageID, engine::Vec2 vecImgSize) const {
    SPageData pd = GetPageData(nPageID);
    ShowFitted(loader, pd.szHzName, ImageAt(tsParent, "imgHz"), [vecImgSize](float w, float h) {
        return engine::Vec2{vecImgSize.y * w / h, vecImgSize.y};
    });
    ShowFitted(loader, pd.szJbName, ImageAt(tsParent, "imgJb"), [vecImgSize](float w, float h) {
        return engine::Vec2{vecImgSize.x, vecImgSize.x * h / w};
    });
    return pd;
}

bool GameData::toNextCh() {
    if (_nSelChID >= static_cast<int>(_cfgLst.size())) return false;
    _nSelChID += 1;
    // Moving on also opens the chapter; otherwise SelectCh would push a later selection of it
    // back.
    if (_nCurChID < _nSelChID) _nCurChID = _nSelChID;
    return true;
}

void GameData::OnCreate() {
    const svrInfo& info = *Svrinfo();
    // Only the selection comes from the session; _nCurChID is set by ParseChInfo.
    _nSelChID = std::max(info.curChID, 0);
    if (info.nPageChCount >= 1)
        SetPageChCount(info.nPageChCount);
    else
        ReportError("chapters per page missing from the session, kept " + std::to_string(_nPageChCount) +
                    " by OnCreate");
}

SSucessInfo GameData::GetSucessInfo(bool bIsEnd) {
    // Only finishing the furthest chapter opens a new one; replaying an older one changes nothing.
    // It must happen before the page and badge are worked out, as both depend on _nCurChID.
    if (bIsEnd && _nCurChID == _nSelChID) _nCurChID += 1;
    SSucessInfo info;
    std::vector<int> huiz;
    info.nBallID = GetAttainment(huiz);
    int page = GetCurPage();
    SPageData pd = GetPageData(page);
    info.nPageID = page + 1;
    info.szCurHz = pd.szHzName;
    info.szCurJb = pd.szJbName;
    info.nHzID = pd.nHzId;
    info.szPgName = pd.szPageName;
    info.szNextJb = "imgres/jiangbei/" + std::to_string(page + 2) + "b";
    // The share of the current page already passed: at 10 a page, current chapter 23 lies on page
    // 2 and gives (23 - 20 - 1) / 10 = 0.2. After the last of 20 chapters the number is 21 but the
    // page stays 1, so the result is 1.0.
    info.fProg =
        static_cast<float>(static_cast<double>(_nCurChID - page * _nPageChCount - 1) / _nPageChCount);
    return info;
}

void GameData::PassChapter(const std::vector<int>& nUseCoins, int xinNum, OnDone onFinish) {
    // Coin numbers come from the board's pieces; a wild one must not size the flag list.
    constexpr int kMaxCoin = 1024;
    int n = 0;
    for (int k : nUseCoins) {
        if (k < 1 || k > kMaxCoin)
            ReportError("coin number " + std::to_string(k) + " out of range by PassChapter");
        else
            n = std::max(n, k);
    }
    // The list reaches just to the highest valid coin: coins 1 and 3 give true, false, true.
    // Duplicates set the same flag again.
    std::vector<bool> flags(static_cast<size_t>(n), false);
    for (int k : nUseCoins)
        if (k >= 1 && k <= n) flags[static_cast<size_t>(k - 1)] = true;
    std::string passInfo = encodeCoins(flags) + "|" + std::to_string(xinNum);
    // Fixed now, because the selection may have changed by the time the reply files the pass.
    int chID = _nSelChID;
    engine::Ref<GameData> self = engine::RefTo(this);
    AddChPass(passInfo, [self, chID, passInfo, onFinish = std::move(onFinish)](const std::string&) {
        if (!self) return;
        self->StorePassInfo(chID, passInfo);
        if (onFinish) onFinish();
    });
}

void GameData::StorePassInfo(int nChID, const std::string& passInfo) {
    if (nChID < 1) {
        ReportError("pass of chapter " + std::to_string(nChID) + " not kept by PassChapter");
        return;
    }
    // Appending to a shorter list would file the pass under another chapter: fill the gap.
    if (static_cast<int>(_chPassInfo.size()) < nChID) _chPassInfo.resize(static_cast<size_t>(nChID));
    _chPassInfo[static_cast<size_t>(nChID - 1)] = passInfo;
    _hasPassInfo = true;
}

// onFinish runs only after a reply was parsed and stored; a bad reply or a failed request is just
// traced, so callers must not wait on it without another way out.
void GameData::GetChInfo(OnDone onFinish) {
    engine::Ref<GameData> self = engine::RefTo(this);
    Get(
        QueryText::Format("Start/GetChapterInfo?userID={0}", {std::to_string(UserID())}),
        [self, onFinish = std::move(onFinish)](const std::string& reply) {
            if (!self) return;
            if (!self->ParseChInfo(reply)) {
                libCommon::CommTrace::Error("GetChInfo:bad chapter info reply");
                return;
            }
            if (onFinish) onFinish();
        },
        [](const std::string& error) { libCommon::CommTrace::Error("GetChInfo:" + error); });
}

void GameData::AddChPass(const std::string& passInfo, std::function<void(const std::string&)> onFinsih) {
    Get(QueryText::Format("Start/AddChPass?userID={0}&chID={1}&passInfo={2}",
                          {std::to_string(UserID()), std::to_string(_nSelChID), passInfo}),
        std::move(onFinsih), nullptr);
}

void GameData::AddChCount() {
    Get(QueryText::Format("Start/AddChCount?userID={0}&chID={1}",
                          {std::to_string(UserID()), std::to_string(_nSelChID)}),
        nullptr, nullptr);
}

void GameData::AddAdRecord(const std::string& szSoltID, int nType) {
    // A server that never answers must not make the queue grow without end.
    if (_adRecords.size() >= kMaxAdRecords) {
        libCommon::CommTrace::Error("ad records queue full, dropped by AddAdRecord");
        return;
    }
    _adRecords.emplace_back(szSoltID, nType);
    // The front record stays queued while its request is under way. A size of 1 therefore means
    // that nothing was running; otherwise the reply in progress starts the next one.
    if (_adRecords.size() == 1) SendNextAdRecord();
}

void GameData::SendNextAdRecord() {
    if (_adRecords.empty()) return;
    const auto& [slot, type] = _adRecords.front();
    // The reply's callbacks run only while this client lives (the request belongs to it).
    auto next = [this](const std::string&) {
        if (!_adRecords.empty()) _adRecords.pop_front();
        SendNextAdRecord();
    };
    // The same callback serves success and failure, so a failed record is dropped rather than
    // retried and cannot block those behind it.
    Get(QueryText::Format("Start/AddAdRecord?szSoltID={0}&nType={1}", {slot, std::to_string(type)}), next,
        next);
}

void GameData::UserExit(OnDone onFinish) {
    auto done = [onFinish = std::move(onFinish)](const std::string&) {
        if (onFinish) onFinish();
    };
    // Leaving goes on even when the request fails, since onFinish hangs on both outcomes.
    Get(QueryText::Format("Start/UserExit?userID={0}", {std::to_string(UserID())}), done, done);
}

// Packs eight flags to a byte, the lowest bit first: coins 1 and 3 give 1 + 4 = 5, and coin 9 is
// bit 0 of the second byte.
std::string GameData::encodeCoins(const std::vector<bool>& lisCoins) {
    std::string out;
    size_t groups = (lisCoins.size() + 7) / 8;
    for (size_t g = 0; g < groups; ++g) {
        unsigned code = 0;
        for (size_t j = 0; j < 8 && g * 8 + j < lisCoins.size(); ++j)
            if (lisCoins[g * 8 + j]) code |= 1u << j;
        // An all-unset last group is left out, so a pass without coins has an empty coin part.
        if (code == 0 && g + 1 == groups) break;
        out.push_back(static_cast<char>(code));
    }
    return out;
}

std::vector<bool> GameData::decodeCoins(const std::string& szCoins) {
    std::vector<bool> flags;
    for (char ch : szCoins) {
        unsigned code = static_cast<unsigned char>(ch);
        for (int j = 0; j < 8; ++j)
            flags.push_back((code >> j) & 1u);
    }
    // Bytes always unpack to eight flags; cutting the unset tail makes the list end at the highest
    // coin taken, so 5 yields three flags.
    while (!flags.empty() && !flags.back())
        flags.pop_back();
    return flags;
}
