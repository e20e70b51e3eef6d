// Values typed into the level editor's panel: each line "field=value" goes to a record field, a
// chapter setting or a parameter; whatever is taken, the chapter written from it reads back as
// the same records.
#include <cstdlib>
#include <sstream>

#include "engine/serialize/DataAsset.h"
#include "fuzz/FuzzSupport.h"
#include "src/editor/ChapterWriter.h"
#include "src/editor/FieldCheck.h"
#include "src/level_records/ChapterCfg.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    engine::DataAsset::Register<ChapterCfg>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ChapterCfg cfg;
    ChapterData rec;
    rec.nType = 1 + static_cast<int>(size % 17);
    std::istringstream in(fuzz::Text(data, size));
    for (std::string line; std::getline(in, line);) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string field = line.substr(0, eq), value = line.substr(eq + 1);
        FieldCheck::SetRecordField(rec, field, value);
        FieldCheck::SetSetting(cfg, field, value);
        FieldCheck::SetParam(rec, field, value);
    }
    cfg.dataSet.push_back(rec);
    const std::string text = ChapterWriter::ToText(cfg);
    auto back = engine::DataAsset::ParseAs<ChapterCfg>(text, "fuzz editor");
    if (!back || back->dataSet.size() != 1 || back->dataSet[0].szParams != rec.szParams ||
        back->dataSet[0].szName != rec.szName || ChapterWriter::ToText(*back) != text)
        std::abort();
    return 0;
}
