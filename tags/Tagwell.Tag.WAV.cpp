/*
 * Reads and rewrites the metadata of RIFF and RF64 WAVE files. Loading makes three separate walks
 * over the top-level chunks. ReadInfoList starts behind any ID3v2 tag and turns the INFO list's
 * sub-chunks into text frames. ReadExtraChunks and ReadAudioAttributes start at the stream's entry
 * position: the first loads bext, cart and EVNT, the second reads "fmt ", "fact" and "data" to
 * derive play time, sample count and bit rate. All three walks step with Advance, which keeps
 * positions bounded by the file size and, for RF64, takes the data size from "ds64". Saving copies
 * the file through RewriteFile, drops the old metadata chunks, writes rebuilt ones before "data"
 * and then patches the RIFF size.
 */
#include "Tagwell.Tag.WAV.h"

#include "Tagwell.BufferedStream.h"
#include "Tagwell.Bytes.h"
#include "Tagwell.FileRewrite.h"
#include "Tagwell.Tag.ID3v2.h"
#include "Tagwell.Text.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsID(const uint8_t *p, const char *id)
{
    return std::memcmp(p, id, 4) == 0;
}

struct TChunkHeader
{
    uint8_t ID[4] = {};
    uint32_t Size = 0;
};

// Reads an 8-byte chunk header at the current position: four ID bytes and a little-endian 32-bit
// size.
TChunkHeader ReadChunkHeader(TStream &stream)
{
    uint8_t b[8];
    stream.ReadZeroFilled(b, 8);
    TChunkHeader h;
    std::memcpy(h.ID, b, 4);
    h.Size = Bytes::LE32(b + 4);
    return h;
}

// Moves pos past a chunk of the given data size and its pad byte. False when that lands beyond
// the end of the file (a size field can be anything up to 2^64: never let it wrap pos around).
bool Advance(int64_t &pos, uint64_t size, int64_t fileSize)
{
    // Example: fileSize 100, pos 12, size 41 gives left 88, then pos = 12 + 8 + 41 + 1 = 62. The
    // first check counts only bytes behind pos, not the 8-byte header, so the final comparison
    // catches sizes near the end. pos is already moved when false comes back; every caller then
    // stops walking.
    const uint64_t left = uint64_t(std::max<int64_t>(0, fileSize - pos));
    if (size > left)
        return false;
    pos += 8 + int64_t(size) + int64_t(size & 1);
    return pos <= fileSize;
}

// The head of a RIFF file at start: RIFF or RF64, and whether the form is WAVE.
struct TRiffHead
{
    bool Riff = false;
    bool RF64 = false;
    bool Wave = false;
};

// The three flags are independent, so a RIFF file whose form type is not WAVE has Riff set and
// Wave clear.
TRiffHead ReadRiffHead(TStream &stream, int64_t start)
{
    stream.Seek(start, TSeekOrigin::soBeginning);
    uint8_t head[12];
    stream.ReadZeroFilled(head, 12);
    return {IsID(head, "RIFF"), IsID(head, "RF64"), IsID(head + 8, "WAVE")};
}

// RF64: a "data" chunk of size 0xFFFFFFFF has the 64-bit size its "ds64" chunk gave.
bool SizeInDS64(const TChunkHeader &h, bool rf64)
{
    return rf64 && IsID(h.ID, "data") && h.Size == 0xFFFFFFFFu;
}

// dataSize64 is 0 until a "ds64" chunk has been read, so an RF64 "data" chunk found before "ds64"
// counts as empty.
uint64_t ChunkDataSize(const TChunkHeader &h, bool rf64, uint64_t dataSize64)
{
    return SizeInDS64(h, rf64) ? dataSize64 : h.Size;
}

// Chunk data plus its pad byte, for sizes already known to fit in the file.
int64_t Padded(uint64_t size)
{
    // Example: 7 becomes 8 and 8 stays 8.
    return int64_t(size + (size & 1));
}

} // namespace

