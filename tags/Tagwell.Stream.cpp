/*
 * Builds the stream helpers only on the virtual Read, Write, Seek and Size, so they work on any
 * stream, the buffered one included. The file stream wraps a POSIX descriptor, retries interrupted
 * calls and throws EStreamError on other failures. The memory stream keeps its position within
 * 0..Size, so its reads stop at the end and its writes extend the data without gaps.
 * OpenFileForReading turns every failure into null.
 */
#include "Tagwell.Stream.h"
#include "Platform.FileNames.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Bulk copies move through a fixed scratch buffer of this size.
constexpr int64_t CopyChunk = 64 * 1024;

QString SystemText(int error)
{
    // The system's text for the error, decoded from the local encoding.
    return QString::fromLocal8Bit(std::strerror(error));
}
} // namespace

int64_t TStream::ReadZeroFilled(void *buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    std::memset(buffer, 0, size_t(count));
    return Read(buffer, count);
}

void TStream::ReadBuffer(void *buffer, int64_t count)
{
    // count <= 0 reads nothing and never throws; any short read throws.
    if (count > 0 && Read(buffer, count) != count)
        throw EStreamError(QStringLiteral("Stream read error"));
}

void TStream::WriteBuffer(const void *buffer, int64_t count)
{
    if (count > 0 && Write(buffer, count) != count)
        throw EStreamError(QStringLiteral("Stream write error"));
}

int64_t TStream::CopyFrom(TStream &source, int64_t count)
{
    if (count <= 0)
        return 0;
    // A fixed stack buffer, so count never drives an allocation.
    char chunk[8192];
    int64_t done = 0;
    while (done < count) {
        const int64_t want = std::min<int64_t>(sizeof chunk, count - done);
        const int64_t got = source.Read(chunk, want);
        if (got <= 0)
            break;
        WriteBuffer(chunk, got);
        done += got;
        // A short read marks the source's end. Example: count 20000 with 10000 bytes left reads
        // 8192, then 1808, and returns 10000.
        if (got < want)
            break;
    }
    return done;
}

QByteArray TStream::ReadBytes(int64_t count)
{
    QByteArray result;
    if (count <= 0)
        return result;
    // Never trust count for the allocation: it may come from a size field. Grow only as far as
    // the stream can actually deliver.
    const int64_t left = std::max<int64_t>(0, Size() - Position());
    const int64_t want = std::min(count, left);
    int64_t done = 0;
    while (done < want) {
        const int64_t piece = std::min<int64_t>(CopyChunk, want - done);
        // The array grows at most 64 KiB ahead of the bytes actually read.
        result.resize(qsizetype(done + piece));
        const int64_t got = Read(result.data() + done, piece);
        if (got <= 0)
            break;
        done += got;
        if (got < piece)
            break;
    }
    // Trims the array to what arrived.
    result.resize(qsizetype(done));
    return result;
}

// ---------------------------------------------------------------------------------------------

TFileStream::TFileStream(const QString &fileName, TMode mode) : FFileName(fileName)
{
    const QByteArray path = platform::NativeName(fileName);
    // O_CLOEXEC keeps the descriptor out of child processes.
    int flags = O_CLOEXEC;
    switch (mode) {
    case fmOpenRead: flags |= O_RDONLY; break;
    case fmOpenReadWrite: flags |= O_RDWR; break;
    // fmCreate empties an existing file; the 0666 mode applies only to new files, less the umask.
    case fmCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    }
    // Retries an open interrupted by a signal.
    do {
        FHandle = ::open(path.constData(), flags, 0666);
    } while (FHandle < 0 && errno == EINTR);
    if (FHandle < 0) {
        // errno is saved before any other call can change it.
        const int error = errno;
        throw EStreamError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, SystemText(error)));
    }
    struct stat st {};
    // A directory can be opened read-only; it is rejected here with the same error text as other
    // opening failures.
    if (::fstat(FHandle, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(FHandle);
        FHandle = -1;
        throw EStreamError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, SystemText(EISDIR)));
    }
}

