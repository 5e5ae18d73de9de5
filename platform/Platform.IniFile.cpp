/*
 * Keeps an INI file in memory as header lines plus ordered sections, looks up sections and keys
 * case-insensitively, and writes the file back in the encoding and line end it was read with.
 * Data::Parse detects the encoding, splits the text into lines and files each one as a header
 * line, a key line or a kept raw line. Readers go through FindSection and Section::Find, and
 * writers go through SectionFor, which appends a missing section. UpdateFile renders everything
 * and replaces the file atomically, so comments and other non-key text survive a rewrite.
 */
#include "Platform.IniFile.h"
#include "Platform.Files.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <climits>
#include <vector>

namespace {

// Set by Parse and used again by Render, so a rewritten file keeps its byte-order mark or lack of
// one.
enum class Encoding { Utf8, Utf8Bom, Utf16LE, Utf16BE };

// One line of a section: a key with its value, or a line kept as it was (comments, text
// without '=') so a rewrite loses nothing the user wrote.
struct Line
{
    QString key;  // empty for a kept line
    QString value;
    QString raw;
};

struct Section
{
    QString name;
    std::vector<Line> lines;
    QHash<QString, int> index;  // folded key -> first line holding it

    int Find(const QString &key) const { return index.value(key.toCaseFolded(), -1); }
    // Needed after lines are removed, because the positions shift. With duplicate keys only the
    // first is indexed, so every read and write reaches the first one.
    void Reindex()
    {
        index.clear();
        for (int i = 0; i < int(lines.size()); ++i)
            if (!lines[i].key.isEmpty() && !index.contains(lines[i].key.toCaseFolded()))
                index.insert(lines[i].key.toCaseFolded(), i);
    }
};

// Accepts decimal, "0x" hex or "$" hex, with surrounding spaces trimmed. The range runs up to
// UINT_MAX so unsigned hex still fits: "$FFFFFFFF" is 4294967295, which int() turns into -1.
bool ParseInt(const QString &text, int &out)
{
    const QString t = text.trimmed();
    bool ok = false;
    qlonglong v;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1Char('$')))
        v = t.mid(1).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    // Text that is not a number or is out of range makes the caller fall back to its default.
    if (!ok || v < INT_MIN || v > qlonglong(UINT_MAX))
        return false;
    out = int(v);
    return true;
}

} // namespace

struct TMemIniFile::Data
{
    QString fileName;
    Encoding encoding = Encoding::Utf8;
    QString newline = QStringLiteral("\n");
    std::vector<QString> header;  // lines before the first section
    std::vector<Section> sections;

    // Linear search comparing case-folded names; the first match wins.
    int FindSection(const QString &name) const
    {
        const QString folded = name.toCaseFolded();
        for (int i = 0; i < int(sections.size()); ++i)
            if (sections[i].name.toCaseFolded() == folded)
                return i;
        return -1;
    }

    // The returned reference stays valid only until another section is appended. Parse takes a
    // fresh one at each header, so its pointer never outlives that.
    Section &SectionFor(const QString &name)
    {
        int i = FindSection(name);
        if (i < 0) {
            sections.push_back(Section{name, {}, {}});
            i = int(sections.size()) - 1;
        }
        return sections[size_t(i)];
    }

    void Parse(const QByteArray &bytes)
    {
        QString text;
        if (bytes.startsWith("\xEF\xBB\xBF")) {
            encoding = Encoding::Utf8Bom;
            text = QString::fromUtf8(bytes.mid(3));
        } else if (bytes.startsWith("\xFF\xFE")) {
            encoding = Encoding::Utf16LE;
            QStringDecoder dec(QStringDecoder::Utf16LE);
            text = dec(bytes.mid(2));
        } else if (bytes.startsWith("\xFE\xFF")) {
            encoding = Encoding::Utf16BE;
            QStringDecoder dec(QStringDecoder::Utf16BE);
            text = dec(bytes.mid(2));
        } else {
            // Files without a mark are UTF-8 here; bytes that are not UTF-8 come from a
            // Windows code page and are read as Latin-1 rather than lost.
            QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            text = dec(bytes);
            if (dec.hasError())
                text = QString::fromLatin1(bytes);
        }
        // A single CRLF anywhere makes Render end every line with CRLF.
        if (text.contains(QLatin1String("\r\n")))
            newline = QStringLiteral("\r\n");

        Section *current = nullptr;
        // Splitting on all three line ends accepts files with mixed endings.
        const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
        for (int n = 0; n < lines.size(); ++n) {
            const QString &raw = lines[n];
            // For "a\n" the split gives ["a", ""]. The empty last piece comes from the final line
            // end and is not a line.
            if (n == lines.size() - 1 && raw.isEmpty())
                break;  // the line end after the last line
            const QString t = raw.trimmed();
            // A repeated header such as a second "[A]" returns to the existing section, so its
            // lines merge into the first one and are rendered once.
            if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
                const QString name = t.mid(1, t.size() - 2).trimmed();
                current = &SectionFor(name);
                continue;
            }
            // Everything before the first section, blank lines included, goes into the header
            // verbatim.
            if (!current) {
                header.push_back(raw);
                continue;
            }
            const int eq = t.indexOf(QLatin1Char('='));
            // Comments, text without '=', a leading '=' or a blank key are kept raw. Blank lines
            // inside a section are dropped; Render adds its own blank line between sections.
            if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || eq <= 0 || t.left(eq).trimmed().isEmpty()) {
                if (!t.isEmpty())
                    current->lines.push_back(Line{{}, {}, raw});
                continue;
            }
            // Only the first '=' splits the line, so "a = b=c" gives key "a" and value "b=c".
            current->lines.push_back(Line{t.left(eq).trimmed(), t.mid(eq + 1).trimmed(), {}});
        }
        for (Section &s : sections)
            s.Reindex();
    }

    // Key lines are rebuilt as key=value, so spacing around '=' is not kept.
    QByteArray Render() const
    {
        QString text;
        for (const QString &l : header)
            text += l + newline;
        bool first = header.empty();
        for (const Section &s : sections) {
            if (!first)
                text += newline;
            first = false;
            text += QLatin1Char('[') + s.name + QLatin1Char(']') + newline;
            for (const Line &l : s.lines)
                text += (l.key.isEmpty() ? l.raw : l.key + QLatin1Char('=') + l.value) + newline;
        }
        switch (encoding) {
        case Encoding::Utf8:
            return text.toUtf8();
        case Encoding::Utf8Bom:
            return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        case Encoding::Utf16LE: {
            QStringEncoder enc(QStringEncoder::Utf16LE);
            return QByteArray("\xFF\xFE") + QByteArray(enc(text));
        }
        case Encoding::Utf16BE: {
            QStringEncoder enc(QStringEncoder::Utf16BE);
            return QByteArray("\xFE\xFF") + QByteArray(enc(text));
        }
        }
        return {};
    }
};

