#pragma once
// `rovatune --demo`: a sample library of real tagged tracks with covers and a sample stick, both in
// a new temporary folder. The stick is a plain folder announced as a USB drive through the
// platform layer's drive sources (a small sysfs tree and mount table of its own, the documented
// VTR_SYSFS_ROOT / VTR_MOUNTINFO override) given to the state only, never to the environment: a
// normal start never treats a folder as a stick.

#include "Platform.Drives.h"

#include <QString>
#include <QStringList>

struct TAppState;

struct TDemo
{
    QString Folder;         // holds everything below; the caller removes it when done
    QString LibraryPath;    // ends with '/'
    QString StickRoot;      // ends with '/'
    QString AppDataFolder;  // the demo's own settings, so the user's settings.ini is left alone
    platform::DriveSources Drives;
};

// True when the arguments ask for the demo ("--demo").
bool DemoRequested(const QStringList &arguments);
// The sample tracks: "demo/library" beside the program, else the source tree's copy.
QString DemoSampleFolder();
// Builds the demo in a new folder below parent. The stick is prepared (rovatune.ini) and holds
// three library tracks and one track the library no longer has. Throws Exception on failure.
TDemo MakeDemo(const QString &sampleFolder, const QString &parent);
// Points the state at the demo: library folder, drive sources, last drive.
void ApplyDemo(TAppState &state, const TDemo &demo);
