#pragma once
// settings.ini: the user's settings, read at start-up and written when the main window closes.

#include <QChar>
#include <QString>
#include <QStringList>

struct TAppState;

// "mp3", "flac", "wav", "m4a", "opus", "snd", "ogg": lower case, without the dot.
QStringList DefaultExtensions();

// A folder path as the program holds it: "~" for the home folder, a relative path taken from the
// home folder, "." and ".." resolved, double separators merged, one closing '/'. Empty stays empty.
QString CleanFolderPath(const QString &path);

// "a\\\\b" at '\\' gives "a", "", "b"; a trailing delimiter gives an empty last part; "" gives none.
QStringList SplitByDelimiter(const QString &text, QChar delimiter);
QString JoinWithDelimiter(const QStringList &values, QChar delimiter);

// Reads (load) or writes settings.ini in appDataFolder (which ends with a separator). Reading a
// missing file keeps every value; writing keeps unknown sections and throws EOSError on failure.
void AppSettings(TAppState &state, const QString &appDataFolder, bool load);
