#include "TestSupport.h"

#include "TraceLog.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

CTempDir::CTempDir()
{
    std::string strTemplate = (std::filesystem::temp_directory_path() / "bxtest-XXXXXX").string();
    char* p = ::mkdtemp(strTemplate.data());
    m_strPath = std::string(p ? p : "/tmp") + "/";
}

CTempDir::~CTempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(m_strPath, ec);
}

std::string ReadBytes(const std::string& strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteBytes(const std::string& strPath, const std::string& strBytes)
{
    std::ofstream out(strPath, std::ios::binary | std::ios::trunc);
    out.write(strBytes.data(), static_cast<std::streamsize>(strBytes.size()));
}

std::string SourceDir()
{
    const char* p = std::getenv("BREXOVANT_TEST_SOURCE");
    if (p && *p) return p;
    return std::filesystem::path(BREXOVANT_SOURCE_RESOURCES).parent_path().parent_path().string();
}

int CRecordingPrompt::MessageBox(const std::string& strText, const std::string& strCaption, unsigned nFlags)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_calls.push_back({strText, strCaption, nFlags, false, false});
    if (!m_answers.empty()) {
        int n = m_answers.front();
        m_answers.pop_front();
        return n;
    }
    return DefaultAnswer(nFlags);
}

void CRecordingPrompt::NonModalMessage(const std::string& strText, const std::string& strCaption)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_calls.push_back({strText, strCaption, 0, true, false});
}

void CRecordingPrompt::NonModalMessageUntilClosed(const std::string& strText, const std::string& strCaption,
                                                  std::function<void()> onClosed)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_calls.push_back({strText, strCaption, 0, true, false});
    m_openBoxes.push_back(std::move(onClosed));
}

size_t CRecordingPrompt::OpenBoxes()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_openBoxes.size();
}

void CRecordingPrompt::CloseBoxes()
{
    std::vector<std::function<void()>> boxes;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        boxes.swap(m_openBoxes);
    }
    for (auto& onClosed : boxes)
        if (onClosed) onClosed();
}

void CRecordingPrompt::FatalMessage(const std::string& strText)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_calls.push_back({strText, "Brexovant", 0, false, true});
}

void CRecordingPrompt::QueueAnswer(int nAnswer)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_answers.push_back(nAnswer);
}

std::vector<structPromptCall> CRecordingPrompt::Calls()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_calls;
}

size_t CRecordingPrompt::Count()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_calls.size();
}

void CRecordingPrompt::Clear()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_calls.clear();
}

CFoundationFixture::CFoundationFixture() : m_context(m_dir.Path())
{
    SetAppContext(&m_context);
    SetUserPrompt(&m_prompt);
    CTraceLog::CreateInstance();
}

CFoundationFixture::~CFoundationFixture()
{
    CTraceLog::DestroyInstance();
    SetUserPrompt(nullptr);
    SetAppContext(nullptr);
}
