// Shared helpers for the tests: a private temporary data folder, a context
// pointing the foundation at it, and a recording prompt with scripted answers.
#pragma once

#include "AppContext.h"
#include "UserPrompt.h"

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// A fresh folder under the system's temp folder, removed on destruction.
class CTempDir
{
public:
    CTempDir();
    ~CTempDir();
    const std::string& Path() const { return m_strPath; }  // ends with '/'
    std::string File(const std::string& strName) const { return m_strPath + strName; }

private:
    std::string m_strPath;
};

// Reads or writes a file's raw bytes.
std::string ReadBytes(const std::string& strPath);
void WriteBytes(const std::string& strPath, const std::string& strBytes);
// The source tree (for shipped resources and seed files).
std::string SourceDir();

class CTestAppContext : public CDefaultAppContext
{
public:
    explicit CTestAppContext(const std::string& strDataPath) : CDefaultAppContext(strDataPath) {}
    std::string GetProgramPath() override { return SourceDir() + "/Resources/"; }
};

struct structPromptCall
{
    std::string strText;
    std::string strCaption;
    unsigned nFlags = 0;
    bool bNonModal = false;
    bool bFatal = false;
};

// Records every box; answers from a script, else with the default button.
class CRecordingPrompt : public IUserPrompt
{
public:
    int MessageBox(const std::string& strText, const std::string& strCaption, unsigned nFlags) override;
    void NonModalMessage(const std::string& strText, const std::string& strCaption) override;
    // Recorded like NonModalMessage; the box stays open until CloseBoxes.
    void NonModalMessageUntilClosed(const std::string& strText, const std::string& strCaption,
                                    std::function<void()> onClosed) override;
    void FatalMessage(const std::string& strText) override;

    // Boxes shown until closed that are still open; closing runs their notices.
    size_t OpenBoxes();
    void CloseBoxes();

    void QueueAnswer(int nAnswer);
    std::vector<structPromptCall> Calls();
    size_t Count();
    void Clear();

private:
    std::mutex m_lock;
    std::deque<int> m_answers;
    std::vector<structPromptCall> m_calls;
    std::vector<std::function<void()>> m_openBoxes;
};

// Installs a temporary data folder, its context, a recording prompt and a
// fresh trace ring for one test; undoes all of it afterwards.
class CFoundationFixture
{
public:
    CFoundationFixture();
    ~CFoundationFixture();
    CTempDir m_dir;
    CTestAppContext m_context;
    CRecordingPrompt m_prompt;
};
