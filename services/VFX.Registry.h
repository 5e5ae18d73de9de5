#pragma once
// The main program's older registry accessor. It differs from TWinRegistry in two ways: the first
// path segment is read as a root key only when it is one of the five full names, written in
// upper case ("HKEY_LOCAL_MACHINE", no aliases); and a failing store operation is reported
// through FXRegistryErrorHook instead of being dropped (the operation then returns false or
// empty text). A missing value is not an error: reading it yields empty text.

#include "Platform.RegistryStore.h"

#include <QString>
#include <memory>

// Receives the user-facing text of a registry failure. The programs point it at their message
// box; the default writes the text to standard error, so this library needs no window toolkit.
using FXRegistryErrorReport = void (*)(const QString &Text);
void SetFXRegistryErrorHook(FXRegistryErrorReport Hook);  // nullptr restores the default
FXRegistryErrorReport FXRegistryErrorHook();

extern const char *const FXRegistryReadError;      // "Windows Registry Error: Cannot read from ..."
extern const char *const FXRegistryWriteError;     // "Windows Registry Error: Access Denied"
extern const char *const FXRegistryMissingKeyError; // "... The specified key does not exist"

class FXRegistry
{
public:
    FXRegistry();
    ~FXRegistry();
    FXRegistry(const FXRegistry &) = delete;
    FXRegistry &operator=(const FXRegistry &) = delete;

    HKEY DefaultHive() const { return FDefaultHive; }
    void SetDefaultHive(HKEY Value) { FDefaultHive = Value; }
    bool AutomaticHive() const { return FAutoHive; }
    void SetAutomaticHive(bool Value) { FAutoHive = Value; }
    void SetManualHive(HKEY Value);

    QString GetStringValue(const QString &Key, const QString &Name);
    bool GetValueExists(const QString &Key, const QString &Name);
    bool WriteValue(const QString &Key, const QString &Name, const QString &Value);
    bool WriteValue(const QString &Key, const QString &Name, qint32 Value);
    bool WriteValue(const QString &Key, const QString &Name, const char *Value)
    {
        return WriteValue(Key, Name, QString::fromUtf8(Value));
    }
    bool DeleteValue(const QString &Key, const QString &Name);
    bool KeyExists(const QString &Key);
    bool CreateKey(const QString &Key);
    bool DeleteKey(const QString &Key);
    // Renames the key's last segment to NewName (same parent); reports a missing key.
    bool RenameKey(const QString &Key, const QString &NewName);

    void NormalizePath(const QString &Key, HKEY &Hive, QString &Path) const;

private:
    template <typename T, typename F>
    T Run(const char *ErrorText, T Failed, F Op);
    bool OpenParent(const QString &Path, bool CanCreate, QString &Last);

    std::unique_ptr<platform::TRegistry> FRegistry;
    HKEY FDefaultHive = HKEY_CURRENT_USER;
    bool FAutoHive = true;
    HKEY FHive = HKEY_CURRENT_USER;
};

class FXQuickReg
{
public:
    static QString GetStringValue(const QString &Key, const QString &Name);
    static bool KeyExists(const QString &Key);
};