// A missing or unreadable file leaves an empty object without error. The name is kept so
// UpdateFile can create the file.
TMemIniFile::TMemIniFile(const QString &fileName) : d(std::make_unique<Data>())
{
    d->fileName = fileName;
    QFile f(fileName);
    if (f.open(QIODevice::ReadOnly))
        d->Parse(f.readAll());
}

// Parses the given bytes instead of reading the file.
TMemIniFile::TMemIniFile(const QString &fileName, const QByteArray &content) : d(std::make_unique<Data>())
{
    d->fileName = fileName;
    d->Parse(content);
}

TMemIniFile::~TMemIniFile() = default;

const QString &TMemIniFile::FileName() const { return d->fileName; }

bool TMemIniFile::SectionExists(const QString &section) const { return d->FindSection(section) >= 0; }

bool TMemIniFile::ValueExists(const QString &section, const QString &key) const
{
    const int s = d->FindSection(section);
    return s >= 0 && d->sections[size_t(s)].Find(key) >= 0;
}

QStringList TMemIniFile::ReadSections() const
{
    QStringList names;
    for (const Section &s : d->sections)
        names.append(s.name);
    return names;
}

QStringList TMemIniFile::ReadSection(const QString &section) const
{
    QStringList keys;
    const int s = d->FindSection(section);
    if (s >= 0)
        for (const Line &l : d->sections[size_t(s)].lines)
            if (!l.key.isEmpty())
                keys.append(l.key);
    return keys;
}

QString TMemIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    const int s = d->FindSection(section);
    if (s < 0)
        return def;
    const Section &sec = d->sections[size_t(s)];
    const int i = sec.Find(key);
    return i < 0 ? def : sec.lines[size_t(i)].value;
}

// A value that exists but is not a number also yields def.
int TMemIniFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    if (!ValueExists(section, key))
        return def;
    int v;
    return ParseInt(ReadString(section, key, QString()), v) ? v : def;
}

// Any nonzero integer reads as true, and text that is not a number gives def.
bool TMemIniFile::ReadBool(const QString &section, const QString &key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

// Key and value are trimmed, just as Parse trims them, so they read back the same after a save.
void TMemIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    Section &sec = d->SectionFor(section);
    const QString k = key.trimmed();
    const QString v = value.trimmed();
    const int i = sec.Find(k);
    // Updates the first matching line and keeps the key's original spelling.
    if (i >= 0) {
        sec.lines[size_t(i)].value = v;
        return;
    }
    sec.lines.push_back(Line{k, v, {}});
    // The line is appended, so only its own entry is added and no Reindex is needed.
    sec.index.insert(k.toCaseFolded(), int(sec.lines.size()) - 1);
}

void TMemIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TMemIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

// Removes every line with the key, not just the one Find returns.
void TMemIniFile::DeleteKey(const QString &section, const QString &key)
{
    const int s = d->FindSection(section);
    if (s < 0)
        return;
    Section &sec = d->sections[size_t(s)];
    const QString folded = key.toCaseFolded();
    std::erase_if(sec.lines, [&](const Line &l) { return !l.key.isEmpty() && l.key.toCaseFolded() == folded; });
    sec.Reindex();
}

// Removes the first matching section together with all its lines.
void TMemIniFile::EraseSection(const QString &section)
{
    const int s = d->FindSection(section);
    if (s >= 0)
        d->sections.erase(d->sections.begin() + s);
}

// Keeps the file name, encoding and line end, so a later UpdateFile writes the same format.
void TMemIniFile::Clear()
{
    d->header.clear();
    d->sections.clear();
}

// Throws EOSError when the write fails; the in-memory content stays as it was.
void TMemIniFile::UpdateFile() { platform::WriteFileAtomic(d->fileName, d->Render()); }
