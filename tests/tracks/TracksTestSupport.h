#pragma once
// Helpers of the track tests: a library folder filled with real tagged fixtures, and a watch that
// tells whether any file below a folder was opened.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

struct TAppState;
class TTrackInfoCache;

namespace vtrtest {

// tests/fixtures/tracks/<name>
QString TrackFixture(const QString &name);
// Copies the fixture to folder/relative (folders made); returns the new path.
QString CopyTrack(const QString &name, const QString &folder, const QString &relative);

// Draws every path again and again (as list redraws do) until each one has a finished loader or
// timeoutMs passed; returns the display names of the last round.
QStringList DrawUntilLoaded(TTrackInfoCache &cache, const QStringList &paths, int timeoutMs = 20000);

// Watches a folder (not recursive) for files being opened, through inotify.
class TOpenWatch
{
public:
    explicit TOpenWatch(const QString &folder);
    ~TOpenWatch();
    bool Ready() const { return FFd >= 0; }
    // Names of the files opened since the watch began (or the last call).
    QStringList Opened();

private:
    int FFd = -1;
};

} // namespace vtrtest
