#include <kelvo/Uuid.h>

#include <pthread.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <system_error>

namespace Kelvo::Core {

namespace {

// The operating system's random GUID: 16 bytes from the kernel's generator,
// stamped as a version-4, RFC 4122 variant UUID.
struct Guid {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    unsigned char data4[8];
};

void fillRandom(unsigned char* buffer, std::size_t length) {
    std::size_t filled = 0;
    while (filled < length) {
        const ssize_t got = getrandom(buffer + filled, length - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            // Never fall back to a predictable identifier.
            throw std::system_error(errno, std::generic_category(), "Failed to obtain randomness for a UUID");
        }
        filled += static_cast<std::size_t>(got);
    }
}

// Randomness drawn from the kernel in blocks: a load creates an identifier
// per object, and one system call per identifier would dominate its cost. Each
// byte is handed out once and wiped from the pool as it leaves. A forked child
// starts from an empty pool, so parent and child never share identifiers.
class RandomPool {
public:
    static RandomPool& instance() {
        static RandomPool* pool = [] {
            // Lives until exit: the fork handlers use it. The pool is locked
            // across a fork so that the child never inherits a held lock.
            auto* created = new RandomPool();
            pthread_atfork([] { instance().mutex.lock(); }, [] { instance().mutex.unlock(); },
                           [] {
                               RandomPool& pool = instance();
                               std::memset(pool.bytes, 0, sizeof pool.bytes);
                               pool.available = 0;
                               pool.mutex.unlock();
                           });
            return created;
        }();
        return *pool;
    }

    void take(unsigned char* out, std::size_t length) {
        std::lock_guard<std::mutex> lock(mutex);
        if (available < length) {
            fillRandom(bytes, sizeof bytes);
            available = sizeof bytes;
        }
        unsigned char* from = bytes + (sizeof bytes - available);
        std::memcpy(out, from, length);
        std::memset(from, 0, length);
        available -= length;
    }

private:
    std::mutex mutex;
    unsigned char bytes[4096];
    std::size_t available = 0;
};

Guid createGuid() {
    unsigned char bytes[16];
    RandomPool::instance().take(bytes, sizeof bytes);
    Guid guid{};
    guid.data1 = (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8) |
                 bytes[3];
    guid.data2 = std::uint16_t((bytes[4] << 8) | bytes[5]);
    guid.data3 = std::uint16_t((((bytes[6] & 0x0F) | 0x40) << 8) | bytes[7]);
    guid.data4[0] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    for (int i = 1; i < 8; ++i) guid.data4[i] = bytes[8 + i];
    return guid;
}

}  // namespace

std::string generateUuid() {
    const Guid guid = createGuid();
    // 8-4-4-4-12 lower-case hex digits.
    unsigned char bytes[16];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(guid.data1 >> (24 - 8 * i));
    bytes[4] = static_cast<unsigned char>(guid.data2 >> 8);
    bytes[5] = static_cast<unsigned char>(guid.data2);
    bytes[6] = static_cast<unsigned char>(guid.data3 >> 8);
    bytes[7] = static_cast<unsigned char>(guid.data3);
    for (int i = 0; i < 8; ++i) bytes[8 + i] = guid.data4[i];
    static const char digits[] = "0123456789abcdef";
    std::string text(36, '-');
    std::size_t at = 0;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) ++at;
        text[at++] = digits[bytes[i] >> 4];
        text[at++] = digits[bytes[i] & 0x0F];
    }
    return text;
}

}  // namespace Kelvo::Core
