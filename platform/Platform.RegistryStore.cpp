/*
 * Keeps each registry root key as a JSON tree in its own file. LoadStore parses the file into
 * TRegNode trees and SaveStore writes them back through QSaveFile. TRegistry holds only the root
 * key, the access mask and the open key's path. Every query reloads the whole file, and every
 * change goes through Data::Modify, which loads, applies a change lambda and saves only when the
 * lambda reports a change. Modify first tries the change without the lock and returns early if
 * nothing changes. Otherwise it creates the folder, takes the lock, reloads, reapplies the change
 * and moves a corrupt file aside before saving.
 */
#include "Platform.RegistryStore.h"

#include "Platform.Exceptions.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <algorithm>
#include <vector>

namespace platform {

namespace {

// Written into the top-level object and checked on load: a different format or version makes the
// file read as Corrupt.
const char *const kFormat = "vantor-registry";
constexpr int kVersion = 1;
// A store nested deeper than this is treated as damaged rather than risking the stack.
constexpr int kMaxDepth = 256;

// One named value. Type says whether Text or Integer holds the data, and the writers reset the
// other field.
struct TRegValue
{
    QString Name;
    TRegDataType Type = TRegDataType::None;
    QString Text;
    qint32 Integer = 0;
};

// One key. Values keep the order in which they were first written, because new ones are appended.
// AddChild keeps Keys sorted, and NodeFromJson sorts them after loading.
struct TRegNode
{
    QString Name;
    QList<TRegValue> Values;
    std::vector<TRegNode> Keys;  // kept in case-insensitive order

    // Linear case-insensitive search. The pointer it returns points into Keys, so any later insert
    // or erase on that vector invalidates it.
    TRegNode *Child(const QString &name)
    {
        for (auto &k : Keys)
            if (k.Name.compare(name, Qt::CaseInsensitive) == 0)
                return &k;
        return nullptr;
    }
    // The const overload reuses the non-const search, which changes nothing.
    const TRegNode *Child(const QString &name) const { return const_cast<TRegNode *>(this)->Child(name); }

    // Inserts before the first name that compares equal or greater, so adding "beta" to [Alpha,
    // Gamma] gives [Alpha, beta, Gamma]. It does not check for duplicates, so callers test Child
    // first. Pointers to other nodes in this Keys vector are invalidated.
    TRegNode *AddChild(const QString &name)
    {
        auto it = Keys.begin();
        while (it != Keys.end() && it->Name.compare(name, Qt::CaseInsensitive) < 0)
            ++it;
        it = Keys.insert(it, TRegNode{});
        it->Name = name;
        return &*it;
    }

