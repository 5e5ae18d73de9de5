/*
 * Moves the settings fields of TAppState to and from keys in sections of settings.ini. One
 * function does both directions, so reading and writing share the same section and key constants.
 * Each read passes the state's current value as its default, so a missing key keeps what the state
 * held. Extensions are stored as one string joined with backslashes.
 */
#include "AppSettings.h"

#include "AppState.h"
#include "Platform.IniFile.h"

#include <QDir>

namespace {
const QString kStatus = QStringLiteral("Status");
const QString kDatabase = QStringLiteral("Database");
const QString kQuery = QStringLiteral("Query");
const QString kPerformance = QStringLiteral("Performance");
const QString kAdvanced = QStringLiteral("Advanced");
const QString kLastDrive = QStringLiteral("Last loaded drive");
const QString kLibrary = QStringLiteral("Library path");
const QString kExtensions = QStringLiteral("Extensions");
const QString kMediaInfo = QStringLiteral("Load media info");
const QString kArtwork = QStringLiteral("Load artwork media info");
const QString kCopyPath = QStringLiteral("Display copy path");
const QString kTransfer = QStringLiteral("Transfer");
const QString kVerifyCopies = QStringLiteral("Verify copies after writing");
} // namespace

QStringList DefaultExtensions()
{
    return {QStringLiteral("mp3"), QStringLiteral("flac"), QStringLiteral("wav"), QStringLiteral("m4a"),
            QStringLiteral("opus"), QStringLiteral("snd"), QStringLiteral("ogg")};
}

QString CleanFolderPath(const QString &path)
{
    // Surrounding blanks are dropped, and an empty or blank path stays empty.
    QString p = path.trimmed();
    if (p.isEmpty())
        return {};
    const QString home = QDir::homePath();
    // "~" becomes the home folder, "~/Music" becomes home + "/Music", and a bare "Music" becomes
    // home + "/Music" as well.
    if (p == QLatin1String("~"))
        p = home;
    else if (p.startsWith(QLatin1String("~/")))
        p = home + p.mid(1);
    else if (!p.startsWith('/'))
        p = home + '/' + p;  // a folder written by hand without its root is one below the home folder
    // cleanPath resolves "." and ".." and merges doubled separators; then exactly one '/' is
    // appended. "/home/u/Music/../x//" gives "/home/u/x/", and "/" stays "/".
    p = QDir::cleanPath(p);
    return p.endsWith('/') ? p : p + '/';
}

QStringList SplitByDelimiter(const QString &text, QChar delimiter)
{
    QStringList result;
    if (text.isEmpty())
        return result;
    qsizetype start = 0;
    // Each delimiter closes one part and the text after the last one is the final part: "mp3\flac"
    // gives "mp3", "flac".
    for (;;) {
        const qsizetype at = text.indexOf(delimiter, start);
        if (at < 0) {
            result.append(text.mid(start));
            return result;
        }
        result.append(text.mid(start, at - start));
        start = at + 1;
    }
}

QString JoinWithDelimiter(const QStringList &values, QChar delimiter)
{
    // An empty list and a list holding one empty string both join to "", which splits back to no
    // parts.
    return values.join(delimiter);
}

void AppSettings(TAppState &state, const QString &appDataFolder, bool load)
{
    // appDataFolder is concatenated directly, so it must already end with a separator.
    TMemIniFile ini(appDataFolder + QStringLiteral("settings.ini"));
    if (load) {
        state.LastLoadedDrive = ini.ReadString(kStatus, kLastDrive, state.LastLoadedDrive);
        // Written by hand, the path may lack its closing separator or hold "~", "." or "..": every
        // name on the drive is made from it, so it is used cleaned.
        state.LibraryPath = CleanFolderPath(ini.ReadString(kDatabase, kLibrary, state.LibraryPath));
        // A missing key keeps DefaultExtensions; a key that is present but empty gives an empty
        // list.
        if (ini.ValueExists(kQuery, kExtensions))
            state.Extensions = SplitByDelimiter(ini.ReadString(kQuery, kExtensions, QString()), QChar('\\'));
        state.LoadMediaInfo = ini.ReadBool(kPerformance, kMediaInfo, state.LoadMediaInfo);
        state.LoadArtworkMediaInfo = ini.ReadBool(kPerformance, kArtwork, state.LoadArtworkMediaInfo);
        state.DisplayCopyPath = ini.ReadBool(kAdvanced, kCopyPath, state.DisplayCopyPath);
        state.VerifyCopies = ini.ReadBool(kTransfer, kVerifyCopies, state.VerifyCopies);
        // Returns early so a load never writes the file.
        return;
    }
    ini.WriteString(kStatus, kLastDrive, state.LastLoadedDrive);
    ini.WriteString(kDatabase, kLibrary, state.LibraryPath);
    ini.WriteString(kQuery, kExtensions, JoinWithDelimiter(state.Extensions, QChar('\\')));
    ini.WriteBool(kPerformance, kMediaInfo, state.LoadMediaInfo);
    ini.WriteBool(kPerformance, kArtwork, state.LoadArtworkMediaInfo);
    ini.WriteBool(kAdvanced, kCopyPath, state.DisplayCopyPath);
    ini.WriteBool(kTransfer, kVerifyCopies, state.VerifyCopies);
    // The file is written in one go, after all values have been set.
    ini.UpdateFile();
}
