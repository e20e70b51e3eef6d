/*
 * Brings the resource cache in line with a server's version list, downloads what differs and fills
 * the name tables that the loader reads. Create picks between local content and the server path.
 * On the server path each stage is a callback handed to the next through Fetch: version list,
 * comparison, one early bundle, configuration, remaining bundles, name mapping. A failed list or
 * mapping ends the chain in Stopped, while a failed bundle is only logged. The cached version file
 * records what is held locally: the comparison rewrites it and each stored download appends to it,
 * in that order.
 */
#include "src/resmgr/ResManager.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/io/FileIO.h"
#include "engine/web/Url.h"
#include "engine/web/WebRequest.h"
#include "src/libCommon/SeqImageSource.h"
#include "src/resmgr/MD5Helper.h"
#include "src/resmgr/ResConfig.h"
#include "src/resmgr/ResLog.h"

namespace resmgr {

using engine::RoutineWait;

namespace {

#if defined(__ANDROID__)
constexpr bool kIsPhone = true;
#else
constexpr bool kIsPhone = false;
#endif

constexpr const char* kProgressPrefix = "正在加载:";
constexpr const char* kMappingText = "映射文件";
constexpr const char* kLocalText = "本地资源";
// Local mode has nothing to download, so its progress runs over this many frames, 0.05 a frame.
constexpr int kLocalSteps = 20;

// A plain path for FileIO; a web request for the same file needs the _pestPfx() prefix in front.
std::string CachePath(const std::string& localName) {
    return ResConfig::_pestDataResPath() + ResConfig::DS + localName;
}

std::string PackageUrl(const std::string& localName) {
    return ResConfig::_streamPfx() + ResConfig::_streamPath() + ResConfig::DS + localName;
}

// The version of a version file's text and its lines after the first.
void SplitVersionText(const std::string& text, std::string& version, std::vector<std::string>& entries) {
    // The first line is consumed even when it can't be read as a version. The version is then
    // empty, which never equals the server's, because RunVersionStage refuses an empty one.
    std::vector<std::string> lines = ResHelpper::SplitLines(text);
    version.clear();
    entries.clear();
    if (lines.empty()) return;
    if (!ResHelpper::ReadVersionLine(lines[0], version)) version.clear();
    entries.assign(lines.begin() + 1, lines.end());
}

// The content side writes the whole file's MD5 as 16 bytes of lower-case hex without leading
// zeros; any other text in that field is no digest we could compare.
bool CarriesDigest(const std::string& md5) {
    // Each byte gives one or two digits: 0a ff is written "aff". Sixteen bytes therefore take 16
    // characters at the least and 32 at the most.
    if (md5.size() < 16 || md5.size() > 32) return false;
    return std::all_of(md5.begin(), md5.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// "a/b/c.png" gives "c.png"; a path ending in a slash gives an empty name, which the callers skip.
std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// The tables are shared with the loader by pointer. Later stages replace the contents in place and
// never the pointer, so a holder of it sees the new names.
ResManager::ResManager() : _arrABMappingInfo(std::make_shared<MappingTables>()) {
    _loader = std::make_shared<ResLoader>(this, _arrABMappingInfo);
    Loader = _loader.get();
    // Frame animations read their folders through the newest manager's loader; one that has
    // gone answers that there is no loader.
    libCommon::SeqImageSource::Install(
        [loader = std::weak_ptr<ResLoader>(_loader)](const std::string& szDir,
                                                     libCommon::SeqImageSource::OnImages onFinish) {
            // The installed function holds only a weak reference, so it doesn't keep the loader
            // alive; the lock does so just for this call.
            std::shared_ptr<ResLoader> l = loader.lock();
            if (!l) return false;
            l->loadSeque(szDir, std::move(onFinish));
            // True says that a loader took the request, not that images were found.
            return true;
        });
}

// Without a receiver the report is dropped. Create clears the receiver and StartDownRes sets it,
// so the early bundle of the version stage reports to nobody.
void ResManager::UpdateDownProgess(const std::string& szType, float fProg, int nFileSize, int nParam) {
    if (_onDownProgess) _onDownProgess(kProgressPrefix + szType, fProg, nFileSize, nParam);
}

// Listeners are called when the download stage ends. Create empties the list, so they have to be
// added after it was called.
void ResManager::AddLoadedEvent(OnLoader onEvent) {
    if (onEvent) _onCreateEvent.push_back(std::move(onEvent));
}

// Polls the request once a frame until it is done. onDone also runs for a failed request, so
// callers must test succeeded() first.
void ResManager::Fetch(const std::string& url, WebDone onDone, WebEachFrame eachFrame) {
    auto web = engine::WebRequest::Get(url);
    engine::Routine::Step step = [web, onDone, eachFrame]() {
        if (!web->isDone()) {
            // Called only while the request is still running: one that is done at the first look
            // reports no progress, and the last report may be below 1.
            if (eachFrame) eachFrame(*web);
            return RoutineWait::NextFrame;
        }
        if (onDone) onDone(*web);
        return RoutineWait::Done;
    };
    // The first poll happens right here. If the request is already done, onDone has run before
    // Fetch returns and no routine is started.
    RoutineWait wait = step();
    if (wait != RoutineWait::Done)
        engine::Routine::Start(engine::RefTo<engine::Object>(this), std::move(step), wait);
}

// --- start ---------------------------------------------------------------------------------------

bool ResManager::Create(OnLoader onFinish, const std::string& szUrlIPAddr, ProgressFunc onProgFunc) {
    // False is returned only for a missing callback. True means no more than started; a later
    // failure arrives through Stopped.
    if (!onFinish) return false;
    // An empty address selects local mode except on Android, where the server path is taken
    // regardless. StartDownRes reads this flag again later.
    ResConfig::_bIsLoaclMode = szUrlIPAddr.empty() && !kIsPhone;
    _onDownProgess = nullptr;
    engine::Log::Info("res Url:" + szUrlIPAddr);
    _onCreateEvent.clear();
    if (ResConfig::_bIsLoaclMode) {
        // Local mode has no mapping stage after the downloads, so the tables must be full before
        // FinishCreate hands out the loader.
        BuildLocalMappingFile();
        FinishCreate(std::move(onFinish), std::move(onProgFunc));
        return true;
    }
    // The version file and the bundles are both requested below this address, so it has to be set
    // before the version stage starts.
    _szResUrl = szUrlIPAddr;
    RunVersionStage([this, onFinish, onProgFunc] { FinishCreate(onFinish, onProgFunc); });
    return true;
}

// Ends the start-up chain: callers return right after it without running their callback, so
// Create's onFinish isn't reached.
void ResManager::Stopped(const std::string& why) {
    if (_onStop) _onStop(why);
}

void ResManager::FinishCreate(OnLoader onFinish, ProgressFunc onProgFunc) {
    // resShow is a plain pointer to what _resShow owns and must be set again whenever the owner is
    // replaced.
    _resShow = std::make_unique<ShowRes>(this);
    resShow = _resShow.get();
    Loader->ReadCfgLoader([this, onFinish, onProgFunc] {
        // Without a progress function the start ends here. The pending bundles stay in
        // _lstNeedDownAB until StartDownRes is called.
        if (!onProgFunc) {
            onFinish(Loader);
            return;
        }
        StartDownRes([this, onFinish] { onFinish(Loader); }, onProgFunc);
    });
}

void ResManager::RunVersionStage(std::function<void()> onDone) {
    const std::string url = _szResUrl + ResConfig::DS + ResConfig::szVersionFile;
    Fetch(url, [this, url, onDone](engine::WebRequest& web) {
        if (!web.succeeded()) {
            ResLog::Error(web.error() + url);
            Stopped(web.error() + url);
            return;
        }
        // Shared, because the comparison goes on in callbacks that run after this one has
        // returned.
        auto svr = std::make_shared<VerFileData>();
        int rejected = 0;
        // A list that fails to parse is reset to an empty one, so the version test below stops the
        // start for both cases.
        if (!ResHelpper::PraseVerFile(web.text(), *svr, &rejected)) {
            ResLog::Error("svr Version File error");
            *svr = VerFileData{};
        }
        // An unreadable cached or packaged version also comes out empty. If the server's could be
        // empty too, the two would compare equal and a stale cache would count as current.
        if (svr->szVersion.empty()) {
            engine::Log::Error("the resource server's version file names no version: " + url);
            Stopped("svr Version File error");
            return;
        }
        // Entries the server's list lost would count as dropped, and their cached files go:
        // a damaged list is not acted on.
        if (rejected > 0) {
            engine::Log::Error("the resource server's version file has " + std::to_string(rejected) +
                               " unusable entry lines: " + url);
            Stopped("svr Version File error");
            return;
        }
        CompareVerFile(svr, [this, onDone](std::vector<VerInfo> list) {
            // The loading screen and the tables are needed before the progress screen can show.
            auto early = std::find_if(list.begin(), list.end(), [](const VerInfo& v) {
                return v.nType == ERT_Loader || v.nType == ERT_Config;
            });
            if (early == list.end()) {
                _lstNeedDownAB = std::move(list);
                onDone();
                return;
            }
            // Copied before the erase, which invalidates the iterator.
            VerInfo first = *early;
            list.erase(early);
            // Stored before the early download starts, because onDone may lead straight to
            // StartDownRes, which works through this list.
            _lstNeedDownAB = std::move(list);
            // Index 0 marks the early bundle; DownNext counts the others from 1. onDone runs even
            // if this download fails.
            DownRes(first, 0, onDone);
        });
    });
}

// --- compare -------------------------------------------------------------------------------------

void ResManager::CompareVerFile(std::shared_ptr<const VerFileData> svr,
                                std::function<void(std::vector<VerInfo>)> onDone) {
    engine::FileIO::CreateDirectory(ResConfig::_pestDataResPath());
    const std::string cached = ResConfig::_pestVersionFile();
    const std::string packUrl = PackageUrl(ResConfig::szVersionFile);
    // Three cases follow. With no cached list, the package's list is the local state. A cached
    // list of the server's version is used as it is. A cached list of another version is dropped,
    // and the package's list is used again.
    if (!engine::FileIO::Exists(cached)) {
        Fetch(packUrl, [this, svr, onDone](engine::WebRequest& pack) {
            if (!pack.succeeded()) {
                ResLog::Error("CompareVerFile:" + pack.error());
                Stopped("CompareVerFile:" + pack.error());
                return;
            }
            CompareWithPackage(svr, pack.text(), onDone);
        });
        return;
    }
    Fetch(ResConfig::_pestPfx() + cached, [this, svr, onDone, cached, packUrl](engine::WebRequest& web) {
        if (!web.succeeded()) {
            ResLog::Error("CompareVerFile:" + web.error());
            Stopped("CompareVerFile:" + web.error());
            return;
        }
        // Shared, because the nested callback needs both after this one and its request are gone.
        auto vC = std::make_shared<std::string>();
        auto cachedLines = std::make_shared<std::vector<std::string>>();
        SplitVersionText(web.text(), *vC, *cachedLines);
        // From here the old list lives only in cachedLines, until _CompareVerFile writes the new
        // file. A start that ends in between leaves no cached list, and the next one begins from
        // the package's.
        engine::FileIO::Delete(cached);
        Fetch(packUrl, [this, svr, onDone, vC, cachedLines](engine::WebRequest& pack) {
            if (!pack.succeeded()) {
                ResLog::Error("CompareVerFile:" + pack.error());
                Stopped("CompareVerFile:" + pack.error());
                return;
            }
            const std::string packText = pack.text();
            if (*vC != svr->szVersion) {
                // Another version's cache: whatever it holds under the package's names goes.
                std::string vP;
                std::vector<std::string> packLines;
                SplitVersionText(packText, vP, packLines);
                // _CompareVerFile looks at a cached file before it looks at the package. A
                // leftover of another version would fail the check code there and force a download
                // of a bundle the package already holds.
                for (const std::string& line : packLines) {
                    VerInfo v;
                    if (!line.empty() && ResHelpper::ParseVerLine(line, v))
                        engine::FileIO::Delete(CachePath(ResHelpper::GetLocalFileName(v)));
                }
                CompareWithPackage(svr, packText, onDone);
                return;
            }
            onDone(_CompareVerFile(*svr, *cachedLines, packText));
        });
    });
}

// Treats the package's list as the local state. If its version isn't the server's, no line of it
// counts and every server entry is downloaded.
void ResManager::CompareWithPackage(std::shared_ptr<const VerFileData> svr, const std::string& packText,
                                    std::function<void(std::vector<VerInfo>)> onDone) {
    std::string vP;
    std::vector<std::string> lines;
    SplitVersionText(packText, vP, lines);
    if (vP != svr->szVersion) {
        ResLog::Error("szVersion:" + vP + " != szSvrVfileVersion" + svr->szVersion);
        lines.clear();
    }
    onDone(_CompareVerFile(*svr, lines, packText));
}

// Splits the server's entries into those held locally, whose lines go to the new cached version
// file, and those returned for download. Say the server lists a, b and c, and L holds a unchanged
// and b with an older MD5: the file gets a's line, and b and c are returned.
std::vector<VerInfo> ResManager::_CompareVerFile(const VerFileData& S, const std::vector<std::string>& L,
                                                 const std::string& P) {
    std::vector<VerInfo> down;
    // The pointer leads to the raw line in L, so that a kept entry is written back exactly as it
    // was read.
    std::vector<std::pair<const std::string*, VerInfo>> local;
    local.reserve(L.size());
    for (const std::string& line : L) {
        VerInfo v;
        if (!line.empty() && ResHelpper::ParseVerLine(line, v)) local.emplace_back(&line, std::move(v));
    }
    // The version line is written even when nothing local counts: downloads append to this file,
    // and without it the next start would take the whole cache for another version's.
    std::string text = "version:" + S.szVersion + "\n";
    const std::vector<VerInfo>& svr = S.lstEntries();
    std::vector<char> taken(svr.size(), 0); // by position in S: decided by a local line
    if (!local.empty()) {
        // Answers whether the package holds the server's content for a bundle with no cached file.
        // If a name is repeated, its last line counts.
        std::unordered_map<std::string, std::string> PK; // local file name -> MD5 text
        std::string vP;
        std::vector<std::string> packLines;
        SplitVersionText(P, vP, packLines);
        PK.reserve(packLines.size());
        for (const std::string& line : packLines) {
            VerInfo v;
            if (!line.empty() && ResHelpper::ParseVerLine(line, v))
                PK[ResHelpper::GetLocalFileName(v)] = std::move(v.szMd5);
        }
        for (const auto& [raw, l] : local) {
            const std::string n = ResHelpper::GetLocalFileName(l);
            const std::string c = CachePath(n);
            const VerInfo* s = S.Find(n);
            // The server no longer lists this bundle: its cached file goes, and its line isn't
            // carried over.
            if (!s) {
                if (engine::FileIO::Exists(c)) engine::FileIO::Delete(c);
                continue;
            }
            // The pointer difference is the entry's index, which holds only while Find returns a
            // pointer into the very array that svr refers to.
            char& decided = taken[static_cast<size_t>(s - svr.data())];
            if (decided) continue; // a repeated line: the first one decided
            // Marked before the outcome is known, so the final loop doesn't add an entry that is
            // already pushed below.
            decided = 1;
            bool keep = false;
            if (s->szMd5 == l.szMd5) {
                if (engine::FileIO::Exists(c)) {
                    // Equal MD5 texts only show that the lists agree. The check code is computed
                    // from the file itself, so a damaged file is downloaded again.
                    const std::string code = ResHelpper::GetFileCheckCode(c);
                    keep = code == s->szCkCode;
                    if (!keep) engine::Log::Info("teststeest:" + code + ",," + s->szCkCode);
                } else {
                    // With no cached file the bundle has to come from the package, so it is kept
                    // only if the package lists the same MD5.
                    auto pk = PK.find(n);
                    keep = pk != PK.end() && pk->second == s->szMd5;
                }
            }
            if (keep) {
                text += *raw;
                text += '\n';
            } else {
                down.push_back(*s);
            }
        }
    }
    // Must be written before the downloads begin, because each of them appends its line here. A
    // failed write is logged and the download list is still returned.
    if (!engine::FileIO::WriteAllText(ResConfig::_pestVersionFile(), text))
        engine::Log::Error("cannot write the cached version file " + ResConfig::_pestVersionFile());
    // Entries with no local line come last, in server order, after those whose local copy was
    // found outdated.
    for (size_t i = 0; i < svr.size(); ++i)
        if (!taken[i]) down.push_back(svr[i]);
    return down;
}

// --- download ------------------------------------------------------------------------------------

void ResManager::DownRes(const VerInfo& entry, int index, std::function<void()> onDone) {
    const std::string file = ResHelpper::GetLocalFileName(entry);
    // Only the file name is escaped; escaping the whole address would also change its separators.
    const std::string url = _szResUrl + ResConfig::DS + engine::Url::Escape(file);
    const std::string text = "资源包->" + std::to_string(entry.nType) + "." + entry.szABName;
    Fetch(
        url,
        [this, entry, url, onDone](engine::WebRequest& web) {
            // A failed bundle doesn't stop the chain. No line is recorded for it, so the next
            // start finds it missing from the cached list and requests it again.
            if (!web.succeeded())
                engine::Log::Error(web.error() + ":" + url);
            else
                StoreDownload(entry, url, web.TakeData());
            if (onDone) onDone();
        },
        [this, text, entry, index](const engine::WebRequest& web) {
            // The size shown is the one the version file gives, not the bytes received so far.
            UpdateDownProgess(text, web.progress(), entry.nFileSize, index);
        });
}

bool ResManager::StoreDownload(const VerInfo& entry, const std::string& url, std::vector<uint8_t> bytes) {
    // A transfer the transport took for complete may still be short or wrong (a proxy or server
    // that closed early without announcing a length): such bytes must never be cached as current.
    const std::string code = ResHelpper::GetCheckCode(bytes.data(), bytes.size());
    if (bytes.size() != static_cast<size_t>(entry.nFileSize) || code != entry.szCkCode) {
        engine::Log::Error("download damaged: " + std::to_string(bytes.size()) + " bytes, check code " +
                           code + ", the version file says " + std::to_string(entry.nFileSize) + " bytes, " +
                           entry.szCkCode + ":" + url);
        return false;
    }
    if (CarriesDigest(entry.szMd5)) {
        // If the digest can't be computed, the text stays empty. It then differs from any value
        // CarriesDigest accepts, and the download is refused.
        MD5Helper::Digest digest{};
        const std::string md5 = MD5Helper::ComputeDigest(bytes.data(), bytes.size(), digest)
                                    ? ResHelpper::DigestToText(digest)
                                    : "";
        if (md5 != entry.szMd5) {
            engine::Log::Error("download damaged: MD5 " + md5 + ", the version file says " + entry.szMd5 +
                               ":" + url);
            return false;
        }
    } else {
        engine::Log::Warning("the version file gives no MD5 for " + url +
                             ", checked by size and check code only");
    }
    const std::string path = CachePath(ResHelpper::GetLocalFileName(entry));
    engine::Log::Info("downfile====>(url)" + url);
    engine::Log::Info("downfile====>()" + path);
    engine::FileIO::CreateDirectory(ResConfig::_pestDataResPath());
    // Temporary file, flushed, renamed over the old one: the cached file is the old or the new
    // bundle, never a part of one.
    if (!engine::FileIO::WriteAllBytes(path, bytes)) {
        engine::Log::Error("cannot store the download:" + url);
        return false;
    }
    const std::string line = ResHelpper::FormatVerLine(entry);
    // Without this line the next start treats the bundle as missing, so a failed append counts as
    // a failed download even though the file is in place.
    if (line.empty() || !engine::FileIO::AppendAllText(ResConfig::_pestVersionFile(), line + "\n")) {
        engine::Log::Error("cannot record the download in the cached version file:" + url);
        return false;
    }
    return true;
}

void ResManager::StartDownRes(std::function<void()> onDownFinish, ProgressFunc onProgFunc) {
    _onDownProgess = std::move(onProgFunc);
    if (ResConfig::_bIsLoaclMode) {
        // The counter is shared so that it keeps its value between frames, even if the routine
        // copies the function.
        auto step = std::make_shared<int>(0);
        engine::Routine::Start(engine::RefTo<engine::Object>(this), [this, step, onDownFinish] {
            ++*step;
            // The cast avoids integer division: the first frame reports 1/20 = 0.05 and the
            // twentieth 1.0, after which the stage ends.
            UpdateDownProgess(kLocalText, static_cast<float>(*step) / kLocalSteps, 0, 0);
            if (*step < kLocalSteps) return RoutineWait::NextFrame;
            FinishDownStage(onDownFinish);
            return RoutineWait::Done;
        });
        return;
    }
    // The mapping is read after the last download because ReadMappingFile prefers a cached copy,
    // and downloads write into the cache.
    DownNext(1, [this, onDownFinish] {
        ReadMappingFile([this, onDownFinish] { FinishDownStage(onDownFinish); });
    });
}

// Downloads one bundle at a time, each completion starting the next. With two entries it runs with
// index 1 and 2, and the call with index 3 finds the list empty and runs onDone.
void ResManager::DownNext(int index, std::function<void()> onDone) {
    if (_lstNeedDownAB.empty()) {
        onDone();
        return;
    }
    VerInfo entry = _lstNeedDownAB.front();
    DownRes(entry, index, [this, index, onDone] {
        // The entry is removed whether or not its download succeeded, otherwise a failing one
        // would be repeated forever. The test guards the erase if the list was emptied meanwhile.
        if (!_lstNeedDownAB.empty()) _lstNeedDownAB.erase(_lstNeedDownAB.begin());
        DownNext(index + 1, onDone);
    });
}

void ResManager::ReadMappingFile(std::function<void()> onDone) {
    UpdateDownProgess(kMappingText, 0.0f, 0, 0);
    const std::string cached = ResConfig::_mappingFile();
    // A cached mapping file takes precedence; the package's copy is used only when there is none.
    const std::string url = engine::FileIO::Exists(cached) ? ResConfig::_pestPfx() + cached
                                                           : PackageUrl(ResConfig::szMappingTxtFile);
    Fetch(url, [this, url, onDone](engine::WebRequest& web) {
        if (!web.succeeded()) {
            engine::Log::Error(web.error() + ":ReadMappingFile");
            Stopped(web.error() + ":ReadMappingFile");
            return;
        }
        UpdateDownProgess(kMappingText, 0.5f, 0, 0);
        // Read aside first: a file that names nothing leaves the tables as they were.
        MappingTables read;
        // A count of zero stops the start, since no resource could be found by name.
        if (ResHelpper::ParseMappingFile(web.text(), read) == 0) {
            engine::Log::Error("the name-mapping file names no resource: " + url + ":ReadMappingFile");
            Stopped("the name-mapping file names no resource:ReadMappingFile");
            return;
        }
        *_arrABMappingInfo = std::move(read);
        UpdateDownProgess(kMappingText, 1.0f, 0, 0);
        onDone();
    });
}

void ResManager::FinishDownStage(std::function<void()> onDownFinish) {
    // Works on a copy, so a listener may call AddLoadedEvent without disturbing the loop; one
    // added that way isn't called in this round. The list isn't emptied, so a second download
    // stage calls the listeners again.
    std::vector<OnLoader> listeners = _onCreateEvent;
    for (auto& listener : listeners)
        listener(Loader);
    if (onDownFinish) onDownFinish();
}

// --- local mode ----------------------------------------------------------------------------------

void ResManager::BuildLocalMappingFile() {
    // Each kind gets a fresh table that replaces the old one, so names whose files have gone
    // disappear.
    for (int kind = 0; kind < ERT_MAX; ++kind) {
        MappingTable table;
        auto add = [&table, kind](const std::string& kindDir, const std::string& file,
                                  const std::string& bundle, int flag) {
            // Cuts the kind folder and the slash after it. For the folder "r/Icon",
            // "r/Icon/ui/a.png" becomes "ui/a.png", which is entered as name "ui/a" with extension
            // "png".
            std::string rel = file.substr(kindDir.size() + 1);
            const std::string base = BaseName(rel);
            if (base.empty() || base[0] == '.') return;
            size_t dot = rel.rfind('.');
            // A dot in a folder name is no extension: in "v1.2/a" the last dot is at 2, before the
            // base name at 5, so the extension is empty.
            std::string ext =
                dot == std::string::npos || dot < rel.size() - base.size() ? "" : rel.substr(dot + 1);
            // Left in, "a.png.meta" would enter the table as a resource named "a.png".
            if (ext == "meta") return;
            std::string name = ext.empty() ? rel : rel.substr(0, dot);
            MappingInfo info{name, bundle, flag, kind, ext};
            // emplace keeps an existing entry. As names carry no extension, "a.png" and "a.jpg" in
            // one folder collide, and the one listed first wins.
            if (!table.emplace(name, info).second)
                engine::Log::Error("local content names " + ResTypeName::name(kind) + "/" + name +
                                   " twice; the first one counts");
        };
        // The order decides: the update folder is read first, so its files win over those of the
        // same name in the root folder. The flag records which of the two a file came from.
        const std::pair<std::string, int> roots[] = {{ResConfig::szUpdatePath(), 1},
                                                     {ResConfig::szRootPath(), 0}};
        for (const auto& [root, flag] : roots) {
            const std::string kindDir = root + ResTypeName::name(kind);
            if (!engine::FileIO::DirectoryExists(kindDir)) continue;
            for (const std::string& sub : engine::FileIO::ListDirectories(kindDir)) {
                // The first folder level gives the bundle name, and files at any depth below it
                // belong to that bundle.
                const std::string bundle = BaseName(sub);
                if (bundle.empty() || bundle[0] == '.') continue;
                for (const std::string& f : engine::FileIO::ListFiles(sub, true))
                    add(kindDir, f, bundle, flag);
            }
            // Not recursive, because the subfolders were handled above. Files lying directly in
            // the kind folder go to the bundle "main".
            for (const std::string& f : engine::FileIO::ListFiles(kindDir, false))
                add(kindDir, f, "main", flag);
        }
        (*_arrABMappingInfo)[kind] = std::move(table);
    }
}

} // namespace resmgr
