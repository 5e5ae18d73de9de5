/*
 * Turns textual registry paths into a root key and a subpath, and runs each store operation
 * through one wrapper. That wrapper sets the root key and access, closes the key afterwards and
 * hands store errors to the subclass's Failed. Key operations open the parent and act on the last
 * segment, while value writes open or create the whole key. TWinRegistry matches root names
 * regardless of case and either drops errors or rethrows them.
 */
#include "Vtr.Registry.h"

#include "Platform.Exceptions.h"

namespace {

struct THiveName
{
    HKEY Hive;
    // Up to three accepted spellings per root key; nullptr fills unused slots and is skipped.
    const char *Names[3];
};

// First match wins, in this order.
const THiveName kHiveNames[] = {
    {HKEY_CLASSES_ROOT, {"HKEY_CLASSES_ROOT", "HKCR", "HKEY_CLASSES"}},
    {HKEY_CURRENT_USER, {"HKEY_CURRENT_USER", "HKCU", "HKEY_USER"}},
    {HKEY_LOCAL_MACHINE, {"HKEY_LOCAL_MACHINE", "HKLM", "HKEY_MACHINE"}},
    {HKEY_USERS, {"HKEY_USERS", "HKU", nullptr}},
    {HKEY_CURRENT_CONFIG, {"HKEY_CURRENT_CONFIG", "HKCC", "HKEY_CONFIG"}},
    {HKEY_PERFORMANCE_DATA, {"HKEY_PERFORMANCE_DATA", "HKPD", nullptr}},
    {HKEY_DYN_DATA, {"HKEY_DYN_DATA", "HKEY_DD", nullptr}},
};

} // namespace

bool StringToHiveEx(const QString &Text, HKEY &Hive)
{
    // Matching is exact and case-sensitive, so "HKLM" matches and "hklm" does not;
    // TWinRegistry::HiveNamed upper-cases the text before calling.
    for (const THiveName &h : kHiveNames) {
        for (const char *name : h.Names) {
            if (name && Text == QLatin1String(name)) {
                Hive = h.Hive;
                return true;
            }
        }
    }
    return false;
}

HKEY StringToHive(const QString &Text, HKEY Default)
{
    HKEY hive = Default;
    return StringToHiveEx(Text, hive) ? hive : Default;
}

TKeyPathRegistry::TKeyPathRegistry() : FRegistry(std::make_unique<platform::TRegistry>()) {}
TKeyPathRegistry::~TKeyPathRegistry() = default;

void TKeyPathRegistry::SetManualHive(HKEY Value)
{
    // With automatic detection off, NormalizePath never reads the first segment as a root key.
    FAutoHive = false;
    FDefaultHive = Value;
}

void TKeyPathRegistry::NormalizePath(const QString &Key, HKEY &Hive, QString &Path) const
{
    // Example: "Computer\HKCU\Software\X" gains a trailing '\' and loses "Computer\"; with
    // automatic detection on, "HKCU" is recognised, giving HKEY_CURRENT_USER and "Software\X\". An
    // unrecognised first segment stays in the path under FDefaultHive.
    Path = Key;
    if (!Path.endsWith(QLatin1Char('\\')))
        Path += QLatin1Char('\\');
    // The registry editor shows paths as "Computer\HKEY_...\...".
    if (Path.startsWith(QLatin1String("Computer\\")))
        Path.remove(0, 9);
    Hive = FDefaultHive;
    if (FAutoHive) {
        // Never -1, because the path ends with '\' by this point.
        const int sep = Path.indexOf(QLatin1Char('\\'));
        HKEY named;
        if (HiveNamed(Path.left(sep), named)) {
            Hive = named;
            Path.remove(0, sep + 1);
        }
    }
}

