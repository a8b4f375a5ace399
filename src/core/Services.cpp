#include "core/Services.h"

#include "core/SaveStore.h"
#include "platform/Art.h"
#include "platform/CloudSave.h"

namespace core {

Services::Services() {
    // The order the process-wide instances come up in: the cloud copy, then the store that
    // uploads to it, then the engine whose scenes use both.
    platform::CloudSave::Instance();
    SaveStore::Instance();
    engine_ = std::make_unique<platform::Engine>();
}

Services::~Services() {
    // The scene ends first: its components may still save or report while they are destroyed.
    engine_.reset();
    platform::Art::ClearCache();
}

}  // namespace core
