#pragma once
// Registry accessor that takes full textual key paths, such as
// "HKEY_LOCAL_MACHINE\Software\Vantor" or "Computer\HKCU\Software\X" (the registry editor's
// form). The first segment may name the root key; otherwise the path is under the default root
// key (HKEY_CURRENT_USER). Errors of the underlying store are dropped while SilenceErrors is true
// (the default): the operation then returns false or empty text.

#include "Platform.RegistryStore.h"

#include <QString>
#include <memory>

// Root key named by text (exact, upper-case names and aliases such as "HKLM"); Default otherwise.
HKEY StringToHive(const QString &Text, HKEY Default);
// True and the root key when Text names one.
bool StringToHiveEx(const QString &Text, HKEY &Hive);

class TWinRegistry
{
public:
    TWinRegistry();
    ~TWinRegistry();
    TWinRegistry(const TWinRegistry &) = delete;
    TWinRegistry &operator=(const TWinRegistry &) = delete;

    HKEY DefaultHive() const { return FDefaultHive; }
    void SetDefaultHive(HKEY Value) { FDefaultHive = Value; }
    bool AutomaticHive() const { return FAutoHive; }
    void SetAutomaticHive(bool Value) { FAutoHive = Value; }
    bool SilenceErrors() const { return FSilenceErrors; }
    void SetSilenceErrors(bool Value) { FSilenceErrors = Value; }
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

private:
    template <typename T, typename F>
    T Run(T failed, F op);
    // Opens the parent of Path's last segment (Last); false when it cannot be opened.
    bool OpenParent(const QString &Path, bool CanCreate, QString &Last);

    std::unique_ptr<platform::TRegistry> FRegistry;
    HKEY FDefaultHive = HKEY_CURRENT_USER;
    bool FAutoHive = true;
    bool FSilenceErrors = true;
    HKEY FHive = HKEY_CURRENT_USER;
    [[maybe_unused]] int FRegistryMode = 0;  // kept for the accessor's shape; nothing reads it
};

// One-shot operations on a temporary TWinRegistry with its defaults.
class TQuickReg
{
public:
    static QString GetStringValue(const QString &Key, const QString &Name);
    static bool KeyExists(const QString &Key);
};
