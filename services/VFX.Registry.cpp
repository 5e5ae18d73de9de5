/*
 * Implements FXRegistry's overrides of the key-path registry: it accepts only five exact root-key
 * names, and it routes store failures to a replaceable hook that starts out writing to standard
 * error. RenameKey adds a missing-key check before renaming through RunOnKey.
 */
#include "VFX.Registry.h"

#include "Platform.Exceptions.h"

#include <cstdio>

const char *const FXRegistryReadError = "Windows Registry Error: Cannot read from the Windows Registry";
const char *const FXRegistryWriteError = "Windows Registry Error: Access Denied";
const char *const FXRegistryMissingKeyError = "Windows Registry Error: The specified key does not exist";

namespace {

void ReportToStandardError(const QString &Text)
{
    std::fprintf(stderr, "%s\n", Text.toLocal8Bit().constData());
    std::fflush(stderr);
}

// Starts as the standard-error reporter, so failures are reported even before any program installs
// its own hook.
FXRegistryErrorReport GErrorHook = ReportToStandardError;

} // namespace

// A null Hook restores the standard-error reporter, so GErrorHook is never null and Failed can
// call it unchecked.
void SetFXRegistryErrorHook(FXRegistryErrorReport Hook) { GErrorHook = Hook ? Hook : ReportToStandardError; }
FXRegistryErrorReport FXRegistryErrorHook() { return GErrorHook; }

// Only the five full names, exact case.
bool FXRegistry::HiveNamed(const QString &Segment, HKEY &Hive) const
{
    // Any segment equal to none of these five names returns false and leaves Hive as it was.
    for (HKEY h : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_CONFIG}) {
        if (Segment == platform::RootKeyName(h)) {
            Hive = h;
            return true;
        }
    }
    return false;
}

void FXRegistry::Failed(bool Writing)
{
    GErrorHook(QString::fromLatin1(Writing ? FXRegistryWriteError : FXRegistryReadError));
}

bool FXRegistry::CreateFailed()
{
    // Throws rather than calling the hook, so a failed creation leaves the calling operation
    // through the exception.
    throw Exception(QStringLiteral("Cannot create key"));
}

bool FXRegistry::RenameKey(const QString &Key, const QString &NewName)
{
    // Checked first so that a missing key gets the missing-key text instead of a generic read or
    // write failure.
    if (!KeyExists(Key)) {
        GErrorHook(QString::fromLatin1(FXRegistryMissingKeyError));
        return false;
    }
    return RunOnKey(Key, KEY_ALL_ACCESS, false, [&](const QString &Last) {
        FRegistry->MoveKey(Last, NewName, true);
        return true;
    });
}
