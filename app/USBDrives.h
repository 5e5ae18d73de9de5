#pragma once
// Drives attached through USB and their sizes. A drive is named by its mount point with a
// trailing '/', the way drive letters name them elsewhere.

#include "Platform.Drives.h"

#include <QString>
#include <QStringList>

// Bus of the drive mounted at root (platform::BusTypeUsb is 7); 0 when it cannot be queried.
unsigned char GetDriveBusType(const QString &root, const platform::DriveSources &sources);
// Mount points of the mounted drives whose bus is USB, sorted; the running system's own mounts
// ("/", "/boot/...", "/home", ...) are never offered, even from a USB disk.
QStringList GetUSBDriveLetters(const platform::DriveSources &sources);
QStringList GetUSBDrives(const platform::DriveSources &sources);
// True when path (trailing '/' optional, links resolved) is one of the USB drives.
bool IsUSBDrive(const QString &path, const platform::DriveSources &sources);
// Space of the volume at root; throws EOSError.
void GetDiskSpace(const QString &root, qint64 &freeAvailable, qint64 &totalSize, qint64 &totalFree);
// "1023.00 B", "1.00 KB", "5.00 GB": units from From (0 B .. 5 PB), at most three steps up, with
// the user locale's decimal separator.
QString SizeInString(qint64 size, int from = 0, int decimals = 2);