bool TKeyPathRegistry::Run(const QString &Key, REGSAM Access, const std::function<bool(const QString &Path)> &Op)
{
    QString path;
    NormalizePath(Key, FHive, path);
    try {
        FRegistry->SetRootKey(FHive);
        FRegistry->SetAccess(Access);
        const bool result = Op(path);
        // The key is closed on success and on error, so the store keeps no key open between calls.
        FRegistry->CloseKey();
        return result;
    } catch (const Exception &) {
        FRegistry->CloseKey();
        // Called inside the catch block so that an override can rethrow the current exception with
        // a bare throw; only KEY_READ counts as reading.
        Failed(Access != KEY_READ);
        return false;
    }
}

bool TKeyPathRegistry::RunOnKey(const QString &Key, REGSAM Access, bool CanCreate,
                                const std::function<bool(const QString &Last)> &Op)
{
    return Run(Key, Access, [&](const QString &Path) {
        QString p = Path;
        p.chop(1);  // the trailing '\'
        // Example: "Software\X\" is chopped to "Software\X", the parent "Software" is opened and
        // Op gets "X". A single segment such as "X" has no separator, so Op works directly on the
        // root key.
        const int sep = p.lastIndexOf(QLatin1Char('\\'));
        const QString last = p.mid(sep + 1);
        // A parent that cannot be opened must not leave the call working on the root key.
        if ((sep >= 0 && !FRegistry->OpenKey(p.left(sep), CanCreate)) || last.isEmpty())
            return CanCreate ? CreateFailed() : false;
        return Op(last);
    });
}

bool TKeyPathRegistry::Write(const QString &Key, const std::function<void()> &Op)
{
    return Run(Key, KEY_WRITE, [&](const QString &Path) {
        if (!FRegistry->OpenKey(Path, true))
            return CreateFailed();
        Op();
        return true;
    });
}

QString TKeyPathRegistry::GetStringValue(const QString &Key, const QString &Name)
{
    QString value;
    Run(Key, KEY_READ, [&](const QString &Path) {
        // A missing key yields empty text, not an error; Run's result is discarded.
        if (FRegistry->OpenKey(Path, false))
            value = FRegistry->ReadString(Name);
        return true;
    });
    return value;
}

bool TKeyPathRegistry::GetValueExists(const QString &Key, const QString &Name)
{
    return Run(Key, KEY_READ,
               [&](const QString &Path) { return FRegistry->OpenKey(Path, false) && FRegistry->ValueExists(Name); });
}

bool TKeyPathRegistry::WriteValue(const QString &Key, const QString &Name, const QString &Value)
{
    return Write(Key, [&] { FRegistry->WriteString(Name, Value); });
}

bool TKeyPathRegistry::WriteValue(const QString &Key, const QString &Name, qint32 Value)
{
    return Write(Key, [&] { FRegistry->WriteInteger(Name, Value); });
}

bool TKeyPathRegistry::DeleteValue(const QString &Key, const QString &Name)
{
    return Run(Key, KEY_WRITE,
               [&](const QString &Path) { return FRegistry->OpenKey(Path, false) && FRegistry->DeleteValue(Name); });
}

bool TKeyPathRegistry::KeyExists(const QString &Key)
{
    return RunOnKey(Key, KEY_READ, false, [&](const QString &Last) { return FRegistry->KeyExists(Last); });
}

bool TKeyPathRegistry::CreateKey(const QString &Key)
{
    return RunOnKey(Key, KEY_WRITE, true, [&](const QString &Last) { return FRegistry->CreateKey(Last); });
}

bool TKeyPathRegistry::DeleteKey(const QString &Key)
{
    return RunOnKey(Key, KEY_ALL_ACCESS, false, [&](const QString &Last) { return FRegistry->DeleteKey(Last); });
}

bool TWinRegistry::HiveNamed(const QString &Segment, HKEY &Hive) const
{
    return StringToHiveEx(Segment.toUpper(), Hive);
}

void TWinRegistry::Failed(bool)
{
    // Rethrows the exception being handled in Run; with SilenceErrors on, Run returns false
    // instead.
    if (!FSilenceErrors)
        throw;
}
