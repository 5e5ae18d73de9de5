/*
 * Serves the wrapped stream through one 1024-byte window that starts at wrapped offset FStreamPos,
 * with FBufPos as the logical position inside it. Reads refill the window from where the previous
 * one ended. Writes collect bytes in the same buffer and pass a full buffer on at once;
 * FlushWritten ends a writing run and puts the wrapped stream back at the logical position. Seeks
 * inside the window only move FBufPos; seeks outside it, and transfers over 1024 bytes, drop the
 * window and reposition the wrapped stream.
 */
#include "Tagwell.BufferedStream.h"

#include <algorithm>
#include <cstring>

// Invariants: while reading, the wrapped stream stands at FStreamPos + FBufSize (the end of the
// buffered window); while writing, it stands at FStreamPos (where the buffer will be written).

TBufferedStream::TBufferedStream(TStream &stream)
    : FStream(stream), FStreamPos(stream.Position()), FStreamSize(stream.Size())
{
}

TBufferedStream::~TBufferedStream()
{
    try {
        FlushWritten();
    } catch (...) {
        // A destructor cannot report; callers that care call Flush first.
    }
}

void TBufferedStream::Flush()
{
    FlushWritten();
}

// Writes the pending bytes and continues reading or writing at the logical position.
void TBufferedStream::FlushWritten()
{
    // While reading there is nothing pending, and the read window stays valid.
    if (!FWriting)
        return;
    FWriting = false;
    // pending is FBufSize, not FBufPos: after writing 10 bytes and seeking back 4, FBufPos is 6
    // and FBufSize is 10, so all 10 bytes go out and the logical position becomes FStreamPos + 6.
    const int pending = FBufSize;
    const int64_t logical = FStreamPos + FBufPos;
    FBufPos = FBufSize = 0;
    if (pending > 0)
        FStream.WriteBuffer(FBuf, pending);
    FStreamPos = logical;
    // Writing left the wrapped stream at FStreamPos + pending, not at the logical position; this
    // seek restores the reading invariant with an empty window.
    FStream.Seek(FStreamPos, TSeekOrigin::soBeginning);
}

int64_t TBufferedStream::Read(void *buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    FlushWritten();
    auto *out = static_cast<char *>(buffer);
    // In reading mode the wrapped stream stands at the window's end, so it is moved to the logical
    // position first; afterwards the window restarts empty at wherever the read stopped.
    if (count > BufferSize) {
        FStream.Seek(FStreamPos + FBufPos, TSeekOrigin::soBeginning);
        const int64_t got = FStream.Read(out, count);
        FStreamPos = FStream.Position();
        FBufPos = FBufSize = 0;
        return got;
    }
    int64_t done = 0;
    while (done < count) {
        // The window is used up; the next one begins where it ended, which is where the wrapped
        // stream stands. Example: after window 0..1024, FStreamPos becomes 1024.
        if (FBufPos == FBufSize) {
            FStreamPos += FBufSize;
            FBufPos = 0;
            FBufSize = int(FStream.Read(FBuf, BufferSize));
            // End of data: the call returns the short count, and the empty window still matches
            // the wrapped position.
            if (FBufSize <= 0) {
                FBufSize = 0;
                break;
            }
        }
        const int n = int(std::min<int64_t>(count - done, FBufSize - FBufPos));
        std::memcpy(out + done, FBuf + FBufPos, size_t(n));
        FBufPos += n;
        done += n;
    }
    return done;
}

int64_t TBufferedStream::Seek(int64_t offset, TSeekOrigin origin)
{
    // soCurrent is relative to the logical position FStreamPos + FBufPos, not to the wrapped
    // stream's own position.
    int64_t target = offset;
    if (origin == TSeekOrigin::soCurrent)
        target = FStreamPos + FBufPos + offset;
    else if (origin == TSeekOrigin::soEnd)
        target = FStreamSize + offset;
    target = std::clamp<int64_t>(target, 0, FStreamSize);

    // A target inside the window, its end included, only moves FBufPos. This also holds while
    // writing, so a later write overwrites buffered bytes. Example: FStreamPos 2048, FBufSize 500,
    // target 2300 gives FBufPos 252.
    if (target >= FStreamPos && target <= FStreamPos + FBufSize) {
        FBufPos = int(target - FStreamPos);
        return target;
    }
    if (FWriting) {
        FlushWritten(); // leaves the wrapped stream at the old logical position
    }
    // Both modes restart here with an empty window at target.
    FStream.Seek(target, TSeekOrigin::soBeginning);
    FStreamPos = target;
    FBufPos = FBufSize = 0;
    return target;
}

int64_t TBufferedStream::Write(const void *buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    auto *in = static_cast<const char *>(buffer);
    // Pending bytes go out first, in their own places; in reading mode the wrapped stream is moved
    // from the window's end back to the logical position.
    if (count > BufferSize) {
        if (FWriting) {
            FlushWritten();
        } else {
            FStreamPos += FBufPos;
            FStream.Seek(FStreamPos, TSeekOrigin::soBeginning);
        }
        FBufPos = FBufSize = 0;
        FStream.WriteBuffer(in, count);
        FStreamPos = FStream.Position();
        FStreamSize = std::max(FStreamSize, FStream.Size());
        return count;
    }
    // Switching from reading: the read window is dropped, and the buffer restarts at the logical
    // position, where the wrapped stream is put to match the writing invariant.
    if (!FWriting) {
        FStreamPos += FBufPos;
        FStream.Seek(FStreamPos, TSeekOrigin::soBeginning);
        FBufPos = FBufSize = 0;
        FWriting = true;
    }
    int64_t done = 0;
    while (done < count) {
        const int n = int(std::min<int64_t>(count - done, BufferSize - FBufPos));
        std::memcpy(FBuf + FBufPos, in + done, size_t(n));
        FBufPos += n;
        done += n;
        // FBufSize grows only past the previous end; rewriting bytes after a seek back leaves it.
        // FStreamSize counts pending bytes, so Size includes them.
        if (FBufPos > FBufSize) {
            FBufSize = FBufPos;
            FStreamSize = std::max(FStreamSize, FStreamPos + FBufSize);
        }
        // A full buffer goes out at once and the window moves on by 1024; FWriting stays set.
        if (FBufSize == BufferSize && FBufPos == BufferSize) {
            FStream.WriteBuffer(FBuf, BufferSize);
            FStreamPos += BufferSize;
            FBufPos = FBufSize = 0;
        }
    }
    return count;
}

void TBufferedStream::SetSize(int64_t newSize)
{
    if (newSize == FStreamSize)
        return;
    // Pending bytes are written before the truncation, so bytes past newSize are cut off as well.
    FlushWritten();
    FStream.SetSize(newSize);
    // The position becomes newSize whether the stream shrinks or grows.
    FStream.Seek(newSize, TSeekOrigin::soBeginning);
    FStreamPos = FStreamSize = newSize;
    FBufPos = FBufSize = 0;
}
