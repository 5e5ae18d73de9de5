/*
 * Builds a self-contained demo in a new folder. It copies the sample tracks into a library and
 * prepares a stick folder holding some of them plus one file under a name of its own. It writes
 * the stick's drive file, then fakes a sysfs tree and a mount table so that drive lookup sees the
 * stick folder as a mounted vfat USB partition. MakeDemo returns the paths and ApplyDemo points
 * the state at them. Any failed step throws through Check with the path involved.
 */
#include "Demo.h"

#include "AppState.h"
#include "DriveConfig.h"
#include "MediaScan.h"
#include "Platform.Exceptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

void Check(bool ok, const QString &what)
{
    if (!ok)
        throw Exception(QStringLiteral("The demo could not be prepared: ") + what);
}

void WriteText(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // Both opening the file and writing every byte must succeed.
    Check(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size(), path);
}

void Link(const QString &target, const QString &link)
{
    QDir().mkpath(QFileInfo(link).absolutePath());
    Check(QFile::link(target, link), link);
}

// Mount table paths escape blanks, tabs, line ends and backslashes as octal.
QByteArray MountPath(QString path)
{
    // A trailing '/' is dropped except for the root "/".
    if (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    QByteArray out;
    for (char c : path.toUtf8()) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\\')
            out += '\\' + QByteArray::number(uchar(c), 8).rightJustified(3, '0');
        else
            out += c;
    }
    return out;
}

// Library tracks put on the stick, and the one the library no longer holds.
const char *const kOnStick[] = {"Coastal Lights/01 Harbour Morning.mp3", "Night Shift/Neon Underpass.flac",
                                "Open Road/Mile Marker 42.opus"};
const char *const kStaleSource = "Voice Memos/memo 2024-06-01.mp3";
const char *const kStaleName = "Old Mixtape -- Forgotten Song.mp3";

} // namespace

bool DemoRequested(const QStringList &arguments)
{
    // mid(1) skips the program's own path in arguments[0].
    return arguments.mid(1).contains(QStringLiteral("--demo"));
}

QString DemoSampleFolder()
{
    // A folder next to the executable is preferred; otherwise the build-time source folder is used
    // when one is defined.
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/demo/library");
    if (QFileInfo(beside).isDir())
        return beside;
#ifdef VTR_DEMO_SOURCE_DIR
    return QStringLiteral(VTR_DEMO_SOURCE_DIR "/library");
#else
    return beside;
#endif
}

TDemo MakeDemo(const QString &sampleFolder, const QString &parent)
{
    Check(QFileInfo(sampleFolder).isDir(), QStringLiteral("the sample tracks are missing (") + sampleFolder + ')');
    // QTemporaryDir replaces the XXXXXX with random characters, giving a fresh folder each run.
    QTemporaryDir dir(QDir(parent).filePath(QStringLiteral("rovatune-demo-XXXXXX")));
    Check(dir.isValid(), dir.errorString());
    // Auto-removal is off, so the folder survives when dir goes out of scope at return.
    dir.setAutoRemove(false);
    TDemo demo;
    // canonicalFilePath resolves symbolic links, so the paths below match the real location
    // written to the mount table.
    demo.Folder = QFileInfo(dir.path()).canonicalFilePath();
    const QDir root(demo.Folder);
    demo.LibraryPath = root.filePath(QStringLiteral("Music")) + '/';
    demo.StickRoot = root.filePath(QStringLiteral("USB stick")) + '/';
    demo.AppDataFolder = root.filePath(QStringLiteral("settings")) + '/';
    Check(root.mkpath(QStringLiteral("Music")) && root.mkpath(QStringLiteral("USB stick")) &&
              root.mkpath(QStringLiteral("settings")),
          demo.Folder);

    // The library: every sample track, in its album folder.
    QDirIterator it(sampleFolder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        // The relative path keeps each track's album subfolder.
        const QString to = demo.LibraryPath + QDir(sampleFolder).relativeFilePath(from);
        QDir().mkpath(QFileInfo(to).absolutePath());
        Check(QFile::copy(from, to), to);
    }

    // The stick: a prepared drive with a few tracks already on it.
    TAppState stick;
    stick.LibraryPath = demo.LibraryPath;
    stick.DrivePath = demo.StickRoot;
    for (const char *track : kOnStick) {
        const QString lib = demo.LibraryPath + QString::fromUtf8(track);
        Check(QFile::copy(lib, LibraryFileToLocal(stick, lib)), lib);
    }
    Check(QFile::copy(demo.LibraryPath + QString::fromUtf8(kStaleSource),
                      demo.StickRoot + QString::fromUtf8(kStaleName)),
          QString::fromUtf8(kStaleName));
    // The UUID is set before DriveConfig is called, so that call sees it.
    stick.DriveUUID = GenerateUUID();
    DriveConfig(stick, false);

    // The stick announced as a USB drive: a sysfs device below a USB bus node, mounted there.
    demo.Drives.SysRoot = root.filePath(QStringLiteral("sys"));
    demo.Drives.MountInfo = root.filePath(QStringLiteral("mountinfo"));
    const QString device =
        QStringLiteral("devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdz/sdz1");
    Check(QDir().mkpath(demo.Drives.SysRoot + '/' + device), demo.Drives.SysRoot);
    // The links sit two levels below the sys root, so "../../" leads back to it and then into the
    // device folder.
    Link(QStringLiteral("../../") + device, demo.Drives.SysRoot + QStringLiteral("/dev/block/8:161"));
    Link(QStringLiteral("../../") + device, demo.Drives.SysRoot + QStringLiteral("/class/block/sdz1"));
    // One mount table line ties the device number to the stick folder as a vfat mount.
    WriteText(demo.Drives.MountInfo, "90 1 8:161 / " + MountPath(demo.StickRoot) +
                                         " rw,nosuid,nodev,relatime - vfat /dev/sdz1 rw\n");
    return demo;
}

void ApplyDemo(TAppState &state, const TDemo &demo)
{
    // Only the library path, the drive sources and the last loaded drive change; every other
    // setting keeps its value.
    state.LibraryPath = demo.LibraryPath;
    state.Drives = demo.Drives;
    state.LastLoadedDrive = demo.StickRoot;
}
