// The buffered stream against a plain memory stream: the input is a script of reads, writes and
// seeks; both must agree on every result and on the final bytes.
#include "Tagwell.BufferedStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Under two bytes there is no operation to run.
    if (size < 2)
        return 0;
    // Initial content of 0 to 4,080 bytes in steps of 16, filled with i * 13 so different offsets
    // hold different bytes.
    const int initial = data[0] * 16;
    QByteArray start(initial, '\0');
    for (int i = 0; i < initial; ++i)
        start[i] = char(i * 13);
    TMemoryStream reference(start), inner(start);
    {
        // The buffered stream is destroyed at the end of this block, before inner is compared.
        TBufferedStream s(inner);
        // Each operation takes three bytes: a selector and a two-byte argument; a trailing
        // incomplete triple is ignored.
        for (size_t p = 1; p + 2 < size; p += 3) {
            const int op = data[p] % 4;
            // Big-endian, e.g. bytes 0x01 0x00 give 256; the remainder by 3000 keeps every length
            // and offset below 3000.
            const int arg = (data[p + 1] << 8 | data[p + 2]) % 3000;
            if (op == 0) {
                QByteArray a(arg, '\0'), b(arg, '\0');
                if (s.Read(a.data(), arg) != reference.Read(b.data(), arg) || a != b)
                    std::abort();
            } else if (op == 1) {
                // Filled with char(arg) so writes of different lengths leave distinguishable
                // bytes.
                QByteArray w(arg, char(arg));
                s.Write(w.constData(), arg);
                reference.Write(w.constData(), arg);
            } else if (op == 2) {
                if (s.Seek(arg, TSeekOrigin::soBeginning) != reference.Seek(arg, TSeekOrigin::soBeginning))
                    std::abort();
            } else {
                if (s.Seek(-arg, TSeekOrigin::soEnd) != reference.Seek(-arg, TSeekOrigin::soEnd))
                    std::abort();
            }
            // Position and size are checked after every operation, so a mismatch stops at the step
            // that caused it.
            if (s.Position() != reference.Position() || s.Size() != reference.Size())
                std::abort();
        }
    }
    if (inner.Data() != reference.Data())
        std::abort();
    return 0;
}