    // Returns the first value whose name matches without regard to case, or null.
    TRegValue *Value(const QString &name)
    {
        for (auto &v : Values)
            if (v.Name.compare(name, Qt::CaseInsensitive) == 0)
                return &v;
        return nullptr;
    }
    const TRegValue *Value(const QString &name) const { return const_cast<TRegNode *>(this)->Value(name); }
};

// The system's message text for an errno value, used in EOSError messages.
QString SystemError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// ---- Serialisation ----

QJsonObject NodeToJson(const TRegNode &node)
{
    // Each value becomes {name, type, data}. Type is "dword" for Integer and "string" for any
    // other type. Subkeys are written recursively in their stored order.
    QJsonArray values;
    for (const auto &v : node.Values) {
        QJsonObject o;
        o.insert("name", v.Name);
        if (v.Type == TRegDataType::Integer) {
            o.insert("type", "dword");
            o.insert("data", v.Integer);
        } else {
            o.insert("type", "string");
            o.insert("data", v.Text);
        }
        values.append(o);
    }
    QJsonArray keys;
    for (const auto &k : node.Keys)
        keys.append(NodeToJson(k));
    QJsonObject o;
    o.insert("name", node.Name);
    o.insert("values", values);
    o.insert("keys", keys);
    return o;
}

// Strict parser: any malformed part fails the whole tree, so the caller treats the file as Corrupt
// rather than keeping part of it. Depth starts at 0 and grows by one per nesting level.
bool NodeFromJson(const QJsonValue &json, TRegNode &node, int depth)
{
    if (depth > kMaxDepth || !json.isObject())
        return false;
    const QJsonObject o = json.toObject();
    const QJsonValue name = o.value("name"), values = o.value("values"), keys = o.value("keys");
    if (!name.isString() || !values.isArray() || !keys.isArray())
        return false;
    node.Name = name.toString();
    for (const QJsonValue &jv : values.toArray()) {
        if (!jv.isObject())
            return false;
        const QJsonObject vo = jv.toObject();
        TRegValue v;
        if (!vo.value("name").isString())
            return false;
        v.Name = vo.value("name").toString();
        const QString type = vo.value("type").toString();
        const QJsonValue data = vo.value("data");
        // Only the two types that NodeToJson writes are accepted, each with data of the matching
        // JSON kind.
        if (type == "string" && data.isString()) {
            v.Type = TRegDataType::String;
            v.Text = data.toString();
        } else if (type == "dword" && data.isDouble()) {
            const double d = data.toDouble();
            // Rejects fractions and numbers outside the signed 32-bit range, so 3.5 and 2147483648
            // both make the file Corrupt.
            if (d != double(qint64(d)) || d < -2147483648.0 || d > 2147483647.0)
                return false;
            v.Type = TRegDataType::Integer;
            v.Integer = qint32(d);
        } else {
            return false;
        }
        node.Values.append(v);
    }
    for (const QJsonValue &jk : keys.toArray()) {
        TRegNode child;
        if (!NodeFromJson(jk, child, depth + 1))
            return false;
        node.Keys.push_back(std::move(child));
    }
    // A file edited by hand may list keys in any order. The stable sort keeps file order among
    // names that are equal apart from case.
    std::stable_sort(node.Keys.begin(), node.Keys.end(), [](const TRegNode &a, const TRegNode &b) {
        return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0;
    });
    return true;
}

// Missing means there is no file. Unreadable means the file exists but could not be opened or
// read, and Error holds the errno. Corrupt means the file failed validation. Missing and Corrupt
// both leave Root empty.
enum class TLoadState { Missing, Ok, Corrupt, Unreadable };

struct TLoaded
{
    TLoadState State = TLoadState::Missing;
    int Error = 0;
    TRegNode Root;
};

// Reads the whole file on every call; nothing is cached between calls.
TLoaded LoadStore(HKEY root)
{
    TLoaded result;
    const QString fileName = RegistryStoreFile(root);
    QFile f(fileName);
    if (!f.exists())
        return result;
    // When errno is 0 after the failed open, EACCES is reported instead.
    if (!f.open(QIODevice::ReadOnly)) {
        result.State = TLoadState::Unreadable;
        result.Error = errno ? errno : EACCES;
        return result;
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        result.State = TLoadState::Unreadable;
        result.Error = EIO;
        return result;
    }
    // A file that is there but empty holds nothing worth keeping.
    if (bytes.trimmed().isEmpty()) {
        // A file holding only whitespace counts as Ok with an empty tree, so a later write
        // overwrites it without moving it aside.
        result.State = TLoadState::Ok;
        return result;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    const QJsonObject top = doc.object();
    // Any failed check resets Root, because NodeFromJson may already have filled part of it. The
    // "root" field that SaveStore writes is not checked.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()
        || top.value("format").toString() != kFormat || top.value("version").toInt() != kVersion
        || !NodeFromJson(top.value("tree"), result.Root, 0)) {
        result.Root = TRegNode{};
        result.State = TLoadState::Corrupt;
        return result;
    }
    // Only the children's names matter, so the top node's name is cleared.
    result.Root.Name.clear();
    result.State = TLoadState::Ok;
    return result;
}

// Holds an exclusive flock on "<store>.lock" so that read-modify-write cycles of several
// processes do not lose each other's changes. The kernel drops the lock if we die.
class TStoreLock
{
public:
    // Opens or creates "<store>.lock" and then blocks until it holds the exclusive flock, retrying
    // when a signal interrupts the wait. O_CLOEXEC keeps the descriptor out of child processes.
    // The lock file itself is never removed.
    explicit TStoreLock(const QString &storeFile)
    {
        const QByteArray path = QFile::encodeName(storeFile + ".lock");
        FFd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (FFd < 0) {
            const int err = errno;
            throw EOSError(QStringLiteral("Cannot lock registry store %1: %2").arg(storeFile, SystemError(err)), err);
        }
        while (::flock(FFd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                const int err = errno;
                ::close(FFd);
                throw EOSError(QStringLiteral("Cannot lock registry store %1: %2").arg(storeFile, SystemError(err)), err);
            }
        }
    }
    // Closing the descriptor releases the flock.
    ~TStoreLock() { ::close(FFd); }
    TStoreLock(const TStoreLock &) = delete;
    TStoreLock &operator=(const TStoreLock &) = delete;

private:
    int FFd = -1;
};

void KeepCorruptFile(const QString &fileName)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString("yyyyMMdd'T'HHmmss'Z'");
    QString aside = fileName + ".corrupt-" + stamp;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = fileName + ".corrupt-" + stamp + "-" + QString::number(n);
    if (!QFile::rename(fileName, aside)) {
        throw EOSError(QStringLiteral("Cannot move the damaged registry store %1 aside").arg(fileName), EIO);
    }
    qWarning("Registry store %s was damaged; kept as %s and started empty", qPrintable(fileName),
             qPrintable(aside));
}

// Always writes the whole tree. QSaveFile writes to a temporary file and renames it on commit, so
// readers see either the old file or the new one.
void SaveStore(HKEY root, const TRegNode &tree)
{
    const QString fileName = RegistryStoreFile(root);
    QJsonObject top;
    top.insert("format", kFormat);
    top.insert("version", kVersion);
    top.insert("root", RootKeyName(root));
    top.insert("tree", NodeToJson(tree));
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly)) {
        const int err = errno ? errno : EACCES;
        throw EOSError(QStringLiteral("Cannot write registry store %1: %2").arg(fileName, f.errorString()), err);
    }
    f.write(QJsonDocument(top).toJson(QJsonDocument::Indented));
    if (!f.commit()) {
        const int err = errno ? errno : EIO;
        throw EOSError(QStringLiteral("Cannot write registry store %1: %2").arg(fileName, f.errorString()), err);
    }
}

