/*
 * Reads back each copy on the open drive that has a kept hash and compares it with that hash,
 * while a folder lock keeps writers off the drive. VerifyStick first splits the drive's files into
 * copies with a valid hash in CopyHashes and a WithoutHash count. It then hashes each copy in the
 * task window, filing mismatches under Changed and failed reads under Unreadable. The lock is
 * released before any closing message, and a canceled run ends without one.
 */
#include "StickVerify.h"

#include "AppState.h"
#include "DriveConfig.h"
#include "Platform.ContentHash.h"
#include "Platform.FileNames.h"
#include "Platform.Files.h"
#include "SyncUI.h"

namespace {

// Names shown per list in the closing message: a list of 13 shows 10 names, then "... and 3 more".
constexpr int kListed = 10;

QString ShownList(const QStringList &names)
{
    QString text = names.mid(0, kListed).join(QLatin1Char('\n'));
    if (names.size() > kListed)
        text += QStringLiteral("\n... and %1 more").arg(names.size() - kListed);
    return text;
}

QString FileNamePart(const QString &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

} // namespace

const QString kVerifyStickTitle = QStringLiteral("Verify stick");

TStickVerifyResult VerifyStick(TAppState &state, ISyncUI &ui)
{
    TStickVerifyResult result;
    platform::FolderLock lock;
    // A failed lock returns the empty result, with nothing counted and nothing read.
    if (!lock.TryLock(state.DrivePath)) {
        ui.QuickMessage(kDriveBusyTitle, DriveBusyText(state.DrivePath));
        return result;
    }
    struct Copy
    {
        QString Path;
        platform::ContentHash Hash;
    };
    QList<Copy> copies;
    for (const QString &path : state.DriveFiles.Strings()) {
        const platform::ContentHash hash =
            platform::ContentHash::FromText(state.CopyHashes.value(TrackNameDigest(FileNamePart(path))));
        if (hash.Valid)
            copies.append({path, hash});
        else
            ++result.WithoutHash;
    }

    ui.TaskShow();
    ui.TaskSetTitle(kVerifyStickTitle);
    ui.TaskSetText(QStringLiteral("Every copy is read back from the stick and compared with what was written to it."));
    ui.TaskSetProgress(0);
    const int count = int(copies.size());
    for (int i = 0; i < count; ++i) {
        const Copy &c = copies[i];
        const QString shown = platform::DisplayName(FileNamePart(c.Path));
        ui.TaskSetProgressText(QStringLiteral("Checking file %1/%2 (%3)").arg(i + 1).arg(count).arg(shown));
        // The share done before this file: with 4 copies, file 1 shows 0 and file 4 shows 75; 100
        // is set after the loop.
        ui.TaskSetProgress(qRound(double(i) / count * 100));
        ui.ProcessMessages();
        // Cancel is checked before each read, so the file in hand is not read.
        if (ui.TaskCanceled() || ui.AppWantsClose()) {
            result.Canceled = true;
            break;
        }
        platform::ContentHash back;
        int err = 0;
        bool read = false;
        ui.RunBlocking([&] { read = platform::HashFromMedium(c.Path, back, err); });
        if (!read)
            result.Unreadable.append(shown);
        else if (back != c.Hash)
            result.Changed.append(shown);
        // Changed and unreadable copies count too, so the all-clear message's count covers every
        // copy tried.
        ++result.Checked;
    }
    ui.TaskSetProgress(100);
    ui.TaskClose();
    ui.ProcessMessages();
    lock.Unlock();
    if (result.Canceled)
        return result;

    QString text;
    if (result.Changed.isEmpty() && result.Unreadable.isEmpty()) {
        text = QStringLiteral("All %1 copies read back as they were written.").arg(result.Checked);
    } else {
        if (!result.Changed.isEmpty())
            text += QStringLiteral("These copies changed since they were written (the stick may be failing, or another "
                                   "program changed them):\n")
                    + ShownList(result.Changed) + QStringLiteral("\n\n");
        if (!result.Unreadable.isEmpty())
            text += QStringLiteral("These copies could not be read:\n") + ShownList(result.Unreadable)
                    + QStringLiteral("\n\n");
        text += QStringLiteral("Delete them from the stick and write again to copy them anew, and run \"Check this "
                               "stick\" to test the stick itself.");
    }
    // Copies without a kept hash are reported in either case, after the findings.
    if (result.WithoutHash > 0)
        text += QStringLiteral("\n\n%1 files on the stick have no hash kept (copied before hashes were kept, or "
                                "put there by another program) and were not checked.").arg(result.WithoutHash);
    ui.QuickMessage(kVerifyStickTitle, text);
    return result;
}
