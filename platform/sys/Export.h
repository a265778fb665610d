#pragma once
// Symbols of the platform libraries that other deliverables call.
#define PLATFORM_API __attribute__((visibility("default")))
