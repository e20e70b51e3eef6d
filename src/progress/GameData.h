#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "src/level_records/ChapterCfg.h"
#include "src/libCommon/MySingleinst.h"
#include "src/resmgr/ConfigTables.h"

namespace engine {
class Transform;
}
namespace resmgr {
class ResLoader;
}

// What the game knows of the player's progress: the chapter records, the furthest open and the
// selected chapter, the pass information of every passed chapter and the grades derived from
// it. A persistent singleton. The game-server requests it builds go out through the sender that
// the server client installs (SetSender); without one they are logged and dropped.
class GameData : public libCommon::MySingleinst<GameData> {
public:
    BP_TYPE_NAME("GameData")

    using Sender = std::function<void(const std::string& szRequest)>;

    int SelChID() const { return _nSelChID; }
    int CurChID() const { return _nCurChID; }
    const std::vector<std::shared_ptr<ChapterCfg>>& ChCfgs() const { return _cfgLst; }

    // The chapter records (ignored when null); a later record with the same id wins the index.
    void SetChList(const std::vector<std::shared_ptr<ChapterCfg>>* lst);
    // The record with that id, or null.
    std::shared_ptr<ChapterCfg> GetChCfg(int nChId) const;
    // The selected chapter's record; a selection of 0 becomes 1 first.
    std::shared_ptr<ChapterCfg> GetCurChCfg();
    // Selects nChID, at most the furthest open chapter.
    void SelectCh(int nChID);
    // The selection that a fresh session or the home scene sets directly; a value outside
    // 0..the chapter bound is logged and clamped.
    void SetSelChID(int nChID);

    // The chapter information reply "cur:pass_pass_…". A reply without ":" or whose first piece
    // is not a chapter number from 0 to the bound is logged and changes nothing; answers whether it
    // was taken. A pass entry whose stars are not 0..3 is logged and kept with 0 stars.
    bool ParseChInfo(const std::string& szReply);

    // Session values (from the session record once the server client has opened it).
    void SetUserID(uint64_t qwUserID) { _qwUserID = qwUserID; }
    uint64_t UserID() const { return _qwUserID; }
    // Chapters per page, 1 to 1000 (a value outside is logged and clamped).
    void SetPageChCount(int n);
    int PageChCount() const { return _nPageChCount; }

    // Tables set by the home scene's loading step.
    void SetTcolorSet(std::shared_ptr<resmgr::TcolorsCfgSet> set) { _tcolorSet = std::move(set); }
    // The teleport colours; null until set.
    const std::shared_ptr<resmgr::TcolorsCfgSet>& tcolorSet() const { return _tcolorSet; }
    void SetPageNames(std::shared_ptr<resmgr::PageNameCfgSet> set) { _pageNames = std::move(set); }

    int GetPageCount() const;
    int GetCurPage() const;
    int GetSelectPage() const;
    int GetChXing(int nChID) const;
    // Coin nCoinsID (1-based) of the selected chapter was taken in an earlier pass.
    bool CoinsIsUse(int nCoinsID) const;
    static int parseBadgeInfo(const std::vector<int>& lstXinNum);
    struct SPageData {
        std::string szPageName, szHzName, szJbName;
        int nHzId = 0;
        bool bIsOpen = false;
        std::vector<int> lstXingNum;
    };
    SPageData GetPageData(int nPageID) const;
    std::string GetPageName(int nPageID) const;
    // Shows the page's badge on the child "imgHz" of tsParent (fitted to height vecImgSize.y) and
    // its cup on "imgJb" (fitted to width vecImgSize.x) once their images arrive; answers the
    // page data at once.
    SPageData ShowCardInfo(engine::Transform* tsParent, resmgr::ResLoader* loader, int nPageID,
                           engine::Vec2 vecImgSize) const;
    // Achievement level 0–3; huizNum receives the count of open pages per badge grade (5 entries).
    int GetAttainment(std::vector<int>& huizNum) const;

    // Reports that the selected chapter is being played ("Start/AddChCount?userID=…&chID=…").
    void AddChCount();

    void SetSender(Sender sender) { _sender = std::move(sender); }

    // The coin part of pass information, both ways: flag k-1 stands for coin k.
    static std::string encodeCoins(const std::vector<bool>& lisCoins);
    static std::vector<bool> decodeCoins(const std::string& szCoins);

private:
    void Send(const std::string& szRequest);
    int PageOf(int nChID) const;

    int _nCurChID = 0;
    int _nSelChID = 0;
    std::vector<std::string> _chPassInfo;
    bool _hasPassInfo = false;
    std::vector<std::shared_ptr<ChapterCfg>> _cfgLst;
    std::map<int, std::shared_ptr<ChapterCfg>> _mapChcfg;
    std::shared_ptr<resmgr::PageNameCfgSet> _pageNames;
    std::shared_ptr<resmgr::TcolorsCfgSet> _tcolorSet;
    uint64_t _qwUserID = 0;
    int _nPageChCount = 10;
    Sender _sender;
};
