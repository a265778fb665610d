#include "sys/Protect.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <vector>

#include "sys/Paths.h"

namespace plat {

namespace {

constexpr std::string_view kPrefix = "sbx1$";
constexpr const char* kKeyFileName = "user.key";
constexpr int kBase64 = sodium_base64_VARIANT_ORIGINAL;

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

// Moves all size bytes through read or write, resuming after interruptions.
template <class Io, class Byte>
bool TransferAll(Io io, int fd, Byte* data, size_t size) {
    for (size_t done = 0; done < size;) {
        ssize_t n = io(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, unsigned char* out, size_t size) {
    unsigned char extra;
    return TransferAll(::read, fd, out, size) && ::read(fd, &extra, 1) == 0;  // the file holds one key only
}

std::optional<Key> ReadKey(const std::filesystem::path& file) {
    // Never through a link, and a FIFO in its place does not block (it is refused below).
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    Key key;
    struct stat st {};
    // Only a regular file of this user that nobody else can read is trusted.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
              (st.st_mode & 077) == 0 && ReadAll(fd, key.data(), key.size());
    ::close(fd);
    if (!ok) {
        sodium_memzero(key.data(), key.size());
        return std::nullopt;
    }
    return key;
}

// The user's key; made on first use. Two processes making it at once agree on one: the key is written to
// a temporary file that is then linked to its name, which fails when another process got there first.
std::optional<Key> UserKey() {
    if (sodium_init() < 0) return std::nullopt;
    const std::filesystem::path folder = DataFolder();
    if (folder.empty()) return std::nullopt;
    const std::filesystem::path file = folder / kKeyFileName;
    if (auto key = ReadKey(file)) return key;
    if (::access(file.c_str(), F_OK) == 0) return std::nullopt;  // present but unusable: never replace it

    Key key;
    crypto_secretbox_keygen(key.data());
    std::string pattern = (folder / (std::string(kKeyFileName) + ".tmpXXXXXX")).string();
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) return std::nullopt;
    bool ok = ::fchmod(fd, 0600) == 0 && TransferAll(::write, fd, key.data(), key.size()) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    const bool linked = ok && ::link(pattern.c_str(), file.c_str()) == 0;
    const bool lostRace = ok && !linked && errno == EEXIST;
    ::unlink(pattern.c_str());
    sodium_memzero(key.data(), key.size());
    if (!linked && !lostRace) return std::nullopt;
    return ReadKey(file);
}

}  // namespace

bool IsProtectedText(std::string_view text) {
    return text.substr(0, kPrefix.size()) == kPrefix;
}

std::optional<std::string> ProtectForUser(std::string_view secret) {
    std::optional<Key> key = UserKey();
    if (!key) return std::nullopt;
    std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + secret.size());
    unsigned char* nonce = box.data();
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(box.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(secret.data()), secret.size(), nonce,
                          key->data());
    sodium_memzero(key->data(), key->size());
    std::string text(sodium_base64_ENCODED_LEN(box.size(), kBase64), '\0');
    sodium_bin2base64(text.data(), text.size(), box.data(), box.size(), kBase64);
    text.resize(text.find('\0'));
    return std::string(kPrefix) + text;
}

std::optional<std::string> UnprotectForUser(std::string_view text) {
    if (!IsProtectedText(text)) return std::nullopt;
    text.remove_prefix(kPrefix.size());
    std::vector<unsigned char> box(text.size() / 4 * 3 + 3);
    size_t boxLength = 0;
    if (sodium_base642bin(box.data(), box.size(), text.data(), text.size(), nullptr, &boxLength, nullptr,
                          kBase64) != 0 ||
        boxLength < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
        return std::nullopt;
    }
    std::optional<Key> key = UserKey();
    if (!key) return std::nullopt;
    const size_t cipherLength = boxLength - crypto_secretbox_NONCEBYTES;
    std::string secret(cipherLength - crypto_secretbox_MACBYTES, '\0');
    const bool ok = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(secret.data()),
                                               box.data() + crypto_secretbox_NONCEBYTES, cipherLength,
                                               box.data(), key->data()) == 0;
    sodium_memzero(key->data(), key->size());
    if (!ok) return std::nullopt;
    return secret;
}

}  // namespace plat
