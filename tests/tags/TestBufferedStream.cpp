/*
 * Checks that TBufferedStream gives the same bytes, position and size as the stream it wraps,
 * while absorbing calls into its buffer. TCountingStream wraps a memory stream and counts the
 * reads, writes and real seeks that get past the buffer, so tests can assert how many calls reach
 * it. Pattern supplies test data in which misplaced bytes show. Writes are only checked after the
 * buffered stream is destroyed or resized, because pending bytes reach the wrapped stream at those
 * points.
 */
#include "Tagwell.BufferedStream.h"

#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

namespace {

// A memory stream that counts what reaches it, to see which calls the buffer absorbs.
class TCountingStream : public TMemoryStream
{
public:
    using TMemoryStream::TMemoryStream;
    int64_t Read(void *buffer, int64_t count) override
    {
        ++Reads;
        return TMemoryStream::Read(buffer, count);
    }
    int64_t Write(const void *buffer, int64_t count) override
    {
        ++Writes;
        return TMemoryStream::Write(buffer, count);
    }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override
    {
        // A seek of zero from the current position only asks where the stream is, so it is left
        // out and only real moves are counted.
        if (!(offset == 0 && origin == TSeekOrigin::soCurrent))
            ++Seeks;
        return TMemoryStream::Seek(offset, origin);
    }
    int Reads = 0, Writes = 0, Seeks = 0;
};

QByteArray Pattern(int size)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char(i * 7 + i / 256);
    return b;
}

} // namespace

TEST(BufferedStream, ReadAcrossBufferBoundaryRefillsOnce)
{
    const QByteArray data = Pattern(2000);
    TCountingStream inner(data);
    TBufferedStream s(inner);
    char first[2];
    s.Read(first, 2); // fills the buffer with bytes 0..1023
    s.Seek(1022, TSeekOrigin::soBeginning);
    char four[4];
    ASSERT_EQ(s.Read(four, 4), 4);
    EXPECT_EQ(QByteArray(four, 4), data.mid(1022, 4));
    EXPECT_EQ(s.Position(), 1026);
    // Two reads reach the wrapped stream in all: the one that filled the buffer, and one refill
    // for the bytes past its end.
    EXPECT_EQ(inner.Reads, 2); // first buffer from 1022, one refill
}

TEST(BufferedStream, SeekBackInsideBufferDoesNotTouchWrappedStream)
{
    const QByteArray data = Pattern(2000);
    TCountingStream inner(data);
    TBufferedStream s(inner);
    char b[100];
    s.Read(b, 100);
    // The counts are taken after the first read, so only calls made by the seek back and the
    // re-read are compared.
    const int reads = inner.Reads, seeks = inner.Seeks;
    EXPECT_EQ(s.Seek(-10, TSeekOrigin::soCurrent), 90);
    char ten[10];
    ASSERT_EQ(s.Read(ten, 10), 10);
    EXPECT_EQ(QByteArray(ten, 10), data.mid(90, 10));
    EXPECT_EQ(inner.Reads, reads);
    EXPECT_EQ(inner.Seeks, seeks);
}

TEST(BufferedStream, SeekPastEndClampsAndReadsNothing)
{
    TMemoryStream inner(Pattern(2000));
    TBufferedStream s(inner);
    EXPECT_EQ(s.Seek(5000, TSeekOrigin::soBeginning), 2000);
    char b[8];
    EXPECT_EQ(s.Read(b, 8), 0);
    EXPECT_EQ(s.Seek(-5000, TSeekOrigin::soEnd), 0);
}

TEST(BufferedStream, LargeReadBypassesBuffer)
{
    const QByteArray data = Pattern(10000);
    TCountingStream inner(data);
    TBufferedStream s(inner);
    char small[3];
    s.Read(small, 3);
    QByteArray big(4096, '\0');
    ASSERT_EQ(s.Read(big.data(), 4096), 4096);
    EXPECT_EQ(big, data.mid(3, 4096));
    // One read filled the buffer for the small read, and the 4096-byte read went straight to the
    // wrapped stream in one call.
    EXPECT_EQ(inner.Reads, 2);
    // The buffer was emptied: the next small read refills at the new position.
    ASSERT_EQ(s.Read(small, 3), 3);
    EXPECT_EQ(QByteArray(small, 3), data.mid(4099, 3));
}

