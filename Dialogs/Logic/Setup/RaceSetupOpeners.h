// The race setup dialog's buttons that open other parts of the program
// (SetupDlgLogic.h): the other setup dialogs, web publishing, the phone
// server, the QR scanner, pages in the browser and the race-setup files.
// The do-nothing form opens nothing: no restart is needed, no dialog is
// confirmed. The program's own form reaches the external programs and the
// scoreboard; the window's form (QtRaceSetupOpeners.h) adds the dialogs.
#pragma once

#include <string>

struct CSetupDlgData;

class IRaceSetupOpeners
{
public:
    virtual ~IRaceSetupOpeners() = default;
    // Track setup and program setup: true when a restart is needed.
    virtual bool RunTrackSetup(void* pParent) = 0;
    virtual bool RunProgramSetup(void* pParent) = 0;
    // Web publishing: true after OK.
    virtual bool RunWebPublish(void* pParent) = 0;
    // After the web settings were confirmed: the live-timing page is rebuilt
    // and queued (remote folder, file name, both flags).
    virtual void PublishAfterWebSettings(const std::string& strRemoteFolder, const std::string& strFile) = 0;
    // The advanced dialog over a copy of the working values: true after OK.
    virtual bool RunAdvancedSetup(void* pParent, CSetupDlgData& data) = 0;
    // The service test dialog (nothing is read back).
    virtual void RunFactoryDialog(void* pParent) = 0;
    // The phone-server window: raises the open one (true) or reports none.
    virtual bool RaisePhoneServerWindow() = 0;
    virtual void CreatePhoneServerWindow() = 0;
    virtual void StartQrHelper() = 0;
    virtual void OpenInBrowser(const std::string& strPath) = 0;
    virtual void OpenFacebookPage() = 0;
    // The file dialog of the race-setup files ("Setups" folder): the chosen
    // path, empty after Cancel.
    virtual std::string ChooseSetupFile(void* pParent, bool bSave) = 0;
};

class CNullRaceSetupOpeners : public IRaceSetupOpeners
{
public:
    bool RunTrackSetup(void*) override { return false; }
    bool RunProgramSetup(void*) override { return false; }
    bool RunWebPublish(void*) override { return false; }
    void PublishAfterWebSettings(const std::string&, const std::string&) override {}
    bool RunAdvancedSetup(void*, CSetupDlgData&) override { return false; }
    void RunFactoryDialog(void*) override {}
    bool RaisePhoneServerWindow() override { return false; }
    void CreatePhoneServerWindow() override {}
    void StartQrHelper() override {}
    void OpenInBrowser(const std::string&) override {}
    void OpenFacebookPage() override {}
    std::string ChooseSetupFile(void*, bool) override { return std::string(); }
};

// The program's own openers: the external programs through CExternalProgram;
// the dialogs that other parts build reach this form through the window.
class CDefaultRaceSetupOpeners : public CNullRaceSetupOpeners
{
public:
    void StartQrHelper() override;
    void OpenInBrowser(const std::string& strPath) override;
    void OpenFacebookPage() override;
    // The scoreboard window (when open) rebuilds and queues its page.
    void PublishAfterWebSettings(const std::string& strRemoteFolder, const std::string& strFile) override;
};
