#pragma once
// Sorted string list: kept sorted, duplicates ignored (adding a present entry adds nothing),
// compared without regard to letter case by a locale-aware ordering (ICU collation, the same on
// every machine whatever its LANG). Lookups are binary searches, bulk adds sort once, so lists of
// 100,000 paths stay fast.

#include <QString>
#include <QStringList>
#include <memory>

class TSortedStringList
{
public:
    TSortedStringList();
    ~TSortedStringList();
    TSortedStringList(const TSortedStringList &other);
    TSortedStringList &operator=(const TSortedStringList &other);
    TSortedStringList(TSortedStringList &&) noexcept;
    TSortedStringList &operator=(TSortedStringList &&) noexcept;

    int Count() const;
    const QString &operator[](int index) const;
    const QStringList &Strings() const;  // in list order

    // Index of the new or already present entry.
    int Add(const QString &s);
    // Adds many at once (one sort); duplicates among them or against the list are dropped.
    void AddStrings(const QStringList &strings);
    // True when found; index is the entry's position, or where it would be inserted.
    bool Find(const QString &s, int &index) const;
    int IndexOf(const QString &s) const;  // -1 when absent
    bool Contains(const QString &s) const { return IndexOf(s) >= 0; }
    void Delete(int index);
    void Clear();

    // The comparison the list uses: <0, 0, >0.
    static int Compare(const QString &a, const QString &b);

private:
    struct Data;
    std::unique_ptr<Data> d;
};
