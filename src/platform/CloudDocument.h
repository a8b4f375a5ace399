#pragma once
// The cloud copy as a JSON document (see platform/CloudSave.h), apart so that the service's
// header needs only the JSON declarations.
#include <nlohmann/json.hpp>

#include "platform/CloudSave.h"

namespace platform {

struct CloudSave::DocumentCopy final : CloudSave::Copy {
    Document document;
};

}  // namespace platform
