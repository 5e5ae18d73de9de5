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

FXRegistryErrorReport GErrorHook = ReportToStandardError;

// Only the five full names, exact case.
bool FullHiveName(const QString &Text, HKEY &Hive)
{
    static const struct
    {
        const char *Name;
        HKEY Hive;
    } names[] = {
        {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},   {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
        {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE}, {"HKEY_USERS", HKEY_USERS},
        {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
    };
    for (const auto &n : names) {
        if (Text == QLatin1String(n.Name)) {
            Hive = n.Hive;
            return true;
        }
    }
    return false;
}

} // namespace

void SetFXRegistryErrorHook(FXRegistryErrorReport Hook) { GErrorHook = Hook ? Hook : ReportToStandardError; }
FXRegistryErrorReport FXRegistryErrorHook() { return GErrorHook; }

FXRegistry::FXRegistry() : FRegistry(std::make_unique<platform::TRegistry>()) {}
FXRegistry::~FXRegistry() = default;

void FXRegistry::SetManualHive(HKEY Value)
{
    FAutoHive = false;
    FDefaultHive = Value;
}

void FXRegistry::NormalizePath(const QString &Key, HKEY &Hive, QString &Path) const
{
    Path = Key;
    if (!Path.endsWith(QLatin1Char('\\')))
        Path += QLatin1Char('\\');
    if (Path.startsWith(QLatin1String("Computer\\")))
        Path.remove(0, 9);
    Hive = FDefaultHive;
    if (FAutoHive) {
        const int sep = Path.indexOf(QLatin1Char('\\'));
        HKEY named;
        if (FullHiveName(Path.left(sep), named)) {
            Hive = named;
            Path.remove(0, sep + 1);
        }
    }
}

template <typename T, typename F>
T FXRegistry::Run(const char *ErrorText, T Failed, F Op)
{
    try {
        T result = Op();
        FRegistry->CloseKey();
        return result;
    } catch (const Exception &) {
        FRegistry->CloseKey();
        GErrorHook(QString::fromLatin1(ErrorText));
        return Failed;
    }
}

bool FXRegistry::OpenParent(const QString &Path, bool CanCreate, QString &Last)
{
    QString p = Path;
    p.chop(1);
    const int sep = p.lastIndexOf(QLatin1Char('\\'));
    Last = p.mid(sep + 1);
    return sep < 0 || FRegistry->OpenKey(p.left(sep), CanCreate);
}

QString FXRegistry::GetStringValue(const QString &Key, const QString &Name)
{
    QString path;
    NormalizePath(Key, FHive, path);
    return Run(FXRegistryReadError, QString(), [&] {
        FRegistry->SetRootKey(FHive);
        FRegistry->SetAccess(KEY_READ);
        if (!FRegistry->OpenKey(path, false) || !FRegistry->ValueExists(Name))
            return QString();
        return FRegistry->ReadString(Name);
    });
}

bool FXRegistry::GetValueExists(const QString &Key, const QString &Name)
{
    QString path;
    NormalizePath(Key, FHive, path);
    return Run(FXRegistryReadError, false, [&] {
        FRegistry->SetRootKey(FHive);
        FRegistry->SetAccess(KEY_READ);
        return FRegistry->OpenKey(path, false) && FRegistry->ValueExists(Name);
    });
}

bool FXRegistry::WriteValue(const QString &Key, const QString &Name, const QString &Value)
{
    QString path;
    NormalizePath(Key, FHive, path);
    return Run(FXRegistryWriteError, false, [&] {
        FRegistry->SetRootKey(FHive);
        FRegistry->SetAccess(KEY_WRITE);
        if (!FRegistry->OpenKey(path, true))
            throw Exception(QStringLiteral("Cannot create key"));
        FRegistry->WriteString(Name, Value);
        return true;
    });
}

bool FXRegistry::WriteValue(const QString &Key, const QString &Name, qint32 Value)
{
    QString path;
    NormalizePath(Key, FHive, path);
    return Run(FXRegistryWriteError, false, [&] {
        FRegistry->SetRootKey(FHive);
        FRegistry->SetAccess(KEY_WRITE);
        if (!FRegistry->OpenKey(path, true))
            throw Exception(QStringLiteral("Cannot create key"));
        FRegistry->WriteInteger(Name, Value);
        return true;
    });
}

bool FXRegistry::DeleteValue(const QString &Key, const QString &Name)
{
    QString path;
    NormalizePath(Key, FHive, path);
    return Run(FXRegistryWriteError, false, [&] {
        FRegistry->SetRootKey(FHive);
        FRegistry->SetAccess(KEY_WRITE);
        return FRegistry->OpenKey(path, false) && FRegistry->DeleteValue(Name);
    });
}

bool FXRegistry::KeyExists(const QString &Key)
{
    QString path;
    NormalizePath(Key, FHive, path);
    return Run(FXRegistryReadError, false, [&] {
        FRegistry->SetRootKey(FHive);
        FRegistry->SetAccess(KEY_READ);
        QString last;
        return OpenParent(path, false, last) && !last.isEmpty() && FRegistry->KeyExists(last);
    });
}

bool FXRegistry::CreateKey(const QString &Key)
{
    QString path;
    NormalizePath(Key, FHive, path);
    return Run(FXRegistryWriteError, false, [&] {
        FRegistry->SetRootKey(FHive);
        FRegistry->SetAccess(KEY_WRITE);
        QString last;
        if (!OpenParent(path, true, last) || last.isEmpty())
            throw Exception(QStringLiteral("Cannot create key"));
        return FRegistry->CreateKey(last);
    });
}

bool FXRegistry::DeleteKey(const QString &Key)
{
    QString path;
    NormalizePath(Key, FHive, path);
    return Run(FXRegistryWriteError, false, [&] {
        FRegistry->SetRootKey(FHive);
        FRegistry->SetAccess(KEY_ALL_ACCESS);
        QString last;
        return OpenParent(path, false, last) && !last.isEmpty() && FRegistry->DeleteKey(last);
    });
}

bool FXRegistry::RenameKey(const QString &Key, const QString &NewName)
{
    QString path;
    NormalizePath(Key, FHive, path);
    QString last;
    {
        FRegistry->SetRootKey(FHive);
        FRegistry->SetAccess(KEY_ALL_ACCESS);
        const bool found = OpenParent(path, false, last) && !last.isEmpty() && FRegistry->KeyExists(last);
        FRegistry->CloseKey();
        if (!found) {
            GErrorHook(QString::fromLatin1(FXRegistryMissingKeyError));
            return false;
        }
    }
    return Run(FXRegistryWriteError, false, [&] {
        FRegistry->SetRootKey(FHive);
        FRegistry->SetAccess(KEY_ALL_ACCESS);
        OpenParent(path, false, last);
        FRegistry->MoveKey(last, NewName, true);
        return true;
    });
}

QString FXQuickReg::GetStringValue(const QString &Key, const QString &Name)
{
    FXRegistry reg;
    return reg.GetStringValue(Key, Name);
}

bool FXQuickReg::KeyExists(const QString &Key)
{
    FXRegistry reg;
    return reg.KeyExists(Key);
}
