/*
 * Computes 128-bit XXH3 hashes of bytes, either in one call (HashBytes) or fed in pieces through
 * ContentHasher, and converts a hash to and from 32 hex digits. HashFromMedium drops the file's
 * cached pages, reads the file from offset zero in 1 MiB pieces with pread, feeds each piece to a
 * ContentHasher, then drops the pages again, so the bytes come from the medium rather than from
 * memory. The path overload only opens the file read-only and closes it around the descriptor
 * version.
 */
#include "Platform.ContentHash.h"
#include "Platform.FileNames.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace platform {

QString ContentHash::Text() const
{
    if (!Valid)
        return {};
    // Each half is zero-padded to 16 lower-case digits, high half first: High 0xab and Low 1 give
    // fourteen zeros, "ab", fifteen zeros, "1".
    return QStringLiteral("%1%2").arg(High, 16, 16, QLatin1Char('0')).arg(Low, 16, 16, QLatin1Char('0'));
}

ContentHash ContentHash::FromText(const QString &text)
{
    ContentHash h;
    if (text.size() != 32)
        return h;
    // Every character is checked before converting, so only exactly 32 hexadecimal digits of
    // either case are accepted; anything else returns a hash with Valid false.
    for (const QChar c : text)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
              || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return h;
    bool highOk = false, lowOk = false;
    h.High = text.left(16).toULongLong(&highOk, 16);
    h.Low = text.mid(16).toULongLong(&lowOk, 16);
    h.Valid = highOk && lowOk;
    return h;
}

struct ContentHasher::State
{
    XXH3_state_t state;
};

ContentHasher::ContentHasher() : s_(std::make_unique<State>())
{
    XXH3_128bits_reset(&s_->state);
}

ContentHasher::~ContentHasher() = default;

void ContentHasher::Add(const void *data, size_t size)
{
    XXH3_128bits_update(&s_->state, data, size);
}

// Digesting leaves the running state as it was, so more Add calls may follow a Result.
ContentHash ContentHasher::Result() const
{
    const XXH128_hash_t r = XXH3_128bits_digest(&s_->state);
    return {r.high64, r.low64, true};
}

ContentHash HashBytes(const void *data, size_t size)
{
    const XXH128_hash_t r = XXH3_128bits(data, size);
    return {r.high64, r.low64, true};
}

void DropCachedPages(int fd)
{
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
}

bool HashFromMedium(int fd, ContentHash &hash, int &err, const std::function<bool(qint64)> &progress, bool *canceled)
{
    constexpr size_t kBuffer = 1 << 20;
    if (canceled)
        *canceled = false;
    DropCachedPages(fd);
    std::vector<char> buffer(kBuffer);
    ContentHasher hasher;
    qint64 done = 0;
    for (;;) {
        // pread at the running offset reads from the start of the file whatever the descriptor's
        // position is, and leaves that position unchanged; EINTR repeats the same piece.
        const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            return false;
        }
        if (n == 0)
            break;
        hasher.Add(buffer.data(), size_t(n));
        done += n;
        // A cancel still returns true with the hash of the bytes read so far; only *canceled tells
        // it apart from a complete hash.
        if (progress && !progress(done)) {
            if (canceled)
                *canceled = true;
            break;
        }
    }
    // What was read back is of no use in memory, and must not answer the next check either.
    DropCachedPages(fd);
    hash = hasher.Result();
    err = 0;
    return true;
}

bool HashFromMedium(const QString &path, ContentHash &hash, int &err, const std::function<bool(qint64)> &progress,
                    bool *canceled)
{
    const int fd = ::open(NativeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        err = errno;
        return false;
    }
    const bool ok = HashFromMedium(fd, hash, err, progress, canceled);
    ::close(fd);
    return ok;
}

} // namespace platform
