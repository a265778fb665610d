/*
 * Fills a caller's table of fixed-size slots with capture device names, substituting a default
 * name rather than skipping a device, so that slot numbers keep matching positions in the device
 * listing.
 */
#include "base/EnumVideoDevices.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/CodePageInfo.h"
#include "base/StringUtil.h"
#include "sys/CodePage.h"

bool EnumVideoDevices(char (*names)[256], int slots, int* count, const std::filesystem::path& deviceDir,
                      const plat::VideoNodeQuery& query) {
    if (!count || (slots > 0 && !names)) return false;
    std::optional<std::vector<std::string>> devices = plat::ListVideoCaptureDevices(deviceDir, query);
    if (!devices) return false;
    const int system = CodePageInfo::Instance().SystemCodePage();
    int listed = 0;
    for (const std::string& utf8 : *devices) {
        if (listed >= slots) break;
        std::optional<std::string> name = plat::Utf8ToCodePage(system, utf8);
        // 255 bytes leave room for the terminator, and a name with an embedded NUL would be cut
        // short by c_str().
        if (!name || name->empty() || name->size() > 255 || name->find('\0') != std::string::npos)
            name = kDefaultVideoDeviceName;
        SafeStrCopy(names[listed], 256, name->c_str());
        ++listed;
    }
    *count = listed;
    return true;
}
