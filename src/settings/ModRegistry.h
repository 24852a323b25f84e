#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

// The suite's settings. There is no registry here: they live in one file in the registry
// editor's export format ("Windows Registry Editor Version 5.00" or "REGEDIT4"), addressed as
// the registry is, by hive, key path and value name. The file is QUILLON_REGISTRY when that is
// set, else /etc/orvanta/quillon.reg.
//
// Nothing here raises or shows anything: what cannot be read reads as missing (an empty
// optional), and a write that cannot be made is dropped silently.
namespace ModRegistry {

enum Hive : quint32 {
    HKEY_CLASSES_ROOT = 0x80000000u,
    HKEY_CURRENT_USER = 0x80000001u,
    HKEY_LOCAL_MACHINE = 0x80000002u,
    HKEY_USERS = 0x80000003u,
    HKEY_CURRENT_CONFIG = 0x80000005u,
};

enum ValueType : quint32 {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_MULTI_SZ = 7,
    REG_QWORD = 11,
};

// One stored value as the file gives it: its type and its bytes as the registry would hold
// them (text types as text, decoded the way the file's format encodes them).
struct RegValue {
    quint32 type = REG_NONE;
    QByteArray data; // binary types: the bytes; REG_DWORD: 4 bytes, little-endian
    QString text;    // REG_SZ and REG_EXPAND_SZ: the text, including any NUL in it
};

// An open key: the values the key held when it was opened. Null when the key is missing
// (then every query on it reads empty, as on a key handle that could not be opened).
class RegKey {
public:
    bool isNull() const { return !m_open; }
    // The value by name, ignoring case; nullptr when missing. "" is the key's default value.
    const RegValue* value(const QString& name) const;

private:
    friend RegKey RegOpenKey(Hive hive, const QString& keyPath);
    bool m_open = false;
    QHash<QString, RegValue> m_values; // by case-folded name
};

// The settings file in use.
QString settingsFilePath();

std::optional<QString> ReadRegString(Hive hive, const QString& keyPath, const QString& valueName);
std::optional<qint32> ReadRegNumber(Hive hive, const QString& keyPath, const QString& valueName);
// Creates the key (and rewrites the file) when needed. Fails silently.
void WriteRegNumber(Hive hive, const QString& keyPath, const QString& valueName, qint32 value);

// Inner operations on an open key.
RegKey RegOpenKey(Hive hive, const QString& keyPath);
// Text only from REG_SZ, cut at its first NUL.
std::optional<QString> QueryRegString(const RegKey& key, const QString& valueName);
// A number only from REG_DWORD or REG_BINARY.
std::optional<qint32> QueryRegNumber(const RegKey& key, const QString& valueName);
// The text up to (not including) its first NUL, or all of it when it has none.
QString StripAtNull(const QString& text);

} // namespace ModRegistry
