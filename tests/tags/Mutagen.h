#pragma once
// mutagen (python3) as the outside reader of ID3v2 tags.

#include "support/TestSupport.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace mutagen {

inline QString Python()
{
    // Debian's interpreter carries python3-mutagen; a python3 earlier on PATH may not.
    return QFileInfo::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
}

// Runs a script that prints one JSON object; an empty object (and the output in *raw) when it fails.
inline QJsonObject Run(const char *script, const QStringList &args, QByteArray *raw = nullptr)
{
    QByteArray output;
    const int code = vtrtest::RunProgram(Python(), QStringList{"-c", QString::fromUtf8(script)} + args, &output);
    if (raw)
        *raw = output;
    return code == 0 ? QJsonDocument::fromJson(output).object() : QJsonObject();
}

// Every frame of each file's ID3v2 tag as mutagen shows it (key: mutagen's frame key, value: its
// text form), with the tag's version under "version" as "2.x".
inline const char *FramesScript = R"PY(
import json, sys
from mutagen.id3 import ID3
out = {}
for path in sys.argv[1:]:
    tag = ID3(path)
    frames = {key: frame.pprint() for key, frame in tag.items()}
    out[path] = {'version': '2.%d' % tag.version[1], 'frames': frames}
print(json.dumps(out))
)PY";

} // namespace mutagen
