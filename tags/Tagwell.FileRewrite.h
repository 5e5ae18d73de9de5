#pragma once
// Replacing a file by a rewritten copy: the new content goes into "<file>.tmp" next to it, which
// takes the original's permission bits and is renamed over the original in one step, so there is
// never a moment without a complete file.

#include <QString>
#include <functional>

class QDateTime;
class TFileStream;

enum class TRewriteResult { Done, WriteFailed, RenameFailed };

// write fills the temporary file; any exception it throws makes a write failure. Nothing of the
// temporary file is left behind on a failure.
TRewriteResult RewriteFile(const QString &fileName, const std::function<void(TFileStream &out)> &write);

// Sets the modification time back after a rewrite.
void RestoreModificationTime(const QString &fileName, const QDateTime &modified);
