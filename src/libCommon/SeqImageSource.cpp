/*
 * Holds one loader function for the whole process and passes folder requests on to it.
 */
#include "src/libCommon/SeqImageSource.h"

#include <utility>

namespace libCommon {

SeqImageSource::LoadFunc& SeqImageSource::Installed() {
    static LoadFunc load;
    return load;
}

void SeqImageSource::Install(LoadFunc load) {
    Installed() = std::move(load);
}

bool SeqImageSource::Load(const std::string& szDir, OnImages onFinish) {
    const LoadFunc& load = Installed();
    // The emptiness test comes first because calling an empty std::function throws.
    return load && load(szDir, std::move(onFinish));
}

} // namespace libCommon
