#pragma once
// The single fog cell lives beside the cleaner that shares its soft tiles.
#include "map/CleanerBlack.h"
