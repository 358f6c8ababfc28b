/*
 * Computes the SHA-256 digests by which a resumed run is matched with the recorded one. Both
 * functions feed their parts to a Digest in a fixed order and take its hex once at the end. The
 * order and the separators are part of the stored value: change them and runs already in the
 * record no longer match.
 */
#include "cli/RunIdentity.h"

#include "base/FileDescriptor.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <openssl/evp.h>
#include <stdexcept>
#include <unistd.h>

namespace telvoro::cli {
namespace {

class Digest {
public:
    Digest() : m_context(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
        if (!m_context || EVP_DigestInit_ex(m_context.get(), EVP_sha256(), nullptr) != 1) {
            throw std::bad_alloc();
        }
    }
    void add(std::string_view bytes) {
        EVP_DigestUpdate(m_context.get(), bytes.data(), bytes.size());
    }
    [[nodiscard]] std::string hex() {
        std::array<unsigned char, EVP_MAX_MD_SIZE> value{};
        unsigned int size = 0;
        // Finishes the context, so hex() is called once, after the last add().
        EVP_DigestFinal_ex(m_context.get(), value.data(), &size);
        constexpr std::string_view kDigits = "0123456789abcdef";
        std::string text;
        for (unsigned int i = 0; i < size; ++i) {
            // High half first: the byte 0xAF gives 'a', then 'f'. The 32 bytes of SHA-256 make 64
            // characters.
            text.push_back(kDigits[value[i] >> 4U]);
            text.push_back(kDigits[value[i] & 0xFU]);
        }
        return text;
    }

private:
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> m_context;
};

[[noreturn]] void cannotRead(const std::string& path) {
    throw std::runtime_error("Can't read " + path + ": " + std::strerror(errno));
}

} // namespace

std::string listDigest(const std::vector<std::string>& phones,
                       const std::optional<std::string>& listFile) {
    Digest digest;
    for (const std::string& phone : phones) {
        digest.add(phone);
        // The line end keeps the numbers apart: without it "12", "3" and "1", "23" would give the
        // same digest.
        digest.add("\n");
    }
    if (listFile) {
        const FileDescriptor file(::open(listFile->c_str(), O_RDONLY | O_CLOEXEC));
        if (!file) {
            cannotRead(*listFile);
        }
        std::array<char, 64 * 1024> buffer;
        for (;;) {
            const ssize_t got = ::read(file.get(), buffer.data(), buffer.size());
            // A signal interrupted the read before any data came, so it is tried again and not
            // reported as an error.
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                cannotRead(*listFile);
            }
            if (got == 0) {
                break;
            }
            digest.add({buffer.data(), static_cast<std::size_t>(got)});
        }
    }
    return digest.hex();
}

std::string textDigest(std::string_view windows1251, bool russian, bool flash) {
    Digest digest;
    digest.add(windows1251);
    // Both options are always added, so each pair has its own ending: Russian without Flash adds a
    // line end and "10".
    digest.add(russian ? "\n1" : "\n0");
    digest.add(flash ? "1" : "0");
    return digest.hex();
}

} // namespace telvoro::cli