// Empty segments are dropped, so "A\\\\B\\" gives [A, B]. The meaning of a leading backslash is
// handled in Resolve.
QStringList SplitPath(const QString &path) { return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts); }

// An empty path returns the root itself; otherwise it returns null at the first missing segment.
const TRegNode *Find(const TRegNode &root, const QStringList &segments)
{
    const TRegNode *n = &root;
    for (const auto &s : segments) {
        n = n->Child(s);
        if (!n)
            return nullptr;
    }
    return n;
}

// Creates every missing segment in sorted position. The returned pointer is only valid until the
// next insert into its parent's Keys.
TRegNode *FindOrCreate(TRegNode &root, const QStringList &segments)
{
    TRegNode *n = &root;
    for (const auto &s : segments) {
        TRegNode *c = n->Child(s);
        n = c ? c : n->AddChild(s);
    }
    return n;
}

} // namespace

// Returns an empty string for any other value, and RegistryStoreFile replaces that with a hex
// name.
QString RootKeyName(HKEY root)
{
    switch (root) {
    case HKEY_CLASSES_ROOT: return QStringLiteral("HKEY_CLASSES_ROOT");
    case HKEY_CURRENT_USER: return QStringLiteral("HKEY_CURRENT_USER");
    case HKEY_LOCAL_MACHINE: return QStringLiteral("HKEY_LOCAL_MACHINE");
    case HKEY_USERS: return QStringLiteral("HKEY_USERS");
    case HKEY_PERFORMANCE_DATA: return QStringLiteral("HKEY_PERFORMANCE_DATA");
    case HKEY_CURRENT_CONFIG: return QStringLiteral("HKEY_CURRENT_CONFIG");
    case HKEY_DYN_DATA: return QStringLiteral("HKEY_DYN_DATA");
    }
    return {};
}

QString RegistryStoreFolder(HKEY root)
{
    // When VTR_REGISTRY_DIR is set, it wins for every root key.
    const QString overridden = qEnvironmentVariable("VTR_REGISTRY_DIR");
    if (!overridden.isEmpty())
        return QDir::cleanPath(overridden);
    if (root == HKEY_CURRENT_USER) {
        QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        // The XDG rules ignore a relative value.
        if (config.isEmpty() || !QDir::isAbsolutePath(config))
            config = QDir::homePath() + "/.config";
        return QDir::cleanPath(config + "/vantor/registry");
    }
    return QStringLiteral("/var/lib/vantor/registry");
}

