#pragma once
// What a file held when it was written, and reading it back from the medium to see whether it still
// does. XXH3-128: fast enough to run beside every copy, and the drive file keeps it per copy.

#include <QString>
#include <functional>
#include <memory>

namespace platform {

struct ContentHash
{
    quint64 High = 0;
    quint64 Low = 0;
    bool Valid = false;
    bool operator==(const ContentHash &) const = default;
    // 32 lower-case hexadecimal digits; empty when not valid.
    QString Text() const;
    // The reverse of Text; not valid for anything else.
    static ContentHash FromText(const QString &text);
};

// Hashes bytes fed in pieces.
class ContentHasher
{
public:
    ContentHasher();
    ~ContentHasher();
    ContentHasher(const ContentHasher &) = delete;
    ContentHasher &operator=(const ContentHasher &) = delete;
    void Add(const void *data, size_t size);
    ContentHash Result() const;

private:
    struct State;
    std::unique_ptr<State> s_;
};

ContentHash HashBytes(const void *data, size_t size);

// Drops what the page cache holds of an open file (its dirty pages must have been flushed), so the
// next read comes from the medium and not from memory.
void DropCachedPages(int fd);

// Reads an open file from its start, from the medium (cached pages dropped before and after), and
// hashes it. progress is called with the bytes read so far after each piece; returning false
// stops the read (canceled set). False with err set on a read error.
bool HashFromMedium(int fd, ContentHash &hash, int &err, const std::function<bool(qint64)> &progress = {},
                    bool *canceled = nullptr);
// The same for the file at path (opened read-only, links followed).
bool HashFromMedium(const QString &path, ContentHash &hash, int &err, const std::function<bool(qint64)> &progress = {},
                    bool *canceled = nullptr);

} // namespace platform
