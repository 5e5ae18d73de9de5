#pragma once
// "Verify stick": every copy on the open drive is read back and compared with the hash it had when
// it was written ("Copy hashes" in the drive file), to find copies whose bytes changed since (a
// failing stick, or another program's edits).

#include <QString>
#include <QStringList>

struct TAppState;
class ISyncUI;

struct TStickVerifyResult
{
    int Checked = 0;           // copies read back
    int WithoutHash = 0;       // copies made before hashes were kept: not checked
    QStringList Changed;       // shown names of copies whose bytes differ
    QStringList Unreadable;    // shown names of copies that could not be read
    bool Canceled = false;
};

extern const QString kVerifyStickTitle;

// Reads back every copy with a hash, in the task window ("Checking file i/N (name)"), cancel
// between files, then tells the user what it found (nothing when canceled). The drive is held
// against writers meanwhile; a busy drive is told and nothing is read.
TStickVerifyResult VerifyStick(TAppState &state, ISyncUI &ui);
