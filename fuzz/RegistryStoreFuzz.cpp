// Any registry file must load without harm, and what was loaded must save and load back unchanged.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "sys/RegistryStore.h"

namespace {
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path dir = [] {
        // In memory where possible: every save syncs the file to its disk.
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
        auto d = base / ("parlevo-fuzz-registry-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        // atexit takes a plain function pointer, so the lambda can capture nothing and reads the
        // path from this static. It is built before the handler is registered, so it is destroyed
        // only after the handler has run.
        static const std::filesystem::path remove = d;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(remove, ec);
        });
        return d;
    }();
    const auto first = dir / "first", second = dir / "second";
    // The stream is a temporary that dies at the end of this statement, so the bytes are flushed
    // and the file closed before the store loads it.
    std::ofstream(first, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    plat::RegistryStore store(first);
    // The result is ignored, since arbitrary bytes may be refused; Save must succeed either way.
    store.Load();
    store.GetText("K", "v");
    if (!store.Save()) __builtin_trap();
    const std::string saved = ReadAll(first);
    // The second store works on a copy and must write back the same bytes.
    std::filesystem::copy_file(first, second, std::filesystem::copy_options::overwrite_existing);
    plat::RegistryStore again(second);
    if (!again.Load() || !again.Save() || ReadAll(second) != saved) __builtin_trap();
    return 0;
}
