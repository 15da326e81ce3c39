// What the foundation needs of the running program: folders, version, the
// settings file and dictionary texts. The engine supplies the real values;
// until one is installed a default built from the environment serves, and
// tests point it at a temporary folder.
#pragma once

#include "Platform/Processes/ProcessService.h"

#include <string>

class IAppContext
{
public:
    virtual ~IAppContext() = default;
    virtual std::string GetDataPath() = 0;     // ends with '/'
    virtual std::string GetProgramPath() = 0;  // shipped resources, ends with '/'
    virtual std::string GetVersion() = 0;
    virtual std::string GetIniFileName() = 0;  // full path of Brexovant.ini
    virtual std::string GetText(int nNumber) = 0;  // dictionary text
};

// The default context: data folder $HOME/Brexovant/, resources beside the
// build or install, and the dictionary's texts (built-in English until the
// dictionary is loaded).
class CDefaultAppContext : public IAppContext
{
public:
    explicit CDefaultAppContext(std::string strDataPath = std::string());
    std::string GetDataPath() override { return m_strDataPath; }
    std::string GetProgramPath() override;
    std::string GetVersion() override;
    std::string GetIniFileName() override { return m_strDataPath + "Brexovant.ini"; }
    std::string GetText(int nNumber) override;

    static std::string DefaultDataPath();

private:
    std::string m_strDataPath;
};

// The process-wide context (never null: a default is made on first use).
class CAppContextSeam : public CProcessService<CAppContextSeam, IAppContext, CDefaultAppContext>
{
public:
    static constexpr const char* kName = "AppContext";
};
inline IAppContext& AppContext() { return CAppContextSeam::Get(); }
