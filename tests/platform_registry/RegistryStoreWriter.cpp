// Helper of the registry store tests: adds values "w<id>-<i>" to HKEY_CURRENT_USER\Shared,
// one write at a time, so that several copies running at once race on the store.
#include "Platform.Exceptions.h"
#include "Platform.RegistryStore.h"

#include <QString>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    const QString id = QString::fromLocal8Bit(argv[1]);
    const int count = QString::fromLocal8Bit(argv[2]).toInt();
    try {
        platform::TRegistry reg;
        if (!reg.OpenKey("Shared", true))
            return 1;
        for (int i = 0; i < count; ++i)
            reg.WriteInteger(QString("w%1-%2").arg(id).arg(i), i);
    } catch (const Exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