QString RegistryStoreFile(HKEY root)
{
    QString name = RootKeyName(root);
    if (name.isEmpty())
        name = QStringLiteral("HKEY_%1").arg(quint32(root), 8, 16, QLatin1Char('0'));
    return RegistryStoreFolder(root) + "/" + name + ".json";
}

// ---- TRegistry ----

struct TRegistry::Data
{
    HKEY Root = HKEY_CURRENT_USER;
    REGSAM Access = KEY_ALL_ACCESS;
    // An empty list means the root itself is open.
    QStringList Current;  // open key below the root

    // A leading backslash starts from the root; any other path extends Current. With Current
    // [Software], "A\\B" gives [Software, A, B] and "\\A" gives [A].
    QStringList Resolve(const QString &key) const
    {
        QStringList segments = key.startsWith(QLatin1Char('\\')) ? QStringList() : Current;
        segments += SplitPath(key);
        return segments;
    }

    void CheckWrite() const
    {
        // KEY_WRITE & ~KEY_READ is 0x6, which leaves out the 0x20000 bit both masks share.
        // KEY_READ (0x20019 & 0x6 = 0) is refused, while KEY_ALL_ACCESS (0xF003F & 0x6 = 0x6) may
        // write.
        if ((Access & KEY_WRITE & ~KEY_READ) == 0)
            throw EOSError(QStringLiteral("Cannot write to the registry: access denied"), EACCES);
    }

    // Runs one read-modify-write cycle under the store lock. change returns whether it changed
    // anything; an unchanged tree is not rewritten.
    template <typename F>
    auto Modify(F change)
    {
        // The change lambda may run twice, once on a throwaway tree without the lock and again
        // under the lock, so it must give the same outcome on either tree. An exception from the
        // first run leaves before any folder or lock is made.
        CheckWrite();
        const QString fileName = RegistryStoreFile(Root);
        // A change that turns out to change nothing (deleting what is not there) needs neither
        // the folder nor the lock, so it also works where we may not write.
        {
            TLoaded current = LoadStore(Root);
            // An unreadable file skips the trial run, and the locked reload below reports the
            // error instead.
            if (current.State != TLoadState::Unreadable) {
                bool changed = false;
                auto result = change(current.Root, changed);
                if (!changed)
                    return result;
            }
        }
        // The folder may not exist before the first write.
        if (!QDir().mkpath(QFileInfo(fileName).absolutePath())) {
            throw EOSError(QStringLiteral("Cannot create the registry folder %1").arg(QFileInfo(fileName).absolutePath()),
                           EACCES);
        }
        TStoreLock lock(fileName);
        // The tree is reloaded under the lock so that changes another process saved since the
        // trial run are kept.
        TLoaded loaded = LoadStore(Root);
        if (loaded.State == TLoadState::Unreadable) {
            throw EOSError(QStringLiteral("Cannot read registry store %1: %2").arg(fileName, SystemError(loaded.Error)),
                           loaded.Error);
        }
        bool changed = false;
        auto result = change(loaded.Root, changed);
        if (changed) {
            // The damaged file is moved aside before the fresh tree replaces it.
            if (loaded.State == TLoadState::Corrupt)
                KeepCorruptFile(fileName);
            SaveStore(Root, loaded.Root);
        }
        return result;
    }

    // Returns a copy of the whole tree. A missing, corrupt or unreadable file gives an empty tree.
    TRegNode Load() const { return LoadStore(Root).Root; }
};

TRegistry::TRegistry() : d(std::make_unique<Data>()) {}
// Delegates so that Data exists before the access mask is set.
TRegistry::TRegistry(REGSAM access) : TRegistry() { d->Access = access; }
TRegistry::~TRegistry() = default;

HKEY TRegistry::RootKey() const { return d->Root; }
void TRegistry::SetRootKey(HKEY root)
{
    // The open path belongs to the old root, so it is cleared.
    CloseKey();
    d->Root = root;
}
REGSAM TRegistry::Access() const { return d->Access; }
// Does not reopen anything; the mask is checked at the next write.
void TRegistry::SetAccess(REGSAM access) { d->Access = access; }

