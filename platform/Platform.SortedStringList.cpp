#include "Platform.SortedStringList.h"

#include <QLocale>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/uset.h>
#include <vector>

namespace {

// The list's ordering is ICU collation at secondary strength (case ignored, accents kept) in the
// user's locale. Calling ICU for each of the millions of comparisons a scan of 100,000 paths needs
// costs more than the scan itself, so characters whose collation is one plain primary weight (in
// practice ASCII, as the locale's tailoring allows) are compared by a table of those weights;
// anything else goes to ICU. The table is derived from ICU at start-up and checked against it.
class Collator
{
public:
    Collator()
    {
        UErrorCode status = U_ZERO_ERROR;
        // A "C" or POSIX locale means the root ordering, never byte order, so results do not
        // change with how a machine's LANG is set.
        QByteArray name = QLocale::system().name().toLatin1();
        if (name.isEmpty() || name == "C" || name.startsWith("POSIX"))
            name = "";
        coll_ = ucol_open(name.constData(), &status);
        if (U_FAILURE(status)) {
            status = U_ZERO_ERROR;
            coll_ = ucol_open("", &status);
        }
        ucol_setStrength(coll_, UCOL_SECONDARY);
        BuildFastTable();
    }
    ~Collator() { ucol_close(coll_); }

    int Compare(const QString &a, const QString &b) const
    {
        const ushort *pa = a.utf16(), *pb = b.utf16();
        const qsizetype na = a.size(), nb = b.size(), n = std::min(na, nb);
        // Paths share long beginnings: skip the identical part a word at a time. Identical text
        // collates identically as long as no contraction or context rule spans the point where the
        // two begin to differ, which the fast-path checks below make sure of.
        qsizetype i = 0;
        while (i + 4 <= n && std::memcmp(pa + i, pb + i, 8) == 0)
            i += 4;
        while (i < n && pa[i] == pb[i])
            ++i;
        if (i > 0 && (pa[i - 1] >= 128 || !weight_[pa[i - 1]]))
            return Icu(a, b);
        for (; i < n; ++i) {
            const ushort ca = pa[i], cb = pb[i];
            if (ca >= 128 || cb >= 128 || !weight_[ca] || !weight_[cb])
                return Icu(a, b);
            if (weight_[ca] != weight_[cb]) {
                // The next characters must not be able to join these in a contraction.
                if ((i + 1 < na && !Fast(pa[i + 1])) || (i + 1 < nb && !Fast(pb[i + 1])))
                    return Icu(a, b);
                return weight_[ca] < weight_[cb] ? -1 : 1;
            }
        }
        // The longer one is greater unless what remains of it is ignorable: only ICU knows that.
        const ushort *rest = na > nb ? pa : pb;
        for (qsizetype k = n; k < std::max(na, nb); ++k)
            if (rest[k] >= 128 || !weight_[rest[k]])
                return Icu(a, b);
        return na == nb ? 0 : (na < nb ? -1 : 1);
    }

    // True when every character of s is on the fast path: such texts compare by their ranks alone.
    bool IsFast(const QString &s) const
    {
        const ushort *p = s.utf16();
        for (qsizetype i = 0; i < s.size(); ++i)
            if (p[i] >= 128 || !weight_[p[i]])
                return false;
        return true;
    }

    // The ranks of the eight characters from position from on, packed big-endian (0 past the
    // end), for a text that IsFast: ordering by it agrees with Compare wherever it differs.
    quint64 Head(const QString &s, qsizetype from) const
    {
        const ushort *p = s.utf16();
        quint64 head = 0;
        for (qsizetype i = from; i < from + 8; ++i)
            head = (head << 8) | (i < s.size() ? weight_[p[i]] : 0);
        return head;
    }

private:
    bool Fast(ushort c) const { return c < 128 && weight_[c]; }

    int Icu(const QString &a, const QString &b) const
    {
        const UCollationResult r = ucol_strcoll(coll_, reinterpret_cast<const UChar *>(a.utf16()), int32_t(a.size()),
                                                reinterpret_cast<const UChar *>(b.utf16()), int32_t(b.size()));
        return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
    }

