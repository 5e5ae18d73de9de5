#pragma once
// A stream in front of another stream (in practice an open file) that serves the readers' many
// small reads and writes from one 1024-byte buffer. Reads and writes above 1024 bytes bypass the
// buffer. The wrapped stream is not owned and must outlive the wrapper; destroying the wrapper
// passes on any bytes written but not yet handed over.

#include "Tagwell.Stream.h"

class TBufferedStream : public TStream
{
public:
    static constexpr int BufferSize = 1024;

    explicit TBufferedStream(TStream &stream);
    ~TBufferedStream() override;
    TBufferedStream(const TBufferedStream &) = delete;
    TBufferedStream &operator=(const TBufferedStream &) = delete;

    int64_t Read(void *buffer, int64_t count) override;
    int64_t Write(const void *buffer, int64_t count) override;
    // Clamps the target to 0..Size: a seek never goes past the end.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return FStreamSize; }
    void SetSize(int64_t newSize) override;

    // Passes buffered written bytes on to the wrapped stream.
    void Flush();

private:
    void FlushWritten();

    char FBuf[BufferSize];
    int FBufPos = 0;       // next byte within the buffer
    int FBufSize = 0;      // valid bytes in the buffer
    TStream &FStream;
    int64_t FStreamPos;    // wrapped-stream offset of buffer byte 0
    int64_t FStreamSize;   // logical size, grown by writes
    bool FWriting = false; // the buffer holds bytes not yet passed on
};
