#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "src/level_records/ChapterCfg.h"
#include "src/net/BaseHttp.h"
#include "src/net/svrInfo.h"
#include "src/progress/SPageData.h"
#include "src/progress/SSucessInfo.h"
#include "src/resmgr/ConfigTables.h"

namespace engine {
class Transform;
}
namespace resmgr {
class ResLoader;
}

// What the game knows of the player's progress: the chapter records, the furthest open and the
// selected chapter, the pass information of every passed chapter and the grades derived from
// it. It is also the game-server client: a persistent singleton whose session (Create) carries
// the player's number, the selection to start from and the chapters per page. Progress lives on
// the server only; without a session its requests are logged and dropped.
class GameData : public BaseHttp<GameData, svrInfo> {
public:
    BP_TYPE_NAME("GameData")

    using SPageData = ::SPageData;
    using OnDone = std::function<void()>;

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
    // Moves the selection to the next chapter (the furthest open one follows); false on the last
    // chapter record, changing nothing.
    bool toNextCh();

    // The chapter information reply "cur:pass_pass_…". A reply without ":" or whose first piece
    // is not a chapter number from 0 to the bound is logged and changes nothing; answers whether it
    // was taken. A pass entry whose stars are not 0..3 is logged and kept with 0 stars.
    bool ParseChInfo(const std::string& szReply);

    // The player's number on the server: the session's qwUserID, 0 before the session.
    int32_t UserID() const { return Svrinfo() ? Svrinfo()->qwUserID : 0; }
    // Chapters per page, 1 to 1000 (a value outside is logged and clamped).
    void SetPageChCount(int n);
    int PageChCount() const { return _nPageChCount; }

    // Tables set by the home scene's loading step.
    void SetTcolorSet(std::shared_ptr<resmgr::TcolorsCfgSet> set) { _tcolorSet = std::move(set); }
    // The teleport colours; null until set.
    const std::shared_ptr<resmgr::TcolorsCfgSet>& tcolorSet() const { return _tcolorSet; }
    void SetPageNames(std::shared_ptr<resmgr::PageNameCfgSet> set) { _pageNames = std::move(set); }
    void SetBadgeCfg(std::shared_ptr<resmgr::BadgeCfgSet> set) { _badgeCfg = std::move(set); }
    void SetAttCfg(std::shared_ptr<resmgr::AttainmentCfgSet> set) { _attCfg = std::move(set); }

    int GetPageCount() const;
    int GetCurPage() const;
    int GetSelectPage() const;
    int GetChXing(int nChID) const;
    // Coin nCoinsID (1-based) of the selected chapter was taken in an earlier pass.
    bool CoinsIsUse(int nCoinsID) const;
    static int parseBadgeInfo(const std::vector<int>& lstXinNum);
    SPageData GetPageData(int nPageID) const;
    std::string GetPageName(int nPageID) const;
    // Shows the page's badge on the child "imgHz" of tsParent (fitted to height vecImgSize.y) and
    // its cup on "imgJb" (fitted to width vecImgSize.x) once their images arrive; answers the
    // page data at once.
    SPageData ShowCardInfo(engine::Transform* tsParent, resmgr::ResLoader* loader, int nPageID,
                           engine::Vec2 vecImgSize) const;
    // Achievement level 0–3; huizNum receives the count of open pages per badge grade (5 entries).
    int GetAttainment(std::vector<int>& huizNum) const;

    // What the success window shows. bIsEnd after a pass of the furthest open chapter opens the
    // next one (kept).
    SSucessInfo GetSucessInfo(bool bIsEnd);

    // --- server requests (replies and errors arrive on later frames) ----------------------------
    // Records the selected chapter as passed with these coins (numbers from 1) and stars: sends
    // the pass information and, once the server has answered, stores it for the chapter the
    // request named and calls onFinish. A failed request changes nothing and calls nothing.
    void PassChapter(const std::vector<int>& nUseCoins, int xinNum, OnDone onFinish);
    // Fetches the furthest open chapter and the pass information; onFinish only on success (a
    // failure is logged as "GetChInfo:" and the error text).
    void GetChInfo(OnDone onFinish);
    // Sends pass information for the selected chapter; onFinsih gets the reply text.
    void AddChPass(const std::string& passInfo, std::function<void(const std::string&)> onFinsih);
    // Reports that the selected chapter is being played ("Start/AddChCount?userID=…&chID=…").
    void AddChCount();
    // Reports an advert event of a slot: 0 loaded, 1 shown, 2 clicked, 3 skipped. Records go one
    // at a time, each after the last one's reply or error, so the server stores them in order.
    void AddAdRecord(const std::string& szSoltID, int nType);
    // Reports that the player leaves; onFinish on the reply and on an error alike.
    void UserExit(OnDone onFinish);

    // The coin part of pass information, both ways: flag k-1 stands for coin k.
    static std::string encodeCoins(const std::vector<bool>& lisCoins);
    static std::vector<bool> decodeCoins(const std::string& szCoins);

protected:
    // The session is open: select the chapter the player was last on and take the page size.
    void OnCreate() override;

private:
    int PageOf(int nChID) const;
    // Stores pass information of chapter nChID (from 1), padding the list with empty entries.
    void StorePassInfo(int nChID, const std::string& passInfo);
    void SendNextAdRecord();

    int _nCurChID = 0;
    int _nSelChID = 0;
    std::vector<std::string> _chPassInfo;
    bool _hasPassInfo = false;
    std::vector<std::shared_ptr<ChapterCfg>> _cfgLst;
    std::map<int, std::shared_ptr<ChapterCfg>> _mapChcfg;
    std::shared_ptr<resmgr::PageNameCfgSet> _pageNames;
    std::shared_ptr<resmgr::TcolorsCfgSet> _tcolorSet;
    std::shared_ptr<resmgr::BadgeCfgSet> _badgeCfg;
    std::shared_ptr<resmgr::AttainmentCfgSet> _attCfg;
    int _nPageChCount = 10;
    // Ad records not yet answered; the first is in flight.
    std::deque<std::pair<std::string, int>> _adRecords;
    static constexpr size_t kMaxAdRecords = 256;
};
