/*
 * Provides ScopedEnv, which sets or unsets one environment variable and puts back its earlier
 * state when destroyed.
 */
#pragma once
#include "support/QtPrinters.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <ostream>

// Sets (or unsets) an environment variable for the life of the object.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const QByteArray &value, bool unset = false)
        : FName(name), FOld(qgetenv(name)), FHad(qEnvironmentVariableIsSet(name))
    {
        if (unset)
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (FHad)
            qputenv(FName, FOld);
        else
            qunsetenv(FName);
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    // Only the pointer is kept, so the caller's name text must outlive the object.
    const char *FName;
    QByteArray FOld;
    bool FHad;
};