// --- frames ----------------------------------------------------------------------------------

QString TWAVTagFrame::GetAsText() const
{
    if (Format != ffText)
        return QString();
    // Only the declared size is taken, so the pad byte kept in Stream is left out. Example:
    // DataSize 3 with Stream "Ab\0\0" gives "Ab\0", and then "Ab".
    QByteArray bytes = Stream.Data().left(qsizetype(DataSize));
    // Drop the terminator (and any zero padding behind the value); a real last character stays.
    while (!bytes.isEmpty() && bytes.back() == '\0')
        bytes.chop(1);
    QString text;
    // Falls back to the ANSI decoding when the bytes are not valid UTF-8, or when they decode to
    // nothing.
    if (!tagtext::DecodeUtf8(bytes, text) || text.isEmpty())
        text = tagtext::AnsiToUnicode(bytes);
    return text;
}

void TWAVTagFrame::SetAsText(const QString &text)
{
    Format = ffText;
    // An empty value leaves an empty Stream, and SaveToFile erases such frames, so setting empty
    // text removes the field on the next save.
    if (text.isEmpty()) {
        Stream.Clear();
        DataSize = 0;
        return;
    }
    QByteArray bytes;
    if (!tagtext::UnicodeToAnsiExact(text, bytes))
        bytes = text.toUtf8();
    // The terminator counts in DataSize, but no pad byte is stored: "Rock" gives 5 bytes, and
    // SaveToFile adds the pad when it writes them.
    bytes.append('\0');
    DataSize = uint32_t(bytes.size());
    Stream.SetData(bytes);
}

// --- tag -------------------------------------------------------------------------------------

TWAVTag::TWAVTag() = default;
TWAVTag::~TWAVTag() = default;

// FileName, FFileSize, Loaded and AutomaticallyFix are not reset here.
void TWAVTag::Clear()
{
    Frames.clear();
    BEXT = {};
    CART = {};
    EVNT = {};
    Attributes = {};
    Size = 0;
    PlayTime = 0;
    SampleCount = 0;
    BitRate = 0;
    SampleDataStartPosition = 0;
    SampleDataSize = 0;
    FixedOnSave = fwrFalse;
}

int TWAVTag::LoadFromFile(const QString &fileName)
{
    Clear();
    Loaded = false;
    const std::unique_ptr<TFileStream> file = OpenFileForReading(fileName);
    if (!file)
        return 4;
    // The chunk walks make many small reads: serve them from one buffer.
    TBufferedStream buffered(*file);
    const int code = LoadFromStream(buffered);
    // FileName is only recorded for a successful load.
    if (code == 0 || code == 8)
        FileName = fileName;
    return code;
}

int TWAVTag::LoadFromStream(TStream &tagStream)
{
    Loaded = BEXT.Loaded = CART.Loaded = false;
    Clear();
    // Every path, including a caught exception, seeks back to this position before returning.
    const int64_t entry = tagStream.Position();
    int code = 0;
    try {
        FFileSize = tagStream.Size();
        // The INFO list is looked for behind an ID3v2 tag at the entry position. The RIFF check
        // below and the two later walks read from the entry position itself.
        const int64_t start = OffsetBehindID3v2Tag(tagStream, entry, FFileSize);
        if (!ReadInfoList(tagStream, start)) {
            code = 9;
        } else {
            tagStream.Seek(entry, TSeekOrigin::soBeginning);
            uint8_t id[4];
            tagStream.ReadZeroFilled(id, 4);
            if (!IsID(id, "RIFF") && !IsID(id, "RF64")) {
                code = 9;
            } else {
                ReadExtraChunks(tagStream, entry);
                ReadAudioAttributes(tagStream, entry);
                Loaded = true;
            }
        }
    } catch (const std::exception &) {
        // An EStreamError from a short INFO value lands here: code 65535, Loaded stays false, and
        // the frames read before it stay in Frames.
        code = 65535;
    }
    tagStream.Seek(entry, TSeekOrigin::soBeginning);
    return code;
}

