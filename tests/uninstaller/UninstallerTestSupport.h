#pragma once
// A throw-away world for the uninstaller: its own home, XDG folders, registry store, temporary
// folder and all-users data folder, and runners for the real programs in it.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

class ScopedEnv;

struct TRunResult
{
    int Code = -1;
    QStringList Lines;  // output lines, carriage returns removed
};

class TSandbox
{
public:
    TSandbox();
    ~TSandbox();

    QString Root() const { return FDir.path(); }
    QString Home() const { return Root() + "/home"; }
    QString Temp() const { return FTemp; }
    QString AppData() const { return Home() + "/.config/Vantor Software/Rovatune"; }
    QProcessEnvironment Environment() const;
    // Sets the same environment in this process until the sandbox goes.
    void Enter();
    // The temporary folder (TMPDIR) gets another name, below the root.
    void SetTempName(const QString &Name);
    // The X display the programs see (none unless set).
    void SetDisplay(const QString &Display, const QString &XAuthority);

    // cmake --install into Folder, then Folder/tidara --register. Folder with a trailing '/'.
    QString Install(const QString &Folder, bool AllUsers);
    // Runs a program with the sandbox's environment; Console runs it on a terminal (script);
    // AsNobody drops root first (the sandbox is opened to everyone then).
    TRunResult Run(const QString &Program, const QStringList &Args, bool Console, bool AsNobody = false);

private:
    QTemporaryDir FDir;
    QString FTemp;
    QString FDisplay, FXAuthority;
    std::vector<std::unique_ptr<ScopedEnv>> FEnv;
};

QString TidaraProgram();
QString HelperProgram();
// The uninstall record's key path under either root key.
QString UninstallKey(bool AllUsers);
bool RecordExists(bool AllUsers);
// Polls up to 60 s for Condition; true when it came.
bool WaitUntil(const std::function<bool()> &Condition);
