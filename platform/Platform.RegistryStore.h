#pragma once
// File-backed registry: the same model as the Windows registry (root keys, keys addressed by
// '\'-separated paths whose names compare without regard to case, string and 32-bit integer
// values, the unnamed default value under the empty name), kept in one file per root key.
//
// Where the files live (see docs/platform.md):
//   HKEY_CURRENT_USER      $XDG_CONFIG_HOME/vantor/registry/  (default ~/.config/vantor/registry/)
//   every other root key   /var/lib/vantor/registry/
//   VTR_REGISTRY_DIR set   that folder for every root key (tests, install round trips)
// Each file is "<ROOT KEY NAME>.json".
//
// Reads never fail: a missing, unreadable or corrupt file reads as an empty root key. Writes are
// atomic (temporary file + rename) and serialised between processes by a lock file. A corrupt
// file is never silently replaced: the first write after it renames it aside to
// "<file>.corrupt-<UTC time>" (a warning names the new path) and starts an empty store.
// An existing file that cannot be read is never replaced: the write fails with EOSError.

#include <QString>
#include <QStringList>
#include <memory>

// Predefined root keys, with the values Windows gives them.
enum HKEY : quint32 {
    HKEY_CLASSES_ROOT = 0x80000000u,
    HKEY_CURRENT_USER = 0x80000001u,
    HKEY_LOCAL_MACHINE = 0x80000002u,
    HKEY_USERS = 0x80000003u,
    HKEY_PERFORMANCE_DATA = 0x80000004u,
    HKEY_CURRENT_CONFIG = 0x80000005u,
    HKEY_DYN_DATA = 0x80000006u,
};

// Access rights of an opened key. Writing through a key opened with KEY_READ fails.
enum REGSAM : quint32 {
    KEY_READ = 0x20019u,
    KEY_WRITE = 0x20006u,
    KEY_ALL_ACCESS = 0xF003Fu,
};

namespace platform {

// "HKEY_CURRENT_USER" etc.; empty for a value that is not a root key.
QString RootKeyName(HKEY root);

// Folder and file holding a root key (the folder is created on the first write).
QString RegistryStoreFolder(HKEY root);
QString RegistryStoreFile(HKEY root);

enum class TRegDataType { None, String, Integer };

// The accessor, after the platform's own: choose a root key and access, open a key, work on
// its values, close it. Operations that change something throw EOSError (or Exception for a
// value of the wrong type) when they fail; queries return false or empty instead.
class TRegistry
{
public:
    TRegistry();
    explicit TRegistry(REGSAM access);
    ~TRegistry();
    TRegistry(const TRegistry &) = delete;
    TRegistry &operator=(const TRegistry &) = delete;

    HKEY RootKey() const;
    void SetRootKey(HKEY root);  // closes the open key
    REGSAM Access() const;
    void SetAccess(REGSAM access);

    // Opens a key relative to the open key (a path beginning with '\' is relative to the root).
    // With canCreate a missing key is created with its missing parents (EOSError when that
    // fails). False when the key does not exist; the accessor then stays where it was.
    bool OpenKey(const QString &key, bool canCreate);
    bool OpenKeyReadOnly(const QString &key);
    void CloseKey();  // back to the root key
    QString CurrentPath() const;  // path of the open key below the root, '\'-separated

    // Paths below are relative to the open key, like OpenKey's.
    bool KeyExists(const QString &key) const;
    bool CreateKey(const QString &key);   // true when the key exists afterwards
    bool DeleteKey(const QString &key);   // the key with all its subkeys; false when missing
    // Copies a key tree to a new name (missing parents created); with deleteOld the old key goes.
    // Throws when the source is missing or the target exists.
    void MoveKey(const QString &oldName, const QString &newName, bool deleteOld);

    // Names of the open key's values in the order they were first written, and of its subkeys
    // in case-insensitive alphabetical order (as the Windows registry lists them).
    QStringList GetValueNames() const;
    QStringList GetKeyNames() const;
    bool HasSubKeys() const;

    bool ValueExists(const QString &name) const;
    TRegDataType GetDataType(const QString &name) const;
    // Empty text for a missing value; throws Exception when the value is an integer.
    QString ReadString(const QString &name) const;
    // Throws Exception when the value is missing or is text.
    qint32 ReadInteger(const QString &name) const;
    void WriteString(const QString &name, const QString &value);
    void WriteInteger(const QString &name, qint32 value);
    bool DeleteValue(const QString &name);  // false when missing

private:
    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace platform