// Finds the INFO list and reads its sub-chunks. False when there is neither RIFF nor RF64.
bool TWAVTag::ReadInfoList(TStream &stream, int64_t start)
{
    const TRiffHead head = ReadRiffHead(stream, start);
    const bool rf64 = head.RF64;
    if (!head.Riff && !rf64)
        return false;
    // A RIFF form other than WAVE is accepted but yields no frames.
    if (!head.Wave)
        return true;

    uint64_t dataSize64 = 0;
    int64_t pos = start + 12;
    int64_t listStart = -1;
    uint32_t listSize = 0;
    while (FFileSize - pos > 8) {
        stream.Seek(pos, TSeekOrigin::soBeginning);
        const TChunkHeader h = ReadChunkHeader(stream);
        // Only the first LIST whose type is INFO is used, and an INFO list inside another list is
        // found too.
        if (IsID(h.ID, "LIST")) {
            uint8_t type[4];
            stream.ReadZeroFilled(type, 4);
            if (IsID(type, "INFO")) {
                listStart = pos;
                listSize = h.Size;
                break;
            }
            // Another list type: its sub-chunks are walked as if they were top-level chunks.
            pos += 12;
            continue;
        }
        // The ds64 body starts with the 64-bit RIFF size; bytes 8..15 hold the 64-bit data size
        // used for a "data" chunk of size 0xFFFFFFFF.
        if (rf64 && IsID(h.ID, "ds64")) {
            uint8_t ds[16];
            stream.ReadZeroFilled(ds, 16);
            dataSize64 = Bytes::LE64(ds + 8);
        }
        if (!Advance(pos, ChunkDataSize(h, rf64, dataSize64), FFileSize))
            break;
    }
    if (listStart < 0)
        return true;

    // The whole chunk including its 8-byte header; listSize near 2^32 wraps this 32-bit sum.
    Size = listSize + 8;
    // Sub-chunks are only read inside the list as declared, clamped to the file. Reading starts
    // behind "LIST", the size and "INFO".
    const int64_t listEnd = std::min<int64_t>(listStart + int64_t(listSize) + 8, FFileSize);
    pos = listStart + 12;
    while (pos + 8 <= listEnd) {
        stream.Seek(pos, TSeekOrigin::soBeginning);
        const TChunkHeader h = ReadChunkHeader(stream);
        const int64_t padded = Padded(h.Size);
        auto frame = std::make_unique<TWAVTagFrame>(this);
        for (uint8_t c : h.ID)
            if (c != 0)
                frame->Name.append(QChar(c));
        frame->Format = ffText;
        frame->DataSize = h.Size;
        // The value must be there in full; a missing final pad byte is tolerated.
        QByteArray data = stream.ReadBytes(padded);
        if (data.size() < int64_t(h.Size))
            throw EStreamError(QStringLiteral("Stream read error"));
        frame->Stream.SetData(data);
        Frames.push_back(std::move(frame));
        // pos moves by the padded size even when the pad byte was absent; listEnd then ends the
        // loop.
        pos += 8 + padded;
    }
    return true;
}

