#pragma once
// Registry accessor that takes full textual key paths, such as
// "HKEY_LOCAL_MACHINE\Software\Vantor" or "Computer\HKCU\Software\X" (the registry editor's
// form). The first segment may name the root key; otherwise the path is under the default root
// key (HKEY_CURRENT_USER). Errors of the underlying store are dropped while SilenceErrors is true
// (the default): the operation then returns false or empty text.

#include "Platform.RegistryStore.h"

#include <QString>
#include <functional>
#include <memory>

// Root key named by text (exact, upper-case names and aliases such as "HKLM"); Default otherwise.
HKEY StringToHive(const QString &Text, HKEY Default);
// True and the root key when Text names one.
bool StringToHiveEx(const QString &Text, HKEY &Hive);

// What TWinRegistry and the older FXRegistry share: path handling and the operations. They
// differ only in which root-key names they accept and in what a failure does.
class TKeyPathRegistry
{
public:
    TKeyPathRegistry(const TKeyPathRegistry &) = delete;
    TKeyPathRegistry &operator=(const TKeyPathRegistry &) = delete;

    HKEY DefaultHive() const { return FDefaultHive; }
    void SetDefaultHive(HKEY Value) { FDefaultHive = Value; }
    bool AutomaticHive() const { return FAutoHive; }
    void SetAutomaticHive(bool Value) { FAutoHive = Value; }
    // Every path is then under Value; its first segment is never read as a root key.
    void SetManualHive(HKEY Value);

    QString GetStringValue(const QString &Key, const QString &Name);
    bool GetValueExists(const QString &Key, const QString &Name);
    // Missing keys are created. True when the value was written.
    bool WriteValue(const QString &Key, const QString &Name, const QString &Value);
    bool WriteValue(const QString &Key, const QString &Name, qint32 Value);
    bool WriteValue(const QString &Key, const QString &Name, const char *Value)
    {
        return WriteValue(Key, Name, QString::fromUtf8(Value));
    }
    bool DeleteValue(const QString &Key, const QString &Name);
    bool KeyExists(const QString &Key);
    bool CreateKey(const QString &Key);
    // Deletes the key with all its subkeys.
    bool DeleteKey(const QString &Key);

    // Root key and path below it (ending with '\') that Key addresses; what every operation uses.
    void NormalizePath(const QString &Key, HKEY &Hive, QString &Path) const;

protected:
    TKeyPathRegistry();
    virtual ~TKeyPathRegistry();

    // True and the root key when the first path segment (as written) names one.
    virtual bool HiveNamed(const QString &Segment, HKEY &Hive) const = 0;
    // A store operation raised an error; called inside the handler, so it may rethrow.
    virtual void Failed(bool Writing) = 0;
    // The key to write into could neither be opened nor created.
    virtual bool CreateFailed() { return false; }

    // Op on the normalised path with the root key and access set; false after an error.
    bool Run(const QString &Key, REGSAM Access, const std::function<bool(const QString &Path)> &Op);
    // Op on the last segment of Key, with its parent opened (created when CanCreate).
    bool RunOnKey(const QString &Key, REGSAM Access, bool CanCreate, const std::function<bool(const QString &Last)> &Op);

    std::unique_ptr<platform::TRegistry> FRegistry;

private:
    bool Write(const QString &Key, const std::function<void()> &Op);

    HKEY FDefaultHive = HKEY_CURRENT_USER;
    bool FAutoHive = true;
    HKEY FHive = HKEY_CURRENT_USER;
};

class TWinRegistry : public TKeyPathRegistry
{
public:
    TWinRegistry() = default;

    bool SilenceErrors() const { return FSilenceErrors; }
    void SetSilenceErrors(bool Value) { FSilenceErrors = Value; }

protected:
    bool HiveNamed(const QString &Segment, HKEY &Hive) const override;
    void Failed(bool Writing) override;

private:
    bool FSilenceErrors = true;
    [[maybe_unused]] int FRegistryMode = 0;  // kept for the accessor's shape; nothing reads it
};

// One-shot operations on a temporary TWinRegistry with its defaults.
class TQuickReg
{
public:
    static QString GetStringValue(const QString &Key, const QString &Name)
    {
        return TWinRegistry().GetStringValue(Key, Name);
    }
    static bool KeyExists(const QString &Key) { return TWinRegistry().KeyExists(Key); }
};