    void BuildFastTable()
    {
        weight_.fill(0);
        UErrorCode status = U_ZERO_ERROR;
        int common = -1;
        std::array<uint32_t, 128> primary{};
        for (UChar c = 0x09; c < 0x7F; ++c) {
            if (c > 0x0D && c < 0x20)
                continue;
            UCollationElements *it = ucol_openElements(coll_, &c, 1, &status);
            if (U_FAILURE(status))
                return;
            const int32_t ce = ucol_next(it, &status);
            const int32_t next = ucol_next(it, &status);
            ucol_closeElements(it);
            if (U_FAILURE(status))
                return;
            // One collation element with a primary weight, nothing more.
            if (ce == UCOL_NULLORDER || next != UCOL_NULLORDER || ucol_primaryOrder(ce) == 0)
                continue;
            const int secondary = ucol_secondaryOrder(ce);
            if (common < 0)
                common = secondary;
            if (secondary != common)
                continue;
            primary[c] = uint32_t(ucol_primaryOrder(ce));
        }
        // Characters that take part in a contraction or a context rule of the locale are left to ICU.
        USet *contractions = uset_openEmpty();
        ucol_getContractionsAndExpansions(coll_, contractions, nullptr, true, &status);
        if (U_SUCCESS(status)) {
            const int32_t items = uset_getItemCount(contractions);
            for (int32_t i = 0; i < items; ++i) {
                UChar32 start, end;
                UChar text[64];
                const int32_t len = uset_getItem(contractions, i, &start, &end, text, 64, &status);
                if (U_FAILURE(status)) {
                    uset_close(contractions);
                    return;
                }
                if (len == 0) {
                    for (UChar32 c = start; c <= end && c < 128; ++c)
                        primary[size_t(c)] = 0;
                } else {
                    // A contraction made only of characters outside the table cannot form on the fast
                    // path; neither can one that pairs a table character with others, since Compare
                    // checks the neighbours of the deciding position. Runs of table characters inside
                    // one contraction ("ch", "aa" in some locales) are what must go.
                    const int32_t m = std::min<int32_t>(len, 64);
                    for (int32_t k = 0; k < m;) {
                        int32_t e = k;
                        while (e < m && text[e] < 128)
                            ++e;
                        if (e - k >= 2)
                            for (int32_t r = k; r < e; ++r)
                                primary[text[r]] = 0;
                        k = e + 1;
                    }
                }
            }
        }
        uset_close(contractions);
        if (U_FAILURE(status))
            return;
        // Weights as ranks 1..n, then every pair checked against ICU itself.
        std::vector<uint32_t> distinct;
        for (uint32_t p : primary)
            if (p)
                distinct.push_back(p);
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        std::array<uint16_t, 128> ranks{};
        for (int c = 0; c < 128; ++c)
            if (primary[size_t(c)])
                ranks[size_t(c)] = uint16_t(std::lower_bound(distinct.begin(), distinct.end(), primary[size_t(c)]) - distinct.begin() + 1);
        for (UChar x = 0; x < 128; ++x) {
            if (!ranks[x])
                continue;
            for (UChar y = 0; y < 128; ++y) {
                if (!ranks[y])
                    continue;
                const UChar sx[2] = {x, u'a'}, sy[2] = {y, u'a'};
                const UCollationResult r = ucol_strcoll(coll_, sx, 2, sy, 2);
                const int expect = ranks[x] < ranks[y] ? UCOL_LESS : ranks[x] > ranks[y] ? UCOL_GREATER : UCOL_EQUAL;
                if (r != expect)
                    return;  // leave the table empty: every comparison goes to ICU
            }
        }
        weight_ = ranks;
    }

    UCollator *coll_ = nullptr;
    std::array<uint16_t, 128> weight_{};  // 0: not on the fast path
};

const Collator &ThreadCollator()
{
    thread_local Collator collator;
    return collator;
}

} // namespace

struct TSortedStringList::Data
{
    QStringList items;

    // First position whose entry is not less than s.
    int LowerBound(const QString &s) const
    {
        const Collator &coll = ThreadCollator();
        auto it = std::lower_bound(items.begin(), items.end(), s,
                                   [&](const QString &a, const QString &b) { return coll.Compare(a, b) < 0; });
        return int(it - items.begin());
    }
};

