#pragma once
// The version of the system's display layer, as the main window checks it at start-up.
#include <string>

namespace plat {
class RegistryStore;
}

// The second dot-separated number of the text value "Version" of "SOFTWARE\Microsoft\DirectX" in the
// registry store ("4.09.00.0904" gives 9); 0 when the key or the value is missing or longer than 63 bytes.
int GetDirectXVersion();
int GetDirectXVersion(const plat::RegistryStore& store);

// The second dot-separated number of a version text; 0 when it has none.
int ParseDirectXVersion(const std::string& text);
