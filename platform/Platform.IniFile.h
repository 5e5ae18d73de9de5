#pragma once
// In-memory ini file. Section and key names match without regard to case; a value is the text
// after the first '=', trimmed, as is the key; lines starting with ';' are comments. Sections and
// keys that the program does not know survive a rewrite in their order. A file read with a
// byte-order mark keeps its encoding; new files are UTF-8 without one.

#include <QString>
#include <QStringList>
#include <memory>

class TMemIniFile
{
public:
    // Reads the file; a missing or unreadable file reads as empty.
    explicit TMemIniFile(const QString &fileName);
    // Takes content read by the caller as the file's; UpdateFile writes to fileName.
    TMemIniFile(const QString &fileName, const QByteArray &content);
    ~TMemIniFile();
    TMemIniFile(const TMemIniFile &) = delete;
    TMemIniFile &operator=(const TMemIniFile &) = delete;

    const QString &FileName() const;

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    QStringList ReadSections() const;                       // in file order
    QStringList ReadSection(const QString &section) const;  // key names in file order

    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    // Decimal or "0x" hexadecimal; text that is not a number gives def.
    int ReadInteger(const QString &section, const QString &key, int def) const;
    // Integer rule above: non-zero is true.
    bool ReadBool(const QString &section, const QString &key, bool def) const;

    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);  // "1" / "0"

    void DeleteKey(const QString &section, const QString &key);
    void EraseSection(const QString &section);
    void Clear();

    // Writes the whole file atomically (temporary file + rename in the same folder);
    // throws EOSError with the system's text.
    void UpdateFile();

private:
    struct Data;
    std::unique_ptr<Data> d;
};