TEST(BufferedStream, WritesReachTheFileAndGrowTheSize)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("w.bin");
    {
        TFileStream file(path, TFileStream::fmCreate);
        // The buffered stream is declared after the file, so it is destroyed first and can pass
        // its pending bytes on while the file is still open.
        TBufferedStream s(file);
        const QByteArray a = Pattern(3000);
        for (int i = 0; i < a.size(); i += 10)
            s.Write(a.constData() + i, 10);
        // The size already counts bytes that may still be waiting in the buffer.
        EXPECT_EQ(s.Size(), 3000);
        s.Seek(5, TSeekOrigin::soBeginning);
        s.Write("XY", 2);
        char back[3];
        s.Seek(4, TSeekOrigin::soBeginning);
        ASSERT_EQ(s.Read(back, 3), 3);
        EXPECT_EQ(QByteArray(back, 3), QByteArray(1, a[4]) + "XY");
        s.Seek(0, TSeekOrigin::soEnd);
        s.Write("END", 3); // left in the buffer: the destructor passes it on
    }
    QByteArray expected = Pattern(3000);
    expected[5] = 'X';
    expected[6] = 'Y';
    expected += "END";
    EXPECT_EQ(vtrtest::ReadFile(path), expected);
}

// Random mixes of reads, writes and seeks give the same bytes as an unbuffered stream.
TEST(BufferedStream, RandomOperationsMatchUnbufferedStream)
{
    // A fixed seed makes every run use the same operations, so a failing round can be repeated.
    std::mt19937 rng(1234);
    for (int round = 0; round < 40; ++round) {
        const QByteArray start = Pattern(int(rng() % 5000));
        TMemoryStream reference(start);
        TMemoryStream inner(start);
        {
            TBufferedStream s(inner);
            for (int op = 0; op < 300; ++op) {
                const int kind = int(rng() % 3);
                // About one count in four is up to 3000, large enough to cross the buffer's end or
                // skip the buffer, and the rest stay under 40.
                const int count = (rng() % 4 == 0) ? int(rng() % 3000) : int(rng() % 40);
                if (kind == 0) {
                    QByteArray a(count, '\0'), b(count, '\0');
                    ASSERT_EQ(s.Read(a.data(), count), reference.Read(b.data(), count));
                    ASSERT_EQ(a, b);
                } else if (kind == 1) {
                    // The bytes are shifted by three against the start pattern, so a write differs
                    // from what it covers.
                    const QByteArray w = Pattern(count + 3).mid(3);
                    s.Write(w.constData(), count);
                    reference.Write(w.constData(), count);
                } else {
                    // Targets run from 0 to the current size inclusive, so seeks to the very end
                    // are tried too.
                    const int64_t target = int64_t(rng() % uint32_t(reference.Size() + 1));
                    ASSERT_EQ(s.Seek(target, TSeekOrigin::soBeginning), reference.Seek(target, TSeekOrigin::soBeginning));
                }
                ASSERT_EQ(s.Position(), reference.Position());
                ASSERT_EQ(s.Size(), reference.Size());
            }
        }
        // Compared only after the inner scope has destroyed the buffered stream, so any writes
        // still in its buffer have reached the wrapped stream.
        ASSERT_EQ(inner.Data(), reference.Data()) << "round " << round;
    }
}

TEST(BufferedStream, SetSizePassesOnAndMovesToTheEnd)
{
    TMemoryStream inner(Pattern(100));
    TBufferedStream s(inner);
    s.Write("abc", 3);
    s.SetSize(50);
    EXPECT_EQ(s.Size(), 50);
    EXPECT_EQ(s.Position(), 50);
    // The pending "abc" reached the wrapped stream before it was cut to 50 bytes.
    EXPECT_EQ(inner.Data().left(3), QByteArray("abc"));
    EXPECT_EQ(inner.Size(), 50);
}