bool TRegistry::OpenKey(const QString &key, bool canCreate)
{
    const QStringList segments = d->Resolve(key);
    // The plain read is tried first, so opening an existing key needs neither write access nor the
    // lock.
    if (Find(d->Load(), segments)) {
        d->Current = segments;
        return true;
    }
    if (!canCreate)
        return false;
    d->Modify([&](TRegNode &root, bool &changed) {
        if (!Find(root, segments)) {
            FindOrCreate(root, segments);
            changed = true;
        }
        return 0;
    });
    // Modify throws on failure, so Current only changes once the key exists.
    d->Current = segments;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const QString &key)
{
    // The accessor stays at KEY_READ afterwards, so later writes fail until SetAccess.
    d->Access = KEY_READ;
    return OpenKey(key, false);
}

void TRegistry::CloseKey() { d->Current.clear(); }

QString TRegistry::CurrentPath() const { return d->Current.join(QLatin1Char('\\')); }

bool TRegistry::KeyExists(const QString &key) const { return Find(d->Load(), d->Resolve(key)) != nullptr; }

// Returns true or throws. An existing key leaves the tree unchanged, so nothing is locked or
// written.
bool TRegistry::CreateKey(const QString &key)
{
    const QStringList segments = d->Resolve(key);
    return d->Modify([&](TRegNode &root, bool &changed) {
        if (!Find(root, segments)) {
            FindOrCreate(root, segments);
            changed = true;
        }
        return true;
    });
}

bool TRegistry::DeleteKey(const QString &key)
{
    // An empty path resolves to the open key itself, and that key is the one deleted.
    const QStringList segments = d->Resolve(key);
    if (segments.isEmpty())
        return false;  // a root key cannot be deleted
    return d->Modify([&](TRegNode &root, bool &changed) {
        TRegNode *parent = &root;
        // Walks to the parent. A missing parent returns false without any write.
        for (int i = 0; i + 1 < segments.size() && parent; ++i)
            parent = parent->Child(segments[i]);
        if (!parent)
            return false;
        for (auto it = parent->Keys.begin(); it != parent->Keys.end(); ++it) {
            if (it->Name.compare(segments.last(), Qt::CaseInsensitive) == 0) {
                parent->Keys.erase(it);
                changed = true;
                return true;
            }
        }
        return false;
    });
}

// Copies first and then erases when deleteOld is set. Without deleteOld it is a plain copy. Any
// check that fails throws before anything is saved.
void TRegistry::MoveKey(const QString &oldName, const QString &newName, bool deleteOld)
{
    const QStringList from = d->Resolve(oldName), to = d->Resolve(newName);
    if (from.isEmpty() || to.isEmpty())
        throw Exception(QStringLiteral("Cannot move a root key"));
    d->Modify([&](TRegNode &root, bool &changed) {
        const TRegNode *source = Find(root, from);
        if (!source)
            throw Exception(QStringLiteral("Registry key %1 does not exist").arg(from.join('\\')));
        if (Find(root, to))
            throw Exception(QStringLiteral("Registry key %1 already exists").arg(to.join('\\')));
        // A key cannot be moved into itself.
        if (to.size() > from.size()) {
            // From [A] to [A, B] matches on every segment of from, so the move throws.
            bool inside = true;
            for (int i = 0; i < from.size(); ++i)
                inside = inside && from[i].compare(to[i], Qt::CaseInsensitive) == 0;
            if (inside)
                throw Exception(QStringLiteral("Cannot move registry key %1 into itself").arg(from.join('\\')));
        }
        // The source is copied before FindOrCreate and AddChild insert nodes, which could
        // invalidate the source pointer.
        TRegNode copy = *source;
        copy.Name = to.last();
        TRegNode *parent = FindOrCreate(root, to.mid(0, to.size() - 1));
        TRegNode *target = parent->AddChild(copy.Name);
        *target = std::move(copy);
        if (deleteOld) {
            // The old path is looked up again because the insertions may have invalidated earlier
            // pointers. It still exists, since the steps above only add nodes.
            TRegNode *oldParent = &root;
            for (int i = 0; i + 1 < from.size(); ++i)
                oldParent = oldParent->Child(from[i]);
            for (auto it = oldParent->Keys.begin(); it != oldParent->Keys.end(); ++it) {
                if (it->Name.compare(from.last(), Qt::CaseInsensitive) == 0) {
                    oldParent->Keys.erase(it);
                    break;
                }
            }
        }
        changed = true;
        return 0;
    });
}

