#pragma once
// RFB fields are big-endian: the project's one set of word loads and stores.
#include "base/ByteOrder.h"
