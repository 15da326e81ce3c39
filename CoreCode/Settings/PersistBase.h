// Persisted settings: each object owns one value of one INI file (section,
// key, default, file). It loads itself when built, Get never touches the
// file, and a setter writes through to the file at once when the value really
// changes (and tells the caller whether it did).
//
// Numbers and flags are atomic, so other threads may read them while the GUI
// thread changes them; texts are changed only on the GUI thread while no other
// thread reads that item.
#pragma once

#include <string>

class CPersistBase
{
public:
    // Type codes, in this order.
    enum EType { eLong = 0, eDouble = 1, eBool = 2, eCString = 3, eFilename = 4, ePassword = 5 };

    CPersistBase(const CPersistBase&) = delete;
    CPersistBase& operator=(const CPersistBase&) = delete;

    // Reads the value from the given INI file into memory (the default text
    // when the file lacks the key).
    virtual void Read(const std::string& strFile) = 0;
    // Writes the value in memory to the given INI file.
    virtual void Write(const std::string& strFile) = 0;

    void Load() { Read(m_strFile); }
    void Save() { Write(m_strFile); }
    // Read and Write on another file (race-setup files). LoadFrom changes only
    // the value in memory (a filename item writes its value back to its own file).
    void LoadFrom(const std::string& strFile) { Read(strFile); }
    void SaveTo(const std::string& strFile) { Write(strFile); }

    // The private-profile read of this item's key from the file, with the
    // item's default text as the default (at most 2047 characters).
    std::string GetProfileText(const std::string& strFile) const;
    // The private-profile write of this item's key to the file. A file that
    // cannot be read or written is told to the user once (ReportIniFault).
    bool PutProfileText(const std::string& strFile, const std::string& strText) const;

    const std::string& GetSection() const { return m_strSection; }
    const std::string& GetKey() const { return m_strKey; }
    const std::string& GetFile() const { return m_strFile; }
    const std::string& GetDefaultText() const { return m_strDefaultText; }
    int GetType() const { return m_nType; }

protected:
    CPersistBase(const std::string& strSection, const std::string& strKey, const std::string& strFile,
                 const std::string& strDefaultText, int nType);
    // Items are never deleted through a base pointer.
    ~CPersistBase() = default;
    // A whole number as the number and flag items write it ("%d").
    static std::string FormatInt(long n);

private:
    std::string m_strSection;
    std::string m_strKey;
    std::string m_strFile;
    std::string m_strDefaultText;
    int m_nType;
};
