/*
 * Holds the fixed names of the resource subsystem and builds its paths from them. Local-mode paths
 * start from dataPath, while the cache paths start from the engine's data folder and the package
 * paths from its packaged folder. Paths are put together anew at each call, so SetDataPath affects
 * later calls but not strings already handed out.
 */
#include "src/resmgr/ResConfig.h"

#include "engine/io/Paths.h"

namespace resmgr {
namespace {
std::string& DataPath() {
    // A static inside the function is built at first use, so it is ready even if another file's
    // static initialiser asks for it.
    static std::string path;
    return path;
}
} // namespace

bool ResConfig::_bIsLoaclMode = false;
const std::string ResConfig::DS = "/";
const std::string ResConfig::resdir = "resfile";
const std::string ResConfig::updatedir = "resfile/update";
const std::string ResConfig::szVersionFile = "VersionFile.txt";
const std::string ResConfig::szMappingFile = "NameMapping";
const std::string ResConfig::szBundelRes = "BundelRes";
const std::string ResConfig::szOutputDir = "../abOutput";
const std::string ResConfig::szAssetBundleExt = "ab";
const std::string ResConfig::szMappingTxtFile = "NameMapping.txt";
const std::vector<enResType> ResConfig::arrNoUpdateDir = {ERT_Loader, ERT_Config};
const std::string ResConfig::verfilePath = "Assets/Resources";
// Statics of one file are initialised in the order of their definitions, so verfilePath must stay
// above this line, and DS and szBundelRes above _resDir.
const std::string ResConfig::verFile = ResConfig::verfilePath + "/verAsset.asset";
const std::string ResConfig::_resDir = ResConfig::DS + ResConfig::szBundelRes;

void ResConfig::SetDataPath(const std::string& path) { DataPath() = path; }
// An empty path counts as unset and falls back to the packaged folder.
std::string ResConfig::dataPath() { return DataPath().empty() ? engine::Paths::PackagedFolder() : DataPath(); }

// With data path "/game/content" this gives "/game/content/resfile/". The folder name is written
// out here and below, so a change to resdir or updatedir must be repeated in both.
std::string ResConfig::szRootPath() { return dataPath() + "/resfile/"; }
std::string ResConfig::szUpdatePath() { return dataPath() + "/resfile/update/"; }
std::string ResConfig::_mappingFile() { return _pestDataResPath() + DS + szMappingTxtFile; }
std::string ResConfig::_pestVersionFile() { return _pestDataResPath() + DS + szVersionFile; }

std::string ResConfig::_pestPfx() { return "file://"; }
std::string ResConfig::_streamPfx() { return "file://"; }
std::string ResConfig::_streamDir() { return engine::Paths::PackagedFolder(); }
std::string ResConfig::_pestDataResPath() { return engine::Paths::DataFolder() + _resDir; }
std::string ResConfig::_streamPath() { return _streamDir() + _resDir; }

// The ".." steps out of the data path: "/game/content" leads to "/game/Execl".
std::string CfgResConfig::_szDocPath() { return ResConfig::dataPath() + "/../Execl"; }
const std::string CfgResConfig::_szCodePath = "Assets/Config/Code";
const std::string CfgResConfig::_szDataPath = "Assets/resfile/config";
const std::string CfgResConfig::_abName = "config";
const std::string CfgResConfig::_abExt = "ab";

} // namespace resmgr
