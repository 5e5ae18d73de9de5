#include "Platform.SortedStringList.h"

#include <QLocale>
#include <algorithm>
#include <cstring>
#include <numeric>
#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <vector>

namespace {

// One collator per thread: ICU collators are cheap to share read-only, but opening one per
// thread keeps us clear of any doubt and costs once.
class Collator
{
public:
    Collator()
    {
        UErrorCode status = U_ZERO_ERROR;
        // The user's locale when one is set; a "C" or POSIX locale means the root ordering, never
        // byte order, so results do not change with how a machine's LANG is set.
        QByteArray name = QLocale::system().name().toLatin1();
        if (name.isEmpty() || name == "C" || name.startsWith("POSIX"))
            name = "";
        coll_ = ucol_open(name.constData(), &status);
        if (U_FAILURE(status)) {
            status = U_ZERO_ERROR;
            coll_ = ucol_open("", &status);
        }
        // Secondary strength: letter case is ignored, accents are not.
        ucol_setStrength(coll_, UCOL_SECONDARY);
    }
    ~Collator() { ucol_close(coll_); }

    QByteArray Key(const QString &s) const
    {
        const auto *text = reinterpret_cast<const UChar *>(s.utf16());
        QByteArray key(qMax(64, int(s.size()) * 3 + 8), Qt::Uninitialized);
        int32_t n = ucol_getSortKey(coll_, text, int32_t(s.size()), reinterpret_cast<uint8_t *>(key.data()), int32_t(key.size()));
        if (n > key.size()) {
            key.resize(n);
            n = ucol_getSortKey(coll_, text, int32_t(s.size()), reinterpret_cast<uint8_t *>(key.data()), n);
        }
        key.resize(n > 0 ? n - 1 : 0);  // drop the terminating zero
        return key;
    }

    int Compare(const QString &a, const QString &b) const
    {
        const UCollationResult r = ucol_strcoll(coll_, reinterpret_cast<const UChar *>(a.utf16()), int32_t(a.size()),
                                                reinterpret_cast<const UChar *>(b.utf16()), int32_t(b.size()));
        return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
    }

private:
    UCollator *coll_ = nullptr;
};

const Collator &ThreadCollator()
{
    thread_local Collator collator;
    return collator;
}

int CompareKeys(const QByteArray &a, const QByteArray &b)
{
    // Sort keys compare as unsigned bytes.
    const int n = std::min(a.size(), b.size());
    const int c = std::memcmp(a.constData(), b.constData(), size_t(n));
    if (c != 0)
        return c;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

} // namespace

struct TSortedStringList::Data
{
    QStringList items;
    std::vector<QByteArray> keys;  // sort key of each item, same order

    // First position whose key is not less than key.
    int LowerBound(const QByteArray &key) const
    {
        auto it = std::lower_bound(keys.begin(), keys.end(), key,
                                   [](const QByteArray &a, const QByteArray &b) { return CompareKeys(a, b) < 0; });
        return int(it - keys.begin());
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
    QByteArray key = ThreadCollator().Key(s);
    const int at = d->LowerBound(key);
    if (at < Count() && CompareKeys(d->keys[size_t(at)], key) == 0)
        return at;
    d->items.insert(at, s);
    d->keys.insert(d->keys.begin() + at, std::move(key));
    return at;
}

void TSortedStringList::AddStrings(const QStringList &strings)
{
    if (strings.isEmpty())
        return;
    const Collator &coll = ThreadCollator();
    std::vector<QByteArray> newKeys;
    newKeys.reserve(size_t(strings.size()));
    for (const QString &s : strings)
        newKeys.push_back(coll.Key(s));
    std::vector<int> order(size_t(strings.size()));
    std::iota(order.begin(), order.end(), 0);
    // Stable, so the first of equal new entries is the one kept.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return CompareKeys(newKeys[size_t(a)], newKeys[size_t(b)]) < 0; });

    QStringList items;
    std::vector<QByteArray> keys;
    items.reserve(d->items.size() + strings.size());
    keys.reserve(d->keys.size() + newKeys.size());
    size_t i = 0, j = 0;
    const size_t n = d->keys.size();
    auto pushNew = [&](int idx) {
        QByteArray &k = newKeys[size_t(idx)];
        if (!keys.empty() && CompareKeys(keys.back(), k) == 0)
            return;  // duplicate of what is already placed (present entries win)
        items.append(strings[idx]);
        keys.push_back(std::move(k));
    };
    while (i < n || j < order.size()) {
        if (j == order.size() || (i < n && CompareKeys(d->keys[i], newKeys[size_t(order[j])]) <= 0)) {
            items.append(d->items[int(i)]);
            keys.push_back(std::move(d->keys[i]));
            ++i;
        } else {
            pushNew(order[j]);
            ++j;
        }
    }
    d->items = std::move(items);
    d->keys = std::move(keys);
}

bool TSortedStringList::Find(const QString &s, int &index) const
{
    const QByteArray key = ThreadCollator().Key(s);
    index = d->LowerBound(key);
    return index < Count() && CompareKeys(d->keys[size_t(index)], key) == 0;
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
    d->keys.erase(d->keys.begin() + index);
}

void TSortedStringList::Clear()
{
    d->items.clear();
    d->keys.clear();
}

int TSortedStringList::Compare(const QString &a, const QString &b) { return ThreadCollator().Compare(a, b); }
