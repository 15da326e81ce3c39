// Persisted settings: each object owns one value of one INI file (section,
// key, default, file). It loads itself when built, Get never touches the
// file, and a setter writes through to the file at once when the value really
// changes (and tells the caller whether it did).
//
// Numbers and flags are atomic, so other threads may read them while the GUI
// thread changes them; texts are changed only on the GUI thread while no other
// thread reads that item.
#pragma once

#include "CoreCode/Foundation/TraceLog.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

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

private:
    std::string m_strSection;
    std::string m_strKey;
    std::string m_strFile;
    std::string m_strDefaultText;
    int m_nType;
};

class CPersistLong final : public CPersistBase
{
public:
    CPersistLong(const std::string& strSection, const std::string& strKey, long nDefault, const std::string& strFile);
    void Read(const std::string& strFile) override;
    void Write(const std::string& strFile) override;
    int Get() const { return m_nValue.load(std::memory_order_relaxed); }
    // Values beyond the stored 32-bit range are stored as its nearest limit,
    // as the parser reads them.
    bool Set(long nValue);
    // A value read from a file outside nMin..nMax becomes nFallback (with a
    // trace line); applies to the value held now and to every later read.
    void SetReadRange(int nMin, int nMax, int nFallback);

private:
    std::atomic<int> m_nValue{0};
    bool m_bRange = false;
    int m_nMin = 0, m_nMax = 0, m_nFallback = 0;

    void CheckRange();
};

class CPersistDouble final : public CPersistBase
{
public:
    CPersistDouble(const std::string& strSection, const std::string& strKey, double dDefault,
                   const std::string& strFile);
    void Read(const std::string& strFile) override;
    void Write(const std::string& strFile) override;
    double Get() const { return m_dValue.load(std::memory_order_relaxed); }
    bool Set(double dValue);

private:
    std::atomic<double> m_dValue{0.0};
};

class CPersistBool final : public CPersistBase
{
public:
    CPersistBool(const std::string& strSection, const std::string& strKey, bool bDefault, const std::string& strFile);
    void Read(const std::string& strFile) override;
    void Write(const std::string& strFile) override;
    bool Get() const { return m_bValue.load(std::memory_order_relaxed); }
    bool IsTrue() const { return Get(); }
    bool IsFalse() const { return !Get(); }
    bool Set(bool bValue);

private:
    std::atomic<bool> m_bValue{false};
};

class CPersistCString final : public CPersistBase
{
public:
    CPersistCString(const std::string& strSection, const std::string& strKey, const std::string& strDefault,
                    const std::string& strFile);
    void Read(const std::string& strFile) override;
    void Write(const std::string& strFile) override;
    std::string Get() const { return m_strValue; }
    bool Set(const std::string& strValue);

private:
    std::string m_strValue;
};

// A path. One holding ':' is a local path written with '\'; one without is a
// path on the web server written with '/'. Kept whole and split into the
// folder (up to and including the last separator, or the ':') and the name.
class CPersistFilename final : public CPersistBase
{
public:
    CPersistFilename(const std::string& strSection, const std::string& strKey, const std::string& strDefault,
                     const std::string& strFile);
    void Read(const std::string& strFile) override;
    void Write(const std::string& strFile) override;
    std::string Get() const { return m_strPath; }
    std::string GetFolder() const { return m_strFolder; }
    std::string GetFileName() const { return m_strFileName; }
    bool Set(const std::string& strValue);

private:
    std::string m_strPath;
    std::string m_strFolder;
    std::string m_strFileName;
};

// A secret: the clear text in memory, the scrambled form in the file. The file
// that receives it is kept readable by its owner only.
class CPersistPassword final : public CPersistBase
{
public:
    CPersistPassword(const std::string& strSection, const std::string& strKey, const std::string& strDefault,
                     const std::string& strFile);
    void Read(const std::string& strFile) override;
    void Write(const std::string& strFile) override;
    std::string Get() const { return m_strClear; }
    bool Set(const std::string& strValue);

private:
    std::string m_strClear;
};

// A family of numbered items (LaneRotation1..8 and the like) as one array,
// indexed from 0.
template <class T>
class CPersistFamily
{
public:
    template <class FMake>
    CPersistFamily(int nCount, FMake make)
    {
        m_items.reserve(static_cast<size_t>(nCount));
        for (int i = 0; i < nCount; ++i) m_items.push_back(make(i));
    }
    T& operator[](int i)
    {
        BX_ASSERT(i >= 0 && i < GetCount(), "settings family index out of bounds");
        return *m_items[static_cast<size_t>(i)];
    }
    const T& operator[](int i) const
    {
        BX_ASSERT(i >= 0 && i < GetCount(), "settings family index out of bounds");
        return *m_items[static_cast<size_t>(i)];
    }
    int GetCount() const { return static_cast<int>(m_items.size()); }

private:
    std::vector<std::unique_ptr<T>> m_items;
};
