#pragma once
// The main program's older registry accessor. It differs from TWinRegistry in two ways: the first
// path segment is read as a root key only when it is one of the five full names, written in
// upper case ("HKEY_LOCAL_MACHINE", no aliases); and a failing store operation is reported
// through FXRegistryErrorHook instead of being dropped (the operation then returns false or
// empty text). A missing value is not an error: reading it yields empty text.

#include "Vtr.Registry.h"

// Receives the user-facing text of a registry failure. The programs point it at their message
// box; the default writes the text to standard error, so this library needs no window toolkit.
using FXRegistryErrorReport = void (*)(const QString &Text);
void SetFXRegistryErrorHook(FXRegistryErrorReport Hook);  // nullptr restores the default
FXRegistryErrorReport FXRegistryErrorHook();

extern const char *const FXRegistryReadError;      // "Windows Registry Error: Cannot read from ..."
extern const char *const FXRegistryWriteError;     // "Windows Registry Error: Access Denied"
extern const char *const FXRegistryMissingKeyError; // "... The specified key does not exist"

class FXRegistry : public TKeyPathRegistry
{
public:
    FXRegistry() = default;

    // Renames the key's last segment to NewName (same parent); reports a missing key.
    bool RenameKey(const QString &Key, const QString &NewName);

protected:
    bool HiveNamed(const QString &Segment, HKEY &Hive) const override;
    void Failed(bool Writing) override;
    // Reported as a write failure.
    bool CreateFailed() override;
};

class FXQuickReg
{
public:
    static QString GetStringValue(const QString &Key, const QString &Name)
    {
        return FXRegistry().GetStringValue(Key, Name);
    }
    static bool KeyExists(const QString &Key) { return FXRegistry().KeyExists(Key); }
};
