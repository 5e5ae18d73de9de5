/*
 * Provides the track tests' helpers: it finds fixture tracks and copies them into a library
 * folder, drives a TTrackInfoCache by reading the same paths over and over until its loaders
 * settle, and watches a folder through inotify for opened files. DrawUntilLoaded only uses the
 * cache's public reads and its started and alive loader counters. TOpenWatch owns an inotify
 * descriptor from construction to destruction, and each call to Opened drains every event queued
 * since the previous call.
 */
#include "TracksTestSupport.h"

#include "FileCache.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

namespace vtrtest {

QString TrackFixture(const QString &name)
{
    return FixturePath(QStringLiteral("tracks/") + name);
}

QString CopyTrack(const QString &name, const QString &folder, const QString &relative)
{
    const QString target = QDir(folder).filePath(relative);
    QDir().mkpath(QFileInfo(target).absolutePath());
    // QFile::copy does not overwrite an existing file, so any earlier copy is removed first.
    QFile::remove(target);
    EXPECT_TRUE(QFile::copy(TrackFixture(name), target)) << name.toStdString();
    return target;
}

QStringList DrawUntilLoaded(TTrackInfoCache &cache, const QStringList &paths, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QStringList names;
    // Each round reads every path, which can start loaders. The loop stops only when none is alive
    // and a probe round starts no new one, or when the deadline passes.
    for (;;) {
        names.clear();
        for (const QString &p : paths) {
            QString name;
            QImage picture;
            cache.GetFileCache(p, name, picture);
            names.append(name);
        }
        // Done when no loader is left and a further round would start none.
        if (cache.LoadersAlive() == 0) {
            const int before = cache.LoadersStarted();
            for (const QString &p : paths) {
                QString name;
                QImage picture;
                cache.GetFileCache(p, name, picture);
            }
            if (cache.LoadersStarted() == before)
                break;
        }
        if (deadline.hasExpired()) {
            ADD_FAILURE() << "loaders did not finish";
            break;
        }
        // Lets queued events run between rounds, and the short sleep keeps the loop from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return names;
}

TOpenWatch::TOpenWatch(const QString &folder)
{
    // Non-blocking, so the read in Opened returns instead of waiting when nothing is queued. If
    // adding the watch fails, the descriptor is closed and set to -1, so Ready is false.
    FFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (FFd >= 0 && inotify_add_watch(FFd, QFile::encodeName(folder).constData(), IN_OPEN | IN_ACCESS) < 0) {
        close(FFd);
        FFd = -1;
    }
}

TOpenWatch::~TOpenWatch()
{
    if (FFd >= 0)
        close(FFd);
}

QStringList TOpenWatch::Opened()
{
    QStringList names;
    // Aligned for inotify_event, so records can be read in place from the buffer.
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t n = read(FFd, buffer, sizeof buffer);
        // Stops on an empty queue, which gives -1 in non-blocking mode, and on an invalid
        // descriptor, which gives an empty list.
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto *e = reinterpret_cast<const inotify_event *>(buffer + at);
            // An event on the watched folder itself carries no name and is recorded as ".".
            names.append(e->len ? QString::fromUtf8(e->name) : QStringLiteral("."));
            // Each record is the fixed header plus len bytes of name, padding included.
            at += ssize_t(sizeof(inotify_event) + e->len);
        }
    }
    return names;
}

} // namespace vtrtest
