#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "src/libCommon/MySingleinst.h"
#include "src/resmgr/ResHelpper.h"
#include "src/resmgr/ResLoader.h"
#include "src/resmgr/ShowRes.h"

namespace engine {
class WebRequest;
}

namespace resmgr {

// The resource update and the owner of the loader: at start it compares the resource server's
// version file with the local one, downloads new and changed bundles into the cache (a folder
// "BundelRes" in the data folder) and reads the name-mapping file into the loader's tables.
// A persistent singleton; its scene object runs every waiting routine of the resource subsystem.
//
// Downloads are made safe against a run killed at any moment: the bytes of a finished download
// are checked against the server entry's size, check code and MD5, written to a temporary file that
// is flushed and renamed over the cached file, and only then is the entry's line appended to the
// cached version file. A cached bundle therefore counts as current at a later start only when it
// is complete. A download that fails or arrives damaged changes nothing, so the next start tries
// it again.
//
// Progress texts go to the sink as "正在加载:" + text (see UpdateDownProgess).
class ResManager : public libCommon::MySingleinst<ResManager> {
public:
    BP_TYPE_NAME("resmgr.ResManager")

    using OnLoader = std::function<void(ResLoader*)>;
    // (text, fraction 0–1, file size in bytes, index: 0 for the name-mapping file and the early
    // download, 1, 2, … for the bundles of the download stage)
    using ProgressFunc =
        std::function<void(const std::string& szText, float fProg, int nFileSize, int nIndex)>;

    ResManager();

    // Runs the version stage against szUrlIPAddr (empty: local mode, loose files under
    // ResConfig::szRootPath()), opens the configuration bundle and calls onFinish with the
    // loader; with onProgFunc it runs the download stage first. False, doing nothing, when
    // onFinish is empty. A failure that stops the start is logged and onFinish is not called.
    bool Create(OnLoader onFinish, const std::string& szUrlIPAddr, ProgressFunc onProgFunc = nullptr);
    // True when the version stage left bundles to download.
    bool HaveDownFiles() const { return !_lstNeedDownAB.empty(); }
    // Downloads the remaining bundles one after another, reads the name-mapping file, tells the
    // listeners and calls onDownFinish (not called when the name-mapping file cannot be read).
    void StartDownRes(std::function<void()> onDownFinish, ProgressFunc onProgFunc);
    // Told, with the loader, when the download stage has read the name-mapping file.
    void AddLoadedEvent(OnLoader onEvent);
    // With a progress sink set: calls it with ("正在加载:" + szType, fProg, nFileSize, nParam).
    void UpdateDownProgess(const std::string& szType, float fProg, int nFileSize, int nParam);

    // Told, with the logged reason, when a stage stops the start (the server's version file
    // unreachable or without a version, the local version file or the name-mapping file
    // unreadable); that stage's completion is then not called. Lets the start-up offer a retry.
    void SetStopHandler(std::function<void(const std::string& szWhy)> onStop) { _onStop = std::move(onStop); }

    // Local mode: fills the name-mapping tables from the content folders.
    void BuildLocalMappingFile();

    // The line comparison: the entries to download, given the server's file S, the local entry
    // lines L (none when empty) and the packaged version file's text P. Writes the new
    // cached version file (its version line always, then the lines kept) and deletes cached files
    // the server no longer lists.
    std::vector<VerInfo> _CompareVerFile(const VerFileData& S, const std::vector<std::string>& L,
                                         const std::string& P);

    // The one loader (made with the manager) and the display helper (made when the version
    // stage ends; null before). Both live as long as the manager, which lives for the process.
    ResLoader* Loader = nullptr;
    ShowRes* resShow = nullptr;

    const std::string& resUrl() const { return _szResUrl; }
    const std::vector<VerInfo>& needDownList() const { return _lstNeedDownAB; }
    const std::shared_ptr<MappingTables>& mappingTables() const { return _arrABMappingInfo; }

private:
    using WebDone = std::function<void(engine::WebRequest&)>;
    using WebEachFrame = std::function<void(const engine::WebRequest&)>;

    // Runs a GET on this object's routines: eachFrame while it is not done (once at once), then onDone.
    void Fetch(const std::string& url, WebDone onDone, WebEachFrame eachFrame = nullptr);
    void RunVersionStage(std::function<void()> onDone);
    void CompareVerFile(std::shared_ptr<const VerFileData> svr,
                        std::function<void(std::vector<VerInfo>)> onDone);
    void CompareWithPackage(std::shared_ptr<const VerFileData> svr, const std::string& packText,
                            std::function<void(std::vector<VerInfo>)> onDone);
    void FinishCreate(OnLoader onFinish, ProgressFunc onProgFunc);
    void DownRes(const VerInfo& entry, int index, std::function<void()> onDone);
    void DownNext(int index, std::function<void()> onDone);
    void ReadMappingFile(std::function<void()> onDone);
    void FinishDownStage(std::function<void()> onDownFinish);
    void Stopped(const std::string& why);
    bool StoreDownload(const VerInfo& entry, const std::string& url, std::vector<uint8_t> bytes);

    std::shared_ptr<ResLoader> _loader;
    std::unique_ptr<ShowRes> _resShow;
    std::vector<OnLoader> _onCreateEvent;
    std::string _szResUrl;
    std::shared_ptr<MappingTables> _arrABMappingInfo;
    std::vector<VerInfo> _lstNeedDownAB;
    ProgressFunc _onDownProgess;
    std::function<void(const std::string&)> _onStop;
};

} // namespace resmgr
