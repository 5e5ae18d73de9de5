/*
 * Reads and writes the drive file rovatune.ini in a drive's root, and runs the opening, preparing,
 * formatting and closing of a USB drive. LoadDriveFrom checks the location and hands over to
 * LoadDrive. LoadDrive resets the drive state, refuses a drive that overlaps the library, and
 * offers to prepare a drive without the file, formatting it through StartFormatDrive if asked. It
 * then writes and reads the file through DriveConfig before the scans and the plan rebuild. Every
 * read of the file goes through ReadDriveFile, which sorts it into missing, read or foreign; a
 * foreign file stops loading and writing alike. CheckSameDrive compares the drive root's identity
 * and the file's UUID with those held in the state, and ReportChangedDrive then closes or reloads
 * the drive.
 */
#include "DriveConfig.h"
#include "Transfer.h"

#include "AppSettings.h"
#include "AppState.h"
#include "MediaScan.h"
#include "Platform.ContentHash.h"
#include "Platform.Exceptions.h"
#include "Platform.Files.h"
#include "Platform.IniFile.h"
#include "StickCheck.h"
#include "SyncModel.h"
#include "SyncUI.h"
#include "Transfer.h"
#include "USBDrives.h"

#include "Platform.FileNames.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <cstring>

namespace {
// Section and key names of rovatune.ini, shared by the load and write paths of DriveConfig: a
// changed name no longer finds values written under the old one.
const QString kSerial = QStringLiteral("Serial");
const QString kUUID = QStringLiteral("UUID");
const QString kLibrary = QStringLiteral("Library");
const QString kIgnored = QStringLiteral("Ignored tracks");
const QString kCopySources = QStringLiteral("Copy sources");
// key = digest of the copy's name, value = the hash of its bytes as written.
const QString kCopyHashes = QStringLiteral("Copy hashes");

// "<size>,<modified ms>,<path below the library, percent-encoded bytes>": a path may hold any
// character (and bytes that are not UTF-8), an ini value only some.
QString CopySourceText(const TCopySource &c)
{
    // Example: size 5000, modified 1234, path "a b,c.mp3" gives "5000,1234,a%20b%2Cc.mp3". The
    // comma in the path is encoded, so only the first two commas separate fields.
    return QStringLiteral("%1,%2,%3")
        .arg(c.Size)
        .arg(c.Modified)
        .arg(QString::fromLatin1(platform::NativeName(c.Path).toPercentEncoding()));
}

bool ParseCopySource(const QString &text, TCopySource &c)
{
    // The path is everything after the second comma, so only the first two commas are separators.
    const qsizetype first = text.indexOf(',');
    const qsizetype second = first < 0 ? -1 : text.indexOf(',', first + 1);
    // Fewer than two commas means the line is malformed, and c is left untouched.
    if (second < 0)
        return false;
    bool sizeOk = false, timeOk = false;
    c.Size = text.left(first).toLongLong(&sizeOk);
    c.Modified = text.mid(first + 1, second - first - 1).toLongLong(&timeOk);
    c.Path = platform::NameFromNative(QByteArray::fromPercentEncoding(text.mid(second + 1).toLatin1()));
    // A non-numeric size or time, or an empty decoded path, rejects the line. c is already
    // overwritten by then, so a caller must ignore c on false, as DriveConfig does.
    return sizeOk && timeOk && !c.Path.isEmpty();
}

// Closes the task window when an operation leaves early.
class TaskGuard
{
public:
    // The window is shown on construction. The destructor closes it unless Close already did, so
    // an exception thrown in between, such as EAbort on cancel, still closes it.
    explicit TaskGuard(ISyncUI &ui) : FUI(ui) { FUI.TaskShow(); }
    ~TaskGuard()
    {
        if (FOpen)
            FUI.TaskClose();
    }
    void Close()
    {
        // Cleared before closing, so the destructor does not close the window a second time.
        FOpen = false;
        FUI.TaskClose();
    }

private:
    ISyncUI &FUI;
    bool FOpen = true;
};

// 1 << 20 bytes is 1 MiB, the limit named in the foreign-file message.
constexpr qint64 kMaxDriveFileBytes = 1 << 20;

enum class TDriveFile { Missing, Read, Foreign };

// The drive file as another system may have left it: a link is not followed, a FIFO or device is
// never read, nor a file too large to be ours. why says what it is when it is foreign.
TDriveFile ReadDriveFile(const QString &path, QByteArray &content, QString *why = nullptr)
{
    int err = 0;
    // err carries the system error used in the message when the file exists but cannot be read.
    switch (platform::ReadSmallRegularFile(path, kMaxDriveFileBytes, content, &err)) {
    case platform::SmallFileRead::Ok:
        return TDriveFile::Read;
    case platform::SmallFileRead::Missing:
        return TDriveFile::Missing;
    case platform::SmallFileRead::NotRegular:
        if (why)
            *why = QStringLiteral("it is not a plain file (a link, a folder, a pipe or a device)");
        return TDriveFile::Foreign;
    case platform::SmallFileRead::TooLarge:
        if (why)
            *why = QStringLiteral("it is larger than the 1 MiB a drive file can be");
        return TDriveFile::Foreign;
    case platform::SmallFileRead::Unreadable:
        break;
    }
    // Only Unreadable falls through to here. A read error is thrown as EOSError, while missing and
    // foreign files return a result.
    throw EOSError(QStringLiteral("Cannot read file %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(err))), err);
}

QString ForeignDriveFileText(const QString &path, const QString &why)
{
    return QStringLiteral("%1 is not a drive file of Rovatune: %2.\n\nNothing on the drive was changed. "
                          "Remove or rename that file to use this drive.")
        .arg(platform::DisplayName(path), why);
}

// Only A to Z are lowered, so the path comparisons in ChangeLibraryFolder ignore case for ASCII
// letters only.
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
    const QString path = state.DrivePath + QStringLiteral("rovatune.ini");
    QByteArray content;
    QString why;
    // A foreign file throws before any parsing, in load and in write mode alike, so its content is
    // never read as an ini nor overwritten.
    if (ReadDriveFile(path, content, &why) == TDriveFile::Foreign)
        throw Exception(ForeignDriveFileText(path, why));
    // Built from the bytes read (empty when the file is missing), so a write keeps every section
    // and key this code does not touch.
    TMemIniFile ini(path, content);
    if (load) {
        // DriveFileUUID is empty when the file has no UUID, while DriveUUID then keeps the value
        // LoadDrive generated. CheckSameDrive compares against DriveFileUUID.
        state.DriveFileUUID = ini.ReadString(kSerial, kUUID, QString());
        state.DriveUUID = ini.ReadString(kSerial, kUUID, state.DriveUUID);
        state.IgnoredTracks = SplitByDelimiter(ini.ReadString(kLibrary, kIgnored, QString()), QChar(','));
        state.CopySources.clear();
        for (const QString &key : ini.ReadSection(kCopySources)) {
            TCopySource c;
            if (ParseCopySource(ini.ReadString(kCopySources, key, QString()), c))
                state.CopySources.insert(key.toUpper(), c);
        }
        state.CopyHashes.clear();
        for (const QString &key : ini.ReadSection(kCopyHashes)) {
            const platform::ContentHash h = platform::ContentHash::FromText(ini.ReadString(kCopyHashes, key, QString()));
            // Unparsable hashes are dropped; valid ones are stored in their Text() form.
            if (h.Valid)
                state.CopyHashes.insert(key.toUpper(), h.Text());
        }
        return;
    }
    ini.WriteString(kSerial, kUUID, state.DriveUUID);
    ini.WriteString(kLibrary, kIgnored, JoinWithDelimiter(state.IgnoredTracks, QChar(',')));
    // The section is erased before rewriting, so sources no longer in the state leave the file.
    // The sorted keys give the same order on every write.
    ini.EraseSection(kCopySources);
    QStringList keys = state.CopySources.keys();
    keys.sort();
    for (const QString &key : keys)
        ini.WriteString(kCopySources, key, CopySourceText(state.CopySources.value(key)));
    ini.EraseSection(kCopyHashes);
    keys = state.CopyHashes.keys();
    keys.sort();
    for (const QString &key : keys)
        ini.WriteString(kCopyHashes, key, state.CopyHashes.value(key));
    ini.UpdateFile();
    // Set only after UpdateFile returned, so the UUID recorded as on the drive is one that was
    // really written.
    state.DriveFileUUID = state.DriveUUID;
}

QString ReadDriveFileUUID(const QString &drivePath, bool &present)
{
    QByteArray content;
    present = false;
    try {
        // A missing file, a foreign file and a read error all give present == false and an empty
        // UUID. A present file without a UUID gives present == true and an empty string.
        if (ReadDriveFile(drivePath + QStringLiteral("rovatune.ini"), content) != TDriveFile::Read)
            return {};
    } catch (const EOSError &) {
        return {};
    }
    present = true;
    return TMemIniFile(QString(), content).ReadString(kSerial, kUUID, QString());
}

bool RefuseOverlap(const TAppState &state, ISyncUI &ui)
{
    // When either path is unset there is nothing to compare: no message, false.
    if (state.LibraryPath.isEmpty() || state.DrivePath.isEmpty()
        || !platform::FoldersOverlap(state.LibraryPath, state.DrivePath))
        return false;
    ui.QuickMessage(QStringLiteral("Library and drive overlap"),
                    QStringLiteral("The library folder %1 and the drive %2 overlap: one lies inside the other, so "
                                   "writing to the drive would delete or copy the library's own files.\n\nChoose a "
                                   "library folder that is not on the drive, and a drive that does not hold the library.")
                        .arg(platform::DisplayName(state.LibraryPath), platform::DisplayName(state.DrivePath)));
    return true;
}

TDriveCheck CheckSameDrive(const TAppState &state, bool readDriveFile)
{
    // No recorded root identity means the drive was not fully read (LoadDrive clears it, and an
    // overlap refusal leaves it so), hence Other.
    if (!state.DriveRootIdentity.Valid)
        return TDriveCheck::Other;
    const platform::FileIdentity now = platform::IdentityOf(state.DrivePath);
    if (!now.Valid)
        return TDriveCheck::Gone;
    // The file is read only when the root changed or the caller asks. A same root without
    // readDriveFile is trusted on identity alone.
    if (now != state.DriveRootIdentity || readDriveFile) {
        bool present = false;
        const QString uuid = ReadDriveFileUUID(state.DrivePath, present);
        if (!present)
            return TDriveCheck::Gone;
        // Example: the same root but a file UUID different from DriveFileUUID gives Other. A
        // different root gives Other even when the UUIDs match.
        if (now != state.DriveRootIdentity || uuid != state.DriveFileUUID)
            return TDriveCheck::Other;
    }
    return TDriveCheck::Same;
}

void ReportChangedDrive(TAppState &state, ISyncUI &ui, TDriveCheck check, bool started)
{
    const QString drive = platform::DisplayName(state.DrivePath);
    // started only chooses the wording, so the user knows whether part of the write already
    // happened.
    const QString nothing = started ? QStringLiteral("Nothing more was written to it.") : QStringLiteral("Nothing was written to it.");
    if (check == TDriveCheck::Gone) {
        ui.QuickMessage(QStringLiteral("Drive changed"),
                        QStringLiteral("The drive %1 was removed, or its drive file rovatune.ini is gone, since its "
                                       "listing was read. %2\n\nPlug the drive in and open it again.")
                            .arg(drive, nothing));
        // Gone empties the drive state. Other at 272 reads the drive again, so the plan is rebuilt
        // before any further write.
        CloseDrive(state, ui);
        return;
    }
    ui.QuickMessage(QStringLiteral("Drive changed"),
                    QStringLiteral("The drive at %1 is not the one the plan was made for: another drive is there now, "
                                   "or the drive was not read yet. %2 It is read again now; check the plan before "
                                   "writing.")
                        .arg(drive, nothing));
    LoadDrive(state, ui);
}

void CloseDrive(TAppState &state, ISyncUI &ui)
{
    // DrivePath and IgnoredTracks survive. LoadDrive resets IgnoredTracks itself before reading
    // the file again.
    state.DriveUUID.clear();
    state.DriveFileUUID.clear();
    state.DriveRootIdentity = {};
    state.CopySources.clear();
    state.CopyHashes.clear();
    state.LibraryFiles.Clear();
    state.WantedFiles.Clear();
    state.DriveFiles.Clear();
    state.FilesToAdd.Clear();
    state.FilesToDelete.Clear();
    state.FilesToUpdate.Clear();
    state.FlattenedIndex.clear();
    state.LibraryDuplicates.clear();
    state.SharedFlattenedNames.clear();
    ui.ShowNoDriveScreen();
}

void LoadDriveFrom(TAppState &state, ISyncUI &ui, const QString &drivePath)
{
    CloseDrive(state, ui);
    // A trailing '/' is ensured, since every drive path is built by appending a name to DrivePath.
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
    // Set after LoadDrive returns, including its early returns (foreign file, cancel). An
    // exception from LoadDrive skips it.
    state.LastLoadedDrive = state.DrivePath;
    ui.ShowLastDriveButton();
}

void LoadDrive(TAppState &state, ISyncUI &ui)
{
    state.DriveConfigPath = state.DrivePath + QStringLiteral("rovatune.ini");
    // A fresh UUID is what a drive without a file gets written at 353. When the file holds a UUID,
    // loading at 355 replaces it.
    state.DriveUUID = GenerateUUID();
    state.DriveFileUUID.clear();
    state.DriveRootIdentity = {};
    state.IgnoredTracks.clear();
    state.CopySources.clear();
    state.CopyHashes.clear();
    // Before anything is offered: preparing or formatting a drive that holds the library would
    // delete the library. The drive screen opens unread, so another library folder can be chosen.
    if (RefuseOverlap(state, ui)) {
        ui.ShowDriveScreen(state.DrivePath);
        return;
    }
    // Test data a "Check this stick" could not delete (a pulled stick, a crash) goes first.
    RemoveStickCheckFiles(state.DrivePath);
    QByteArray content;
    QString why;
    const TDriveFile file = ReadDriveFile(state.DriveConfigPath, content, &why);
    if (file == TDriveFile::Foreign) {
        ui.QuickMessage(QStringLiteral("Unknown drive file"), ForeignDriveFileText(state.DriveConfigPath, why));
        return;
    }
    if (file == TDriveFile::Missing) {
        const int choice = ui.QuickSafeChoice(
            QStringLiteral("Unconfigured USB drive"),
            QStringLiteral("This drive has not been previously configured with this app, or was recently formatted.")
                + QStringLiteral("\r\r") + QStringLiteral("How should the drive be initiated?"),
            {QStringLiteral("Cancel"), QStringLiteral("Format drive"), QStringLiteral("Keep data and write config")},
            // Enter and the first focus keep the data; Escape closes without a button, which keeps it too.
            2, -1);
        // Cancel leaves the drive without a drive file and with its state unread.
        if (choice == 0)
            return;
        if (choice == 1) {
            // Enter or Escape keep the data: wiping the stick takes a deliberate Yes.
            if (!ui.QuickRiskyQuestion(QStringLiteral("Confirmation"),
                                       QStringLiteral("Are you sure? All the data on the drive will be lost")))
                return;
            // The formatting runs before the file is written, so it cannot delete the new
            // rovatune.ini. EAbort from a cancel or a busy drive propagates, and nothing is
            // written.
            StartFormatDrive(state, ui);
        }
        DriveConfig(state, false);
    }
    // Reads back what was just written, or the existing file, which sets DriveFileUUID for
    // CheckSameDrive.
    DriveConfig(state, true);
    ClearStagingLeftovers(state);
    ui.ShowDriveScreen(state.DrivePath);
    // Tracks a pulled stick left on their way into play order are the stick's: back before the
    // drive is read.
    FinishSortAfterPull(state, ui);
    LoadTreeLibrary(state, ui);
    LoadTreeDrive(state, ui);
    RebuildWantedItems(state, ui);
    RebuildComparison(state, ui);
    if (LibraryUnavailable(state))
        ReportLibraryUnavailable(state, ui);
}

void StartFormatDrive(TAppState &state, ISyncUI &ui)
{
    QStringList files;
    QStringList folders;
    // Links are deleted as links, never followed: they count as files.
    for (const platform::FolderEntry &e : platform::ListFolder(state.DrivePath))
        (e.Kind == platform::EntryKind::Folder ? folders : files).append(e.Name);
    // A stable, case-insensitive order, so the items are deleted in the order the progress counts
    // them.
    const auto byName = [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; };
    std::sort(files.begin(), files.end(), byName);
    std::sort(folders.begin(), folders.end(), byName);
    const int total = int(files.size() + folders.size());
    // An empty root takes no lock and shows no task window.
    if (total == 0)
        return;
    platform::FolderLock lock;
    // Another writer holds the drive: the message is shown, and EAbort stops LoadDrive before the
    // drive file is written.
    if (!lock.TryLock(state.DrivePath)) {
        ui.QuickMessage(kDriveBusyTitle, DriveBusyText(state.DrivePath));
        throw EAbort();
    }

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
        // Example: with total 4, the third item shows "Deleting item 3/4" and 75%.
        ui.TaskSetProgress(qRound(double(count) / total * 100));
        ui.ProcessMessages();
    };
    // Cancel is checked before each item, so a cancel stops before the next deletion; what was
    // already deleted stays deleted. Files go before folders.
    for (const QString &f : files) {
        progress();
        platform::DeleteFileBelow(state.DrivePath, state.DrivePath + f);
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
    // canonicalFilePath is empty for a path that does not exist, and then the path as given is
    // compared.
    real = real.isEmpty() ? chosen : real + '/';
    QString drive = state.DrivePath;
    QString realDrive = QFileInfo(drive).canonicalFilePath();
    realDrive = realDrive.isEmpty() ? drive : realDrive + '/';
    // Example: with drive "/media/usb/", the choice "/media/USB/Music/" is refused because the
    // comparison ignores ASCII case. "/media/usb2/" passes, because the drive's trailing '/' ends
    // the prefix.
    const bool onDrive = AsciiLower(chosen).startsWith(AsciiLower(drive)) || AsciiLower(real).startsWith(AsciiLower(realDrive));
    if (onDrive) {
        ui.QuickMessage(QStringLiteral("Error"), QStringLiteral("The library cannot be contained on the same USB device."));
        return false;
    }
    // Kept so that a refusal leaves the library folder as it was.
    const QString previous = state.LibraryPath;
    state.LibraryPath = chosen;
    // The other way round (the library holds the drive), or hidden by a bind mount.
    if (RefuseOverlap(state, ui)) {
        state.LibraryPath = previous;
        return false;
    }
    // A drive opened without reading it (its library overlapped it) is opened in full now.
    if (!state.DrivePath.isEmpty() && !state.DriveRootIdentity.Valid) {
        LoadDrive(state, ui);
        return true;
    }
    LoadTreeLibrary(state, ui);
    RebuildWantedItems(state, ui);
    RebuildComparison(state, ui);
    if (LibraryUnavailable(state))
        ReportLibraryUnavailable(state, ui);
    return true;
}

const QString kDriveBusyTitle = QStringLiteral("Drive busy");

// Paired with kDriveBusyTitle when the lock in StartFormatDrive cannot be taken.
QString DriveBusyText(const QString &drivePath)
{
    return QStringLiteral("Another program is writing to the drive %1 right now. Try again when it has finished.")
        .arg(platform::DisplayName(drivePath));
}
