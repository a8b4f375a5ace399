#include "core/Services.h"

#include "core/SaveStore.h"
#include "platform/Art.h"
#include "platform/CloudSave.h"
#include "platform/Services.h"

namespace core {

using platform::Installed;

Services::Services() {
    // The cloud service, then the store that uploads to it, then the engine whose scenes use both.
    cloud_ = std::make_unique<platform::CloudSave>();
    Installed<platform::CloudSave>::instance = cloud_.get();
    store_ = std::make_unique<SaveStore>(*cloud_);
    Installed<SaveStore>::instance = store_.get();
    engine_ = std::make_unique<platform::Engine>();
}

Services::~Services() {
    // The scene ends first: its components may still save or report while they are destroyed.
    engine_.reset();
    platform::Art::ClearCache();
    // The store writes what waits and lets go of the cloud's events.
    store_.reset();
    Installed<SaveStore>::instance = nullptr;
    // The cloud finishes the transfers asked for, and its thread ends, before the run returns.
    cloud_->WaitIdle();
    cloud_.reset();
    Installed<platform::CloudSave>::instance = nullptr;
}

}  // namespace core