TFileStream::~TFileStream()
{
    if (FHandle >= 0)
        ::close(FHandle);
}

int64_t TFileStream::Read(void *buffer, int64_t count)
{
    int64_t done = 0;
    auto *out = static_cast<char *>(buffer);
    while (done < count) {
        const ssize_t got = ::read(FHandle, out + done, size_t(count - done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw EStreamError(QStringLiteral("Stream read error"));
        }
        // End of file: the result is short only here.
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

int64_t TFileStream::Write(const void *buffer, int64_t count)
{
    int64_t done = 0;
    auto *in = static_cast<const char *>(buffer);
    while (done < count) {
        // Partial writes continue until all count bytes are out.
        const ssize_t put = ::write(FHandle, in + done, size_t(count - done));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            throw EStreamError(QStringLiteral("Stream write error"));
        }
        done += put;
    }
    return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                     : origin == TSeekOrigin::soCurrent   ? SEEK_CUR
                                                          : SEEK_END;
    const off_t result = ::lseek(FHandle, off_t(offset), whence);
    // A failed seek, such as to a negative offset, leaves the position and returns it unchanged.
    if (result < 0)
        return ::lseek(FHandle, 0, SEEK_CUR);
    return result;
}

int64_t TFileStream::Size()
{
    struct stat st {};
    // Reports 0 when the descriptor cannot be examined.
    if (::fstat(FHandle, &st) != 0)
        return 0;
    return st.st_size;
}

void TFileStream::SetSize(int64_t newSize)
{
    if (::ftruncate(FHandle, off_t(newSize)) != 0)
        throw EStreamError(QStringLiteral("Stream write error"));
    // ftruncate does not move the offset; the position is pulled back only when it lies past the
    // new end.
    if (Position() > newSize)
        Seek(newSize, TSeekOrigin::soBeginning);
}

// ---------------------------------------------------------------------------------------------

int64_t TMemoryStream::Read(void *buffer, int64_t count)
{
    const int64_t left = FData.size() - FPosition;
    // count <= 0 reads nothing; otherwise n is at most the bytes left.
    const int64_t n = std::clamp<int64_t>(count, 0, std::max<int64_t>(0, left));
    if (n > 0) {
        std::memcpy(buffer, FData.constData() + FPosition, size_t(n));
        FPosition += n;
    }
    return n;
}

int64_t TMemoryStream::Write(const void *buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    const int64_t end = FPosition + count;
    // Example: size 10 and position 8 with 5 bytes written grow the data to 13.
    if (end > FData.size())
        FData.resize(qsizetype(end));
    std::memcpy(FData.data() + FPosition, buffer, size_t(count));
    FPosition = end;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t target = offset;
    if (origin == TSeekOrigin::soCurrent)
        target = FPosition + offset;
    else if (origin == TSeekOrigin::soEnd)
        target = FData.size() + offset;
    FPosition = std::clamp<int64_t>(target, 0, FData.size());
    return FPosition;
}

void TMemoryStream::SetSize(int64_t newSize)
{
    // Negative sizes become 0, and the position is pulled back to the new end.
    FData.resize(qsizetype(std::max<int64_t>(0, newSize)));
    FPosition = std::min<int64_t>(FPosition, FData.size());
}

void TMemoryStream::Clear()
{
    FData.clear();
    FPosition = 0;
}

void TMemoryStream::SetData(const QByteArray &data)
{
    FData = data;
    FPosition = 0;
}

std::unique_ptr<TFileStream> OpenFileForReading(const QString &fileName)
{
    struct stat st;
    // Missing files, directories and devices give null without opening; an open that throws gives
    // null too.
    if (::stat(platform::NativeName(fileName).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    try {
        return std::make_unique<TFileStream>(fileName, TFileStream::fmOpenRead);
    } catch (const std::exception &) {
        return nullptr;
    }
}
