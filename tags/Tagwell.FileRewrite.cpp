/*
 * Writes a replacement through a temporary sibling that the rename moves over the original, and
 * sets a file's modification time back afterwards.
 */
#include "Tagwell.FileRewrite.h"
#include "Platform.FileNames.h"

#include "Tagwell.Stream.h"

#include <QDateTime>
#include <QFile>

#include <cstdio>
#include <sys/stat.h>

TRewriteResult RewriteFile(const QString &fileName, const std::function<void(TFileStream &out)> &write)
{
    const QString tmpName = fileName + QStringLiteral(".tmp");
    const QByteArray path = platform::NativeName(fileName);
    const QByteArray tmpPath = platform::NativeName(tmpName);
    try {
        // The stream lives inside the try, so its file is closed before the rename.
        TFileStream out(tmpName, TFileStream::fmCreate);
        struct stat st {};
        // When the original cannot be examined, the temporary file keeps the mode it was created
        // with (0666 less the umask).
        if (::stat(path.constData(), &st) == 0)
            ::chmod(tmpPath.constData(), st.st_mode & 07777);
        write(out);
    } catch (const std::exception &) {
        // The partial temporary file is removed and the original stays untouched.
        QFile::remove(tmpName);
        return TRewriteResult::WriteFailed;
    }
    // On POSIX, rename replaces an existing target in one step.
    if (std::rename(tmpPath.constData(), path.constData()) != 0) {
        QFile::remove(tmpName);
        return TRewriteResult::RenameFailed;
    }
    return TRewriteResult::Done;
}

void RestoreModificationTime(const QString &fileName, const QDateTime &modified)
{
    QFile f(fileName);
    // If the file cannot be opened for writing, its time is left as it is.
    if (f.open(QIODevice::ReadWrite))
        f.setFileTime(modified, QFileDevice::FileModificationTime);
}
