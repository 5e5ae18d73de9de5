#include "DriveConfig.h"

#include "AppSettings.h"
#include "AppState.h"
#include "MediaScan.h"
#include "Platform.Exceptions.h"
#include "Platform.Files.h"
#include "Platform.IniFile.h"
#include "SyncModel.h"
#include "SyncUI.h"
#include "USBDrives.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QUuid>

namespace {
const QString kSerial = QStringLiteral("Serial");
const QString kUUID = QStringLiteral("UUID");
const QString kLibrary = QStringLiteral("Library");
const QString kIgnored = QStringLiteral("Ignored tracks");

// Closes the task window when an operation leaves early.
class TaskGuard
{
public:
    explicit TaskGuard(ISyncUI &ui) : FUI(ui) { FUI.TaskShow(); }
    ~TaskGuard()
    {
        if (FOpen)
            FUI.TaskClose();
    }
    void Close()
    {
        FOpen = false;
        FUI.TaskClose();
    }

private:
    ISyncUI &FUI;
    bool FOpen = true;
};

QString AsciiLower(QString s)
{
    for (QChar &c : s)
        if (c >= QChar('A') && c <= QChar('Z'))
            c = QChar(c.unicode() + 32);
    return s;
}
} // namespace

QString GenerateUUID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString TrackNameDigest(const QString &flattenedName)
{
    return QString::fromLatin1(QCryptographicHash::hash(flattenedName.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

void DriveConfig(TAppState &state, bool load)
{
    TMemIniFile ini(state.DrivePath + QStringLiteral("rovatune.ini"));
    if (load) {
        state.DriveUUID = ini.ReadString(kSerial, kUUID, state.DriveUUID);
        state.IgnoredTracks = SplitByDelimiter(ini.ReadString(kLibrary, kIgnored, QString()), QChar(','));
        return;
    }
    ini.WriteString(kSerial, kUUID, state.DriveUUID);
    ini.WriteString(kLibrary, kIgnored, JoinWithDelimiter(state.IgnoredTracks, QChar(',')));
    ini.UpdateFile();
}

void CloseDrive(TAppState &state, ISyncUI &ui)
{
    state.DriveUUID.clear();
    state.LibraryFiles.Clear();
    state.WantedFiles.Clear();
    state.DriveFiles.Clear();
    state.FilesToAdd.Clear();
    state.FilesToDelete.Clear();
    state.FlattenedIndex.clear();
    state.LibraryDuplicates.clear();
    state.SharedFlattenedNames.clear();
    ui.ShowNoDriveScreen();
}

void LoadDriveFrom(TAppState &state, ISyncUI &ui, const QString &drivePath)
{
    CloseDrive(state, ui);
    state.DrivePath = drivePath.endsWith('/') || drivePath.isEmpty() ? drivePath : drivePath + '/';
    if (!platform::DirectoryExists(state.DrivePath)) {
        ui.QuickMessage(QStringLiteral("Unavalabile"), QStringLiteral("That drive location is unavalabile."));
        return;
    }
    if (!IsUSBDrive(state.DrivePath, state.Drives)) {
        ui.QuickMessage(QStringLiteral("Invalid drive"),
                        QStringLiteral("That drive location is avalabile, but It's not a USB device."));
        return;
    }
    LoadDrive(state, ui);
    state.LastLoadedDrive = state.DrivePath;
    ui.ShowLastDriveButton();
}

void LoadDrive(TAppState &state, ISyncUI &ui)
{
    state.DriveConfigPath = state.DrivePath + QStringLiteral("rovatune.ini");
    state.DriveUUID = GenerateUUID();
    state.IgnoredTracks.clear();
    if (!platform::FileExists(state.DriveConfigPath)) {
        const int choice = ui.QuickChoice(
            QStringLiteral("Unconfigured USB drive"),
            QStringLiteral("This drive has not been previously configured with this app, or was recently formatted.")
                + QStringLiteral("\r\r") + QStringLiteral("How should the drive be initiated?"),
            {QStringLiteral("Cancel"), QStringLiteral("Format drive"), QStringLiteral("Keep data and write config")});
        if (choice == 0)
            return;
        if (choice == 1) {
            if (!ui.QuickQuestion(QStringLiteral("Confirmation"),
                                  QStringLiteral("Are you sure? All the data on the drive will be lost")))
                return;
            StartFormatDrive(state, ui);
        }
        DriveConfig(state, false);
    }
    DriveConfig(state, true);
    ui.ShowDriveScreen(state.DrivePath);
    LoadTreeLibrary(state, ui);
    LoadTreeDrive(state, ui);
    RebuildWantedItems(state, ui);
    RebuildComparison(state, ui);
}

void StartFormatDrive(TAppState &state, ISyncUI &ui)
{
    const QDir root(state.DrivePath);
    const QDir::Filters all = QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    // Links are deleted as links, never followed: they count as files.
    QStringList files = root.entryList(QDir::Files | all, QDir::Name);
    for (const QString &linked : root.entryList(QDir::Dirs | all, QDir::Name))
        if (QFileInfo(root.filePath(linked)).isSymLink())
            files.append(linked);
    QStringList folders;
    for (const QString &f : root.entryList(QDir::Dirs | all, QDir::Name))
        if (!QFileInfo(root.filePath(f)).isSymLink())
            folders.append(f);
    const int total = int(files.size() + folders.size());
    if (total == 0)
        return;

    TaskGuard task(ui);
    ui.TaskSetTitle(QStringLiteral("Formatting drive"));
    ui.TaskSetText(QStringLiteral("Please wait while the drive is being formatted"));
    ui.TaskSetProgress(0);
    int count = 0;
    const auto progress = [&] {
        if (ui.TaskCanceled())
            throw EAbort();
        ++count;
        ui.TaskSetProgressText(QStringLiteral("Deleting item %1/%2").arg(count).arg(total));
        ui.TaskSetProgress(qRound(double(count) / total * 100));
        ui.ProcessMessages();
    };
    for (const QString &f : files) {
        progress();
        platform::DeleteFile(state.DrivePath + f);
    }
    for (const QString &f : folders) {
        progress();
        platform::DeleteTree(state.DrivePath + f);  // what cannot be deleted stays; formatting goes on
    }
    task.Close();
}

bool ChangeLibraryFolder(TAppState &state, ISyncUI &ui, const QString &folder)
{
    QString chosen = folder.endsWith('/') ? folder : folder + '/';
    // Compare the real locations too: a link into the drive is the drive.
    QString real = QFileInfo(chosen).canonicalFilePath();
    real = real.isEmpty() ? chosen : real + '/';
    QString drive = state.DrivePath;
    QString realDrive = QFileInfo(drive).canonicalFilePath();
    realDrive = realDrive.isEmpty() ? drive : realDrive + '/';
    const bool onDrive = AsciiLower(chosen).startsWith(AsciiLower(drive)) || AsciiLower(real).startsWith(AsciiLower(realDrive));
    if (onDrive) {
        ui.QuickMessage(QStringLiteral("Error"), QStringLiteral("The library cannot be contained on the same USB device."));
        return false;
    }
    state.LibraryPath = chosen;
    LoadTreeLibrary(state, ui);
    RebuildWantedItems(state, ui);
    RebuildComparison(state, ui);
    return true;
}
