// The version file and the name-mapping file as they come from the resource server.
#include "fuzz/FuzzSupport.h"
#include "src/resmgr/ResHelpper.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = fuzz::Text(data, size);
    resmgr::VerFileData ver;
    // Only text that parses is searched and written back; the formatted text is parsed once more,
    // without comparing the two results.
    if (resmgr::ResHelpper::PraseVerFile(text, ver)) {
        for (const auto& entry : ver.lstEntries())
            ver.Find(resmgr::ResHelpper::GetLocalFileName(entry));
        resmgr::VerFileData again;
        resmgr::ResHelpper::PraseVerFile(resmgr::ResHelpper::FormatVerFile(ver), again);
    }
    // The same bytes are tried as a mapping file, whether or not they parsed above.
    resmgr::MappingTables tables;
    resmgr::ResHelpper::ParseMappingFile(text, tables);
    return 0;
}
