#include "Vtr.Registry.h"

#include "Platform.Exceptions.h"

namespace {

struct THiveName
{
    HKEY Hive;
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

TWinRegistry::TWinRegistry() : FRegistry(std::make_unique<platform::TRegistry>()) {}
TWinRegistry::~TWinRegistry() = default;

void TWinRegistry::SetManualHive(HKEY Value)
{
    FAutoHive = false;
    FDefaultHive = Value;
}

void TWinRegistry::NormalizePath(const QString &Key, HKEY &Hive, QString &Path) const
{
    Path = Key;
    if (!Path.endsWith(QLatin1Char('\\')))
        Path += QLatin1Char('\\');
    // The registry editor shows paths as "Computer\HKEY_...\...".
    if (Path.startsWith(QLatin1String("Computer\\")))
        Path.remove(0, 9);
    Hive = FDefaultHive;
    if (FAutoHive) {
        const int sep = Path.indexOf(QLatin1Char('\\'));
        HKEY named;
        if (StringToHiveEx(Path.left(sep).toUpper(), named)) {
            Hive = named;
            Path.remove(0, sep + 1);
        }
    }
}

template <typename T, typename F>
T TWinRegistry::Run(T failed, F op)
{
    try {
        T result = op();
        FRegistry->CloseKey();
        return result;
    } catch (const Exception &) {
        FRegistry->CloseKey();
        if (!FSilenceErrors)
            throw;
        return failed;
    }
}

bool TWinRegistry::OpenParent(const QString &Path, bool CanCreate, QString &Last)
{
    QString p = Path;
    p.chop(1);  // the trailing '\'
    const int sep = p.lastIndexOf(QLatin1Char('\\'));
    Last = p.mid(sep + 1);
    // A parent that cannot be opened must not leave the call working on the root key.
    return sep < 0 || FRegistry->OpenKey(p.left(sep), CanCreate);
}

QString TWinRegistry::GetStringValue(const QString &Key, const QString &Name)
{
    QString path;
    NormalizePath(Key, FHive, path);
    return Run(QString(), [&] {
        FRegistry->SetRootKey(FHive);
        FRegistry->SetAccess(KEY_READ);
        if (!FRegistry->OpenKey(path, false))
            return QString();
        return FRegistry->ReadString(Name);
    });
}

bool TWinRegistry::GetValueExists(const QString &Key, const QString &Name)
{
    QString path;
    NormalizePath(Key, FHive, path);
    return Run(false, [&] {
        FRegistry->SetRootKey(FHive);
        FRegistry->SetAccess(KEY_READ);
        return FRegistry->OpenKey(path, false) && FRegistry->ValueExists(Name);
    });
}

bool TWinRegistry::WriteValue(const QString &Key, const QString &Name, const QString &Value)
{
    QString path;
    NormalizePath(Key, FHive, path);
    return Run(false, [&] {
        FRegistry->SetRootKey(FHive);
        FRegistry->SetAccess(KEY_WRITE);
        if (!FRegistry->OpenKey(path, true))
            return false;
        FRegistry->WriteString(Name, Value);
        return true;
    });
}

bool TWinRegistry::WriteValue(const QString &Key, const QString &Name, qint32 Value)
{
    QString path;
    NormalizePath(Key, FHive, path);
    return Run(false, [&] {
        FRegistry->SetRootKey(FHive);
        FRegistry->SetAccess(KEY_WRITE);
        if (!FRegistry->OpenKey(path, true))
            return false;
        FRegistry->WriteInteger(Name, Value);
        return true;
    });
}

bool TWinRegistry::DeleteValue(const QString &Key, const QString &Name)
{
    QString path;
    NormalizePath(Key, FHive, path);
    return Run(false, [&] {
        FRegistry->SetRootKey(FHive);
        FRegistry->SetAccess(KEY_WRITE);
        return FRegistry->OpenKey(path, false) && FRegistry->DeleteValue(Name);
    });
}

bool TWinRegistry::KeyExists(const QString &Key)
{
    QString path;
    NormalizePath(Key, FHive, path);
    return Run(false, [&] {
        FRegistry->SetRootKey(FHive);
        FRegistry->SetAccess(KEY_READ);
        QString last;
        return OpenParent(path, false, last) && !last.isEmpty() && FRegistry->KeyExists(last);
    });
}

bool TWinRegistry::CreateKey(const QString &Key)
{
    QString path;
    NormalizePath(Key, FHive, path);
    return Run(false, [&] {
        FRegistry->SetRootKey(FHive);
        FRegistry->SetAccess(KEY_WRITE);
        QString last;
        return OpenParent(path, true, last) && !last.isEmpty() && FRegistry->CreateKey(last);
    });
}

bool TWinRegistry::DeleteKey(const QString &Key)
{
    QString path;
    NormalizePath(Key, FHive, path);
    return Run(false, [&] {
        FRegistry->SetRootKey(FHive);
        FRegistry->SetAccess(KEY_ALL_ACCESS);
        QString last;
        return OpenParent(path, false, last) && !last.isEmpty() && FRegistry->DeleteKey(last);
    });
}

QString TQuickReg::GetStringValue(const QString &Key, const QString &Name)
{
    TWinRegistry reg;
    return reg.GetStringValue(Key, Name);
}

bool TQuickReg::KeyExists(const QString &Key)
{
    TWinRegistry reg;
    return reg.KeyExists(Key);
}