// "bext", "cart" and "EVNT" among the top-level chunks.
void TWAVTag::ReadExtraChunks(TStream &stream, int64_t start)
{
    const TRiffHead head = ReadRiffHead(stream, start);
    const bool rf64 = head.RF64;
    if (!head.Wave)
        return;
    uint64_t dataSize64 = 0;
    int64_t pos = start + 12;
    while (FFileSize - pos > 8) {
        stream.Seek(pos, TSeekOrigin::soBeginning);
        const TChunkHeader h = ReadChunkHeader(stream);
        uint64_t size = h.Size;
        // The part of the chunk body actually in the file. Example: size 700 at pos 1000 in a
        // 1500-byte file gives 492.
        const int64_t available = std::max<int64_t>(0, std::min<int64_t>(int64_t(size), FFileSize - pos - 8));
        // Only the first bext, cart and EVNT chunk is loaded; later ones are skipped.
        if (IsID(h.ID, "bext") && !BEXT.Loaded) {
            // A short bext body fills only the front of the record; Clear zeroed the rest.
            stream.ReadZeroFilled(&BEXT.BEXTChunk, std::min<int64_t>(available, sizeof(TAG_BEXT)));
            if (available > int64_t(sizeof(TAG_BEXT)))
                BEXT.CodingHistory = stream.ReadBytes(available - int64_t(sizeof(TAG_BEXT)));
            BEXT.Loaded = true;
        } else if (IsID(h.ID, "cart") && !CART.Loaded) {
            stream.ReadZeroFilled(&CART.CARTChunk, std::min<int64_t>(available, sizeof(TAG_CART)));
            if (available > int64_t(sizeof(TAG_CART)))
                CART.TagTextBytes = stream.ReadBytes(available - int64_t(sizeof(TAG_CART)));
            CART.Loaded = true;
        } else if (IsID(h.ID, "EVNT") && !EVNT.Loaded) {
            const QByteArray data = stream.ReadBytes(available);
            qsizetype p = 0;
            while (p + qsizetype(sizeof(TSPEVENT)) <= data.size()) {
                TEVNTEntry entry;
                std::memcpy(&entry.Event, data.constData() + p, sizeof(TSPEVENT));
                p += sizeof(TSPEVENT);
                // String and pointer parameters carry wParam bytes of data behind the record.
                if (entry.Event.elParamType == 2 || entry.Event.elParamType == 4) {
                    const qsizetype extra = std::min<qsizetype>(entry.Event.wParam, data.size() - p);
                    entry.ExtraData = data.mid(p, extra);
                    p += (extra + 3) & ~qsizetype(3);
                }
                EVNT.Events.push_back(std::move(entry));
            }
            EVNT.Loaded = true;
        } else if (rf64 && IsID(h.ID, "ds64")) {
            uint8_t ds[16];
            stream.ReadZeroFilled(ds, 16);
            dataSize64 = Bytes::LE64(ds + 8);
        }
        if (!Advance(pos, ChunkDataSize(h, rf64, dataSize64), FFileSize))
            break;
    }
}