TSortedStringList::TSortedStringList() : d(std::make_unique<Data>()) {}
TSortedStringList::~TSortedStringList() = default;
TSortedStringList::TSortedStringList(const TSortedStringList &other) : d(std::make_unique<Data>(*other.d)) {}
TSortedStringList &TSortedStringList::operator=(const TSortedStringList &other)
{
    if (this != &other)
        *d = *other.d;
    return *this;
}
TSortedStringList::TSortedStringList(TSortedStringList &&other) noexcept : d(std::make_unique<Data>())
{
    std::swap(d, other.d);
}
TSortedStringList &TSortedStringList::operator=(TSortedStringList &&other) noexcept
{
    std::swap(d, other.d);
    return *this;
}

int TSortedStringList::Count() const { return int(d->items.size()); }
const QString &TSortedStringList::operator[](int index) const { return d->items.at(index); }
const QStringList &TSortedStringList::Strings() const { return d->items; }

int TSortedStringList::Add(const QString &s)
{
    const int at = d->LowerBound(s);
    if (at < Count() && ThreadCollator().Compare(d->items[at], s) == 0)
        return at;
    d->items.insert(at, s);
    return at;
}

void TSortedStringList::AddStrings(const QStringList &strings)
{
    if (strings.isEmpty())
        return;
    const Collator &coll = ThreadCollator();

    // Sorting a scan's worth of paths is mostly comparisons of long, alike texts. For texts wholly
    // on the fast path the ranks of the eight characters behind their common beginning are packed
    // into a number, so most comparisons are one integer comparison; ties and other texts take
    // the full comparison.
    struct Entry
    {
        quint64 head;
        int index;
        bool fast;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(strings.size()));
    size_t fast = 0;
    const QString *first = nullptr;
    qsizetype common = 0;
    for (int i = 0; i < strings.size(); ++i) {
        const QString &str = strings[i];
        const bool isFast = coll.IsFast(str);
        entries.push_back({0, i, isFast});
        if (!isFast)
            continue;
        ++fast;
        if (!first) {
            first = &str;
            common = str.size();
            continue;
        }
        const ushort *a = first->utf16(), *b = str.utf16();
        const qsizetype n = std::min(common, str.size());
        qsizetype k = 0;
        while (k < n && a[k] == b[k])
            ++k;
        common = k;
    }
    for (Entry &e : entries)
        if (e.fast)
            e.head = coll.Head(strings[e.index], common);
    auto less = [&](const Entry &a, const Entry &b) {
        if (a.fast && b.fast && a.head != b.head)
            return a.head < b.head;
        return coll.Compare(strings[a.index], strings[b.index]) < 0;
    };
    // Stable, so the first of equal new entries is the one kept. A large batch wholly on the fast
    // path needs no collator, so its two halves can be sorted on two threads.
    const bool allFast = fast == entries.size();
    if (allFast && entries.size() >= 20000) {
        const auto middle = entries.begin() + qsizetype(entries.size() / 2);
        std::thread other([&] { std::stable_sort(entries.begin(), middle, less); });
        std::stable_sort(middle, entries.end(), less);
        other.join();
        std::inplace_merge(entries.begin(), middle, entries.end(), less);
    } else {
        std::stable_sort(entries.begin(), entries.end(), less);
    }

    QStringList items;
    items.reserve(d->items.size() + strings.size());
    qsizetype i = 0;
    size_t j = 0;
    const qsizetype n = d->items.size();
    while (i < n || j < entries.size()) {
        if (j == entries.size() || (i < n && coll.Compare(d->items[i], strings[entries[j].index]) <= 0)) {
            items.append(d->items[i++]);
        } else {
            const QString &s = strings[entries[j++].index];
            // Present entries, and the first of equal new ones, win.
            if (items.isEmpty() || coll.Compare(items.last(), s) != 0)
                items.append(s);
        }
    }
    d->items = std::move(items);
}

bool TSortedStringList::Find(const QString &s, int &index) const
{
    index = d->LowerBound(s);
    return index < Count() && ThreadCollator().Compare(d->items[index], s) == 0;
}

int TSortedStringList::IndexOf(const QString &s) const
{
    int index;
    return Find(s, index) ? index : -1;
}

void TSortedStringList::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    d->items.removeAt(index);
}

void TSortedStringList::Clear() { d->items.clear(); }

int TSortedStringList::Compare(const QString &a, const QString &b) { return ThreadCollator().Compare(a, b); }
