// The option windows of the Crash & Burn, move-up and US Nationals formats,
// and the dialogs the formats open through their race-config operation.
#pragma once

#include "Dialogs/Common/TemplateDlg.h"
#include "Dialogs/Common/TemplateDlgView.h"
#include "Dialogs/Logic/Setup/RaceTypeTextsDlgLogic.h"
#include "Dialogs/Logic/Setup/USNationalsDlgLogic.h"
#include "RaceManagers/RaceTypeOptionDialogs.h"

// Crash & Burn and move-up: two edits, OK and Help; no Cancel button, so
// Escape and the close box cancel.
class CRaceTypeTextsDlg : public CTemplateDlg
{
    Q_OBJECT
public:
    CRaceTypeTextsDlg(CRaceTypeTextsDlgLogic::EFormat eFormat, QWidget* pParent);
    CRaceTypeTextsDlgLogic& Logic() { return m_logic; }
    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    CRaceTypeTextsDlgLogic m_logic;
    CTemplateDlgView m_view{*this};
};

class CRaceTypeCrashAndBurnDlg : public CRaceTypeTextsDlg
{
    Q_OBJECT
public:
    explicit CRaceTypeCrashAndBurnDlg(QWidget* pParent = nullptr)
        : CRaceTypeTextsDlg(CRaceTypeTextsDlgLogic::EFormat::CrashAndBurn, pParent)
    {
    }
};

class RaceTypeMoveUpDlg : public CRaceTypeTextsDlg
{
    Q_OBJECT
public:
    explicit RaceTypeMoveUpDlg(QWidget* pParent = nullptr)
        : CRaceTypeTextsDlg(CRaceTypeTextsDlgLogic::EFormat::MoveUp, pParent)
    {
    }
};

class CRaceTypeUSNationalsDlg : public CTemplateDlg
{
    Q_OBJECT
public:
    explicit CRaceTypeUSNationalsDlg(QWidget* pParent = nullptr);
    CUSNationalsDlgLogic& Logic() { return m_logic; }
    void accept() override;

protected:
    bool OnInitDialog() override;
    // Each edit recalculates the field sizes when it loses the focus.
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    CUSNationalsDlgLogic m_logic;
    CTemplateDlgView m_view{*this};
};

// The program's option dialogs, modal over the active window.
class CQtRaceTypeOptionDialogs : public IRaceTypeOptionDialogs
{
public:
    bool ShowMoveUpDialog(std::string& strSeeding, std::string& strAdvancing) override;
    bool ShowCrashAndBurnDialog(std::string& strCallsPerStint, std::string& strDuration) override;
    bool ShowUSNationalsDialog() override;
};
