#pragma once
#include <string>
#include <vector>

#include "src/resmgr/ResType.h"

namespace resmgr {

// Names and paths of the resource subsystem. On the desktop both URL prefixes are "file://"
// followed by an absolute path; the package is the game's packaged folder and the cache lies in
// its data folder.
class ResConfig {
public:
    static bool _bIsLoaclMode;
    static const std::string DS;
    static const std::string resdir;
    static const std::string updatedir;
    static const std::string szVersionFile;
    static const std::string szMappingFile;
    static const std::string szBundelRes;
    static const std::string szOutputDir;
    static const std::string szAssetBundleExt;
    static std::string szRootPath();   // local-mode content root, ends with "/"
    static std::string szUpdatePath(); // local-mode update-content root, ends with "/"
    static const std::string szMappingTxtFile;
    static const std::vector<enResType> arrNoUpdateDir;
    static const std::string verfilePath;
    static const std::string verFile;
    static const std::string _resDir;
    static std::string _mappingFile();
    static std::string _pestVersionFile();

    static std::string _pestPfx();
    static std::string _streamPfx();
    static std::string _streamDir();
    static std::string _pestDataResPath();
    static std::string _streamPath();

    // The "data path" of the local mode: the folder that holds resfile/ (the repo's content/).
    static void SetDataPath(const std::string& path);
    static std::string dataPath();
};

// Content-side names of the configuration tables.
class CfgResConfig {
public:
    static std::string _szDocPath();
    static const std::string _szCodePath;
    static const std::string _szDataPath;
    static const std::string _abName;
    static const std::string _abExt;
};

} // namespace resmgr
