#pragma once
// Byte streams the tag readers work on: an abstract stream with read, write, seek and size, a
// file stream and a memory stream. Readers never touch the disk except through one of these, so
// every parser can be fed from memory (tests, fuzzing) as well as from a file.

#include "Platform.Exceptions.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

// Read or write failure of a stream (not a short read: that is a smaller result).
class EStreamError : public Exception
{
public:
    using Exception::Exception;
};

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream
{
public:
    virtual ~TStream() = default;

    // Reads up to count bytes at the position; returns the number read (0 at the end).
    virtual int64_t Read(void *buffer, int64_t count) = 0;
    // Writes count bytes at the position, growing the stream; returns the number written.
    virtual int64_t Write(const void *buffer, int64_t count) = 0;
    // Returns the new position. Memory and buffered streams clamp it to 0..Size.
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    virtual int64_t Size() = 0;
    virtual void SetSize(int64_t newSize) = 0;

    int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t position) { Seek(position, TSeekOrigin::soBeginning); }

    // Zero-fills the destination, then reads: a short read leaves zeros where bytes are missing.
    int64_t ReadZeroFilled(void *buffer, int64_t count);
    // Reads exactly count bytes or throws EStreamError.
    void ReadBuffer(void *buffer, int64_t count);
    // Writes exactly count bytes or throws EStreamError.
    void WriteBuffer(const void *buffer, int64_t count);
    // Copies up to count bytes from source's position to this stream's position, in bounded
    // pieces (a size field can never make it allocate more than it copies). Returns the count
    // actually copied, which is smaller when the source ends first.
    int64_t CopyFrom(TStream &source, int64_t count);
    // Reads up to count bytes into a byte array; the array grows only as bytes arrive.
    QByteArray ReadBytes(int64_t count);
};

// A file on disk. The constructor throws EStreamError when the file cannot be opened.
class TFileStream : public TStream
{
public:
    enum TMode { fmOpenRead, fmOpenReadWrite, fmCreate };

    TFileStream(const QString &fileName, TMode mode);
    ~TFileStream() override;
    TFileStream(const TFileStream &) = delete;
    TFileStream &operator=(const TFileStream &) = delete;

    int64_t Read(void *buffer, int64_t count) override;
    int64_t Write(const void *buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override;
    void SetSize(int64_t newSize) override;

    const QString &FileName() const { return FFileName; }

private:
    QString FFileName;
    int FHandle = -1;
};

// The file opened for reading; null when it is not a regular file or cannot be opened.
std::unique_ptr<TFileStream> OpenFileForReading(const QString &fileName);

// Bytes in memory. Owns its data (a QByteArray, so handing the bytes out is cheap).
class TMemoryStream : public TStream
{
public:
    TMemoryStream() = default;
    explicit TMemoryStream(const QByteArray &data) : FData(data) {}

    int64_t Read(void *buffer, int64_t count) override;
    int64_t Write(const void *buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return FData.size(); }
    void SetSize(int64_t newSize) override;

    void Clear();
    const QByteArray &Data() const { return FData; }
    void SetData(const QByteArray &data);

private:
    QByteArray FData;
    int64_t FPosition = 0;
};