void TWAVTag::ReadAudioAttributes(TStream &stream, int64_t start)
{
    const TRiffHead head = ReadRiffHead(stream, start);
    if (!head.Wave)
        return;
    const bool rf64 = head.RF64;
    int64_t pos = start + 12;
    uint64_t dataSize64 = 0;

    // To "fmt " (RF64: "ds64" comes first and gives the 64-bit sizes).
    bool haveFmt = false;
    while (FFileSize - pos > 8) {
        stream.Seek(pos, TSeekOrigin::soBeginning);
        const TChunkHeader h = ReadChunkHeader(stream);
        uint64_t size = h.Size;
        if (rf64 && IsID(h.ID, "ds64")) {
            // ds64 holds the RIFF size, data size and sample count, each 64 bits, in that order.
            uint8_t ds[24];
            stream.ReadZeroFilled(ds, 24);
            dataSize64 = Bytes::LE64(ds + 8);
            SampleDataSize = dataSize64;
            SampleCount = Bytes::LE64(ds + 16);
        } else if (IsID(h.ID, "fmt ")) {
            uint8_t f[44];
            // Reading from the size field on makes f line up with TWaveFmt: f[0..3] is fmtSize and
            // the format tag follows.
            stream.Seek(pos + 4, TSeekOrigin::soBeginning);
            stream.ReadZeroFilled(f, 44);
            Attributes.fmtSize = Bytes::LE32(f);
            Attributes.FormatTag = Bytes::LE16(f + 4);
            Attributes.Channels = Bytes::LE16(f + 6);
            Attributes.SamplesPerSec = Bytes::LE32(f + 8);
            Attributes.AvgBytesPerSec = Bytes::LE32(f + 12);
            Attributes.BlockAlign = Bytes::LE16(f + 16);
            Attributes.BitsPerSample = Bytes::LE16(f + 18);
            // The extensible fields exist only in a 40-byte WAVE_FORMAT_EXTENSIBLE chunk.
            if (Attributes.FormatTag == 0xFFFE && Attributes.fmtSize >= 40) {
                Attributes.cbSize = Bytes::LE16(f + 20);
                Attributes.ValidBitsPerSample = Bytes::LE16(f + 22);
                Attributes.ChannelMask = Bytes::LE32(f + 24);
                std::memcpy(Attributes.SubFormat, f + 28, 16);
            }
            // A "fmt " chunk running past the file puts pos at the end, so the second walk does
            // not run.
            if (!Advance(pos, size, FFileSize))
                pos = FFileSize;
            haveFmt = true;
            break;
        }
        if (!Advance(pos, ChunkDataSize(h, rf64, dataSize64), FFileSize))
            break;
    }
    if (!haveFmt)
        return;

    // From "fmt " to "data", noting a "fact" chunk on the way.
    bool haveFact = false;
    uint32_t factSamples = 0;
    // Unlike the first walk, a header that exactly fills the rest of the file is still read here.
    while (FFileSize - pos >= 8) {
        stream.Seek(pos, TSeekOrigin::soBeginning);
        const TChunkHeader h = ReadChunkHeader(stream);
        if (IsID(h.ID, "fact")) {
            uint8_t v[4];
            stream.ReadZeroFilled(v, 4);
            haveFact = true;
            factSamples = Bytes::LE32(v);
        } else if (IsID(h.ID, "data")) {
            // The data size is clamped to what the file holds. Example: 1,000,000 declared with
            // 600,000 bytes behind the header gives 600,000.
            SampleDataStartPosition = pos + 8;
            const uint64_t held = uint64_t(std::max<int64_t>(0, FFileSize - SampleDataStartPosition));
            const uint64_t size = std::min(ChunkDataSize(h, rf64, dataSize64), held);
            SampleDataSize = size;
            // With the size taken from ds64, the sample count read there stays. Otherwise it is
            // bytes per block frame: 176,400 / 4 = 44,100.
            if (!SizeInDS64(h, rf64))
                SampleCount = Attributes.BlockAlign ? size / Attributes.BlockAlign : 0;
            break;
        }
        if (!Advance(pos, ChunkDataSize(h, rf64, dataSize64), FFileSize))
            break;
    }

    // Example: 1,764,000 bytes at 176,400 bytes per second gives 10 seconds.
    if (Attributes.AvgBytesPerSec)
        PlayTime = double(SampleDataSize) / Attributes.AvgBytesPerSec;
    // Compressed formats: the fact chunk holds the true sample count.
    if (haveFact && factSamples != 0 && Attributes.SamplesPerSec) {
        SampleCount = factSamples;
        PlayTime = double(factSamples) / Attributes.SamplesPerSec;
    }
    // Bytes per second divided by 125 gives kbit/s: 176,400 / 125 = 1,411.
    BitRate = int(Attributes.AvgBytesPerSec / 125);
}

int TWAVTag::FrameExists(const QString &name) const
{
    // First frame whose name matches exactly, case included; -1 when none.
    for (size_t i = 0; i < Frames.size(); ++i)
        if (Frames[i]->Name == name)
            return int(i);
    return -1;
}

QString TWAVTag::ReadFrameByNameAsText(const QString &name) const
{
    const int index = FrameExists(name);
    return index < 0 ? QString() : Frames[size_t(index)]->GetAsText();
}

// --- write side ------------------------------------------------------------------------------

TWAVTagFrame *TWAVTag::AddFrame(const QString &name)
{
    // Always appends, even when a frame of that name exists; SetTextFrameText reuses the first
    // match instead.
    Frames.push_back(std::make_unique<TWAVTagFrame>(this));
    Frames.back()->Name = name;
    Frames.back()->Format = ffText;
    return Frames.back().get();
}