// An open key that has since been deleted gives an empty list.
QStringList TRegistry::GetValueNames() const
{
    QStringList names;
    const TRegNode root = d->Load();
    if (const TRegNode *n = Find(root, d->Current))
        for (const auto &v : n->Values)
            names.append(v.Name);
    return names;
}

QStringList TRegistry::GetKeyNames() const
{
    QStringList names;
    const TRegNode root = d->Load();
    if (const TRegNode *n = Find(root, d->Current))
        for (const auto &k : n->Keys)
            names.append(k.Name);
    return names;
}

// Loads the file, like every query.
bool TRegistry::HasSubKeys() const { return !GetKeyNames().isEmpty(); }

bool TRegistry::ValueExists(const QString &name) const { return GetDataType(name) != TRegDataType::None; }

// Returns None when either the open key or the value is missing.
TRegDataType TRegistry::GetDataType(const QString &name) const
{
    const TRegNode root = d->Load();
    const TRegNode *n = Find(root, d->Current);
    const TRegValue *v = n ? n->Value(name) : nullptr;
    return v ? v->Type : TRegDataType::None;
}

// A missing value gives empty text, but a value holding an integer throws.
QString TRegistry::ReadString(const QString &name) const
{
    const TRegNode root = d->Load();
    const TRegNode *n = Find(root, d->Current);
    const TRegValue *v = n ? n->Value(name) : nullptr;
    if (!v)
        return {};
    if (v->Type != TRegDataType::String)
        throw Exception(QStringLiteral("Invalid data type for '%1'").arg(name));
    return v->Text;
}

// Unlike ReadString, a missing value throws here too.
qint32 TRegistry::ReadInteger(const QString &name) const
{
    const TRegNode root = d->Load();
    const TRegNode *n = Find(root, d->Current);
    const TRegValue *v = n ? n->Value(name) : nullptr;
    if (!v || v->Type != TRegDataType::Integer)
        throw Exception(QStringLiteral("Invalid data type for '%1'").arg(name));
    return v->Integer;
}

namespace {
// The key must still exist, or the write throws ENOENT. A new value is appended, so first-write
// order is kept, and an overwrite keeps its position. The change is always reported, so every
// write rewrites the file even when the value is unchanged.
template <typename Set>
void WriteValueTo(TRegNode &root, const QStringList &key, const QString &name, bool &changed, Set set)
{
    // Find returns a const pointer, but the root passed in is non-const, so the cast is sound.
    TRegNode *n = const_cast<TRegNode *>(Find(root, key));
    if (!n)
        throw EOSError(QStringLiteral("Cannot write value '%1': the key %2 no longer exists").arg(name, key.join('\\')),
                       ENOENT);
    TRegValue *v = n->Value(name);
    if (!v) {
        n->Values.append(TRegValue{});
        v = &n->Values.last();
        v->Name = name;
    }
    set(*v);
    changed = true;
}
} // namespace

void TRegistry::WriteString(const QString &name, const QString &value)
{
    d->Modify([&](TRegNode &root, bool &changed) {
        WriteValueTo(root, d->Current, name, changed, [&](TRegValue &v) {
            v.Type = TRegDataType::String;
            v.Text = value;
            v.Integer = 0;
        });
        return 0;
    });
}

void TRegistry::WriteInteger(const QString &name, qint32 value)
{
    d->Modify([&](TRegNode &root, bool &changed) {
        WriteValueTo(root, d->Current, name, changed, [&](TRegValue &v) {
            v.Type = TRegDataType::Integer;
            v.Text.clear();
            v.Integer = value;
        });
        return 0;
    });
}

// Removes the first value that matches without regard to case. A missing key or value returns
// false without any write.
bool TRegistry::DeleteValue(const QString &name)
{
    return d->Modify([&](TRegNode &root, bool &changed) {
        TRegNode *n = const_cast<TRegNode *>(Find(root, d->Current));
        if (!n)
            return false;
        for (int i = 0; i < n->Values.size(); ++i) {
            if (n->Values[i].Name.compare(name, Qt::CaseInsensitive) == 0) {
                n->Values.removeAt(i);
                changed = true;
                return true;
            }
        }
        return false;
    });
}

} // namespace platform
