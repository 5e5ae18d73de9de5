// The readers' shared integer fields, against values worked out by hand.

#include "Tagwell.Bytes.h"

#include <gtest/gtest.h>

namespace {

// Eight distinct bytes give a different value for each width and byte order, and offsets 4 and 6
// reach bytes whose top bit is set.
const unsigned char Sample[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};

} // namespace

TEST(Bytes, ReadsEachWidthAndOrder)
{
    struct Case
    {
        const char *name;
        // Every width is widened to 64 bits so that all cases share one comparison.
        uint64_t got;
        uint64_t expected;
    } cases[] = {
        {"BE16", Bytes::BE16(Sample), 0x1234},
        {"BE24", Bytes::BE24(Sample), 0x123456},
        {"BE32", Bytes::BE32(Sample), 0x12345678},
        {"BE32 high bytes", Bytes::BE32(Sample + 4), 0x9ABCDEF0},
        {"LE16", Bytes::LE16(Sample), 0x3412},
        {"LE16 high bytes", Bytes::LE16(Sample + 6), 0xF0DE},
        {"LE32", Bytes::LE32(Sample), 0x78563412},
        {"LE32 high bytes", Bytes::LE32(Sample + 4), 0xF0DEBC9A},
        {"LE64", Bytes::LE64(Sample), 0xF0DEBC9A78563412ull},
        // Seven bits per byte: 0x12<<21 | 0x34<<14 | 0x56<<7 | 0x78.
        {"Synchsafe", Bytes::Synchsafe32(Sample), 0x024D2B78},
        {"Synchsafe 257", Bytes::Synchsafe32("\x00\x00\x02\x01"), 257},
        {"Synchsafe largest", Bytes::Synchsafe32("\x7F\x7F\x7F\x7F"), 0x0FFFFFFF},
        // Set top bits (damaged tags) are ignored.
        {"Synchsafe top bits", Bytes::Synchsafe32("\xFF\x80\x80\x81"), 0x0FE00001},
    };
    // Damaged top bits: 0xFF keeps 0x7F, giving 0x0FE00000; 0x80 keeps 0; 0x81 keeps 1, for
    // 0x0FE00001 in all.
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.expected) << c.name;
}

TEST(Bytes, WritesWhatTheReadersRead)
{
    struct Case
    {
        uint32_t value;
        // Each expected array is built with an explicit length of 4, because the literals hold
        // zero bytes that would otherwise end them early.
        QByteArray be, le, synchsafe;
    } cases[] = {
        {0, QByteArray(4, '\0'), QByteArray(4, '\0'), QByteArray(4, '\0')},
        {257, QByteArray("\x00\x00\x01\x01", 4), QByteArray("\x01\x01\x00\x00", 4), QByteArray("\x00\x00\x02\x01", 4)},
        {0x0FFFFFFF, QByteArray("\x0F\xFF\xFF\xFF", 4), QByteArray("\xFF\xFF\xFF\x0F", 4), QByteArray("\x7F\x7F\x7F\x7F", 4)},
        // Above 28 bits a synchsafe field keeps the low 28.
        {0xF0000001, QByteArray("\xF0\x00\x00\x01", 4), QByteArray("\x01\x00\x00\xF0", 4), QByteArray("\x00\x00\x00\x01", 4)},
    };
    for (const Case &c : cases) {
        QByteArray be, le, ss;
        Bytes::AppendBE32(be, c.value);
        Bytes::AppendLE32(le, c.value);
        Bytes::AppendSynchsafe32(ss, c.value);
        EXPECT_EQ(be, c.be) << c.value;
        EXPECT_EQ(le, c.le) << c.value;
        EXPECT_EQ(ss, c.synchsafe) << c.value;
        // The same four-byte buffer is reused for each Put call, and each call writes all four
        // bytes.
        char b[4];
        Bytes::PutBE32(b, c.value);
        EXPECT_EQ(QByteArray(b, 4), c.be) << c.value;
        Bytes::PutLE32(b, c.value);
        EXPECT_EQ(QByteArray(b, 4), c.le) << c.value;
        Bytes::PutSynchsafe32(b, c.value);
        EXPECT_EQ(QByteArray(b, 4), c.synchsafe) << c.value;
        EXPECT_EQ(Bytes::BE32(be.constData()), c.value);
        EXPECT_EQ(Bytes::LE32(le.constData()), c.value);
        // The value is masked to 28 bits because a synchsafe field cannot hold more: 0xF0000001
        // comes back as 1.
        EXPECT_EQ(Bytes::Synchsafe32(ss.constData()), c.value & 0x0FFFFFFF);
    }
}