void TWAVTag::SetTextFrameText(const QString &name, const QString &text)
{
    const int index = FrameExists(name);
    TWAVTagFrame *frame = index >= 0 ? Frames[size_t(index)].get() : AddFrame(name);
    frame->SetAsText(text);
}

bool TWAVTag::DeleteFrame(int index)
{
    if (index < 0 || index >= Count())
        return false;
    Frames.erase(Frames.begin() + index);
    return true;
}

void TWAVTag::DeleteAllFrames()
{
    Frames.clear();
}

// Rewrites a RIFF WAVE file through a temporary file: every chunk is copied in order except the
// INFO list and the bext, cart and EVNT chunks, which are rebuilt in front of "data". The RIFF
// size always matches the new file; with AutomaticallyFix a chunk size running past the end of
// the file (a recording cut short) becomes the size it holds. FixedOnSave tells whether any size
// was wrong (fwrUnsupported: 64-bit files are not rewritten).
int TWAVTag::SaveToFile(const QString &fileName)
{
    FixedOnSave = fwrFalse;
    // Frames with empty data are removed from Frames for good before anything is written, even
    // when the save then fails.
    std::erase_if(Frames, [](const auto &f) { return f->Stream.Size() == 0; });
    try {
        std::unique_ptr<TFileStream> file;
        try {
            file = std::make_unique<TFileStream>(fileName, TFileStream::fmOpenRead);
        } catch (const std::exception &) {
            return 4;
        }
        const int64_t fileSize = file->Size();
        // Everything before the RIFF header, such as an ID3v2 tag, is copied unchanged below.
        const int64_t start = OffsetBehindID3v2Tag(*file, 0, fileSize);
        uint8_t head[12];
        file->Seek(start, TSeekOrigin::soBeginning);
        file->ReadZeroFilled(head, 12);
        if (IsID(head, "RF64")) {
            if (AutomaticallyFix)
                FixedOnSave = fwrUnsupported;
            return 7; // 64-bit files are not rewritten
        }
        if (!IsID(head, "RIFF") || !IsID(head + 8, "WAVE"))
            return 9;

        QByteArray meta;
        if (!Frames.empty()) {
            QByteArray list("INFO");
            for (const auto &frame : Frames) {
                // The ID is cut or padded with spaces to four bytes: "IAR" becomes "IAR ".
                QByteArray id = frame->Name.toLatin1().left(4);
                id.append(QByteArray(4 - id.size(), ' '));
                // The stored pad byte is left out and written again below when the value's size is
                // odd.
                const QByteArray data = frame->Stream.Data().left(qsizetype(frame->DataSize));
                list.append(id);
                Bytes::AppendLE32(list, uint32_t(data.size()));
                list.append(data);
                if (data.size() & 1)
                    list.append('\0');
            }
            meta.append("LIST");
            Bytes::AppendLE32(meta, uint32_t(list.size()));
            meta.append(list);
        }
        if (BEXT.Loaded) {
            // The whole 602-byte record is always written, followed by CodingHistory, with a pad
            // byte when the total is odd.
            QByteArray data(reinterpret_cast<const char *>(&BEXT.BEXTChunk), sizeof(TAG_BEXT));
            data.append(BEXT.CodingHistory);
            meta.append("bext");
            Bytes::AppendLE32(meta, uint32_t(data.size()));
            meta.append(data);
            if (data.size() & 1)
                meta.append('\0');
        }
        if (CART.Loaded) {
            QByteArray data(reinterpret_cast<const char *>(&CART.CARTChunk), sizeof(TAG_CART));
            data.append(CART.TagTextBytes);
            meta.append("cart");
            Bytes::AppendLE32(meta, uint32_t(data.size()));
            meta.append(data);
            if (data.size() & 1)
                meta.append('\0');
        }
        if (EVNT.Loaded) {
            QByteArray data;
            for (const auto &e : EVNT.Events) {
                data.append(reinterpret_cast<const char *>(&e.Event), sizeof(TSPEVENT));
                QByteArray extra = e.ExtraData;
                // Each extra block is zero-filled to a multiple of 4 (5 bytes get 3 zeros), so the
                // chunk size stays even and needs no pad byte.
                extra.append(QByteArray((4 - extra.size() % 4) % 4, '\0'));
                data.append(extra);
            }
            meta.append("EVNT");
            Bytes::AppendLE32(meta, uint32_t(data.size()));
            meta.append(data);
        }

        // Counts as fixed when the stored RIFF size disagrees with the file. Example: start 0 and
        // fileSize 1000 expect 992.
        bool fixed = AutomaticallyFix && Bytes::LE32(head + 4) != uint64_t(fileSize - start - 8);
        const TRewriteResult result = RewriteFile(fileName, [&](TFileStream &out) {
            file->Seek(0, TSeekOrigin::soBeginning);
            if (out.CopyFrom(*file, start) != start)
                throw EStreamError(QStringLiteral("Stream read error"));
            // The size field is written as zero here and patched once the output length is known.
            out.WriteBuffer("RIFF\0\0\0\0WAVE", 12);
            bool metaWritten = false;
            int64_t pos = start + 12;
            while (fileSize - pos >= 8) {
                file->Seek(pos, TSeekOrigin::soBeginning);
                const TChunkHeader h = ReadChunkHeader(*file);
                // A chunk running past the end is cut to the bytes left, which also ends the walk.
                const int64_t whole = std::min<int64_t>(8 + Padded(h.Size), fileSize - pos);
                // LIST chunks of other types are copied whole.
                bool drop = IsID(h.ID, "bext") || IsID(h.ID, "cart") || IsID(h.ID, "EVNT");
                if (IsID(h.ID, "LIST")) {
                    uint8_t type[4];
                    file->ReadZeroFilled(type, 4);
                    drop = IsID(type, "INFO");
                }
                // The rebuilt metadata goes in front of the first "data" chunk only.
                if (IsID(h.ID, "data") && !metaWritten) {
                    out.WriteBuffer(meta.constData(), meta.size());
                    metaWritten = true;
                }
                const uint64_t held = uint64_t(std::max<int64_t>(0, fileSize - pos - 8));
                // Example: a chunk declaring 5,000 bytes with 3,000 left gets a header saying
                // 3,000 and copies those bytes.
                if (!drop && AutomaticallyFix && h.Size > held) {
                    QByteArray header(reinterpret_cast<const char *>(h.ID), 4);
                    Bytes::AppendLE32(header, uint32_t(held));
                    out.WriteBuffer(header.constData(), 8);
                    file->Seek(pos + 8, TSeekOrigin::soBeginning);
                    out.CopyFrom(*file, whole - 8);
                    // whole is odd only when cut at the file end; the added zero keeps the chunk
                    // padded.
                    if (whole & 1)
                        out.WriteBuffer("", 1);
                    fixed = true;
                } else if (!drop) {
                    file->Seek(pos, TSeekOrigin::soBeginning);
                    out.CopyFrom(*file, whole);
                    if (whole & 1)
                        out.WriteBuffer("", 1);
                }
                pos += whole;
            }
            // Without a "data" chunk the metadata goes at the end.
            if (!metaWritten)
                out.WriteBuffer(meta.constData(), meta.size());
            const int64_t riffSize = out.Size() - start - 8;
            QByteArray sizeBytes;
            Bytes::AppendLE32(sizeBytes, uint32_t(riffSize));
            out.Seek(start + 4, TSeekOrigin::soBeginning);
            out.WriteBuffer(sizeBytes.constData(), 4);
        });
        if (result != TRewriteResult::Done)
            return 6;
        // FixedOnSave is only set after a successful rewrite.
        if (fixed)
            FixedOnSave = fwrTrue;
        return 0;
    } catch (const std::exception &) {
        return 65535;
    }
}
