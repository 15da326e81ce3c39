// Recording fakes of the main window's surface and of its services, shared
// by the tests of the main window's logic and its commands.
#pragma once

#include "CoreCode/Foundation/Util.h"
#include "Dialogs/Logic/MainWindow/BrexovantDlgLogic.h"
#include "Dialogs/Logic/MainWindow/MainDlgTemplate.h"

#include <map>
#include <string>
#include <vector>

// A recording main window: the state of every control by id.
class CFakeSurface : public IMainDlgSurface
{
public:
    // A colour of 0xFFFFFFFF marks one the code never set; SetDefaultButtonColors puts the face
    // colour back to it.
    struct structControl
    {
        bool bVisible = true;
        bool bEnabled = true;
        std::string strText;
        COLORREF clrBk = 0xFFFFFFFF, clrText = 0xFFFFFFFF;
        int nRows = 1, nFit = 0;
        bool bSmaller = false, bVCentre = false, bBold = false, bItalic = false;
        COLORREF clrFace = 0xFFFFFFFF;
        structRect rc;
    };
    // Makes one entry per row of MainDlgControlTable, with its rectangle mapped from dialog units,
    // visible unless BXS_HIDDEN, and its caption as text; ids outside the table have no entry.
    CFakeSurface()
    {
        // Dialog units at 6 x 13 pixels per base unit.
        structDialogBaseUnits units{6, 13};
        for (const structControlDef& def : MainDlgControlTable()) {
            structControl& c = m_controls[def.nId];
            c.rc = MapDialogRect(def.x, def.y, def.cx, def.cy, units);
            c.bVisible = !(def.nStyle & BXS_HIDDEN);
            c.strText = ControlCaption(def);
        }
    }
    // Uses at, so an unknown id throws std::out_of_range instead of adding a control.
    structControl& operator[](int nId) { return m_controls.at(nId); }

    // A code whose decoding does not apply changes nothing; otherwise visibility is always set,
    // while enabled changes only when the code carries it.
    void SetControlState(int nId, int nCode) override
    {
        structControlState s = DecodeControlState(nCode);
        if (!s.bApply) return;
        m_controls.at(nId).bVisible = s.bVisible;
        if (s.bSetEnabled) m_controls.at(nId).bEnabled = s.bEnabled;
    }
    bool IsControlVisible(int nId) const override { return m_controls.at(nId).bVisible; }
    void SetText(int nId, const std::string& s) override { m_controls.at(nId).strText = s; }
    std::string GetText(int nId) const override { return m_controls.at(nId).strText; }
    void SetBkColor(int nId, COLORREF clr) override { m_controls.at(nId).clrBk = clr; }
    void SetTextColor(int nId, COLORREF clr) override { m_controls.at(nId).clrText = clr; }
    // A row count of zero or less keeps the old one, while nFit is always stored; SetSizing(id, 0,
    // 2) leaves rows at 1 and fit at 2.
    void SetSizing(int nId, int nRows, int nFit) override
    {
        if (nRows > 0) m_controls.at(nId).nRows = nRows;
        m_controls.at(nId).nFit = nFit;
    }
    void SetSmallerSubLines(int nId, bool b) override { m_controls.at(nId).bSmaller = b; }
    void SetVerticalCentre(int nId, bool b) override { m_controls.at(nId).bVCentre = b; }
    void SetBold(int nId, bool b) override { m_controls.at(nId).bBold = b; }
    void SetItalic(int nId, bool b) override { m_controls.at(nId).bItalic = b; }
    void SetDefaultFontName(const std::string& s) override { m_strFont = s; }
    void SetButtonColors(int nId, COLORREF, COLORREF clrFace) override { m_controls.at(nId).clrFace = clrFace; }
    void SetDefaultButtonColors(int nId) override { m_controls.at(nId).clrFace = 0xFFFFFFFF; }
    structRect GetControlRect(int nId) const override { return m_controls.at(nId).rc; }
    void MoveControl(int nId, const structRect& rc) override { m_controls.at(nId).rc = rc; }
    // Adds up every shrink, so two calls of 10 leave m_nShrunk at 20.
    void ShrinkWindowHeight(int n) override { m_nShrunk += n; }
    int GetListRowCount() const override { return static_cast<int>(m_list.size()); }
    // Counted from the first row, so an empty list reports 0 columns even when headings exist.
    int GetListColumnCount() const override { return m_list.empty() ? 0 : static_cast<int>(m_list[0].size()); }
    // Both indices go through at, so a cell outside the list throws.
    std::string GetListText(int r, int c) const override { return m_list.at(r).at(c); }
    void SetListText(int r, int c, const std::string& s) override { m_list.at(r).at(c) = s; }
    // Drops the headings as well as the rows, so later rows start with no cells.
    void ClearList() override
    {
        m_list.clear();
        m_arrHeadings.clear();
    }
    // Appends an empty cell to every existing row, keeping each row as wide as the headings.
    void AddListColumn(const std::string& s) override
    {
        m_arrHeadings.push_back(s);
        for (auto& row : m_list) row.emplace_back();
    }
    // The new row has one empty cell per heading.
    void AddListRow() override { m_list.emplace_back(m_arrHeadings.size()); }
    std::string GetListHeading(int c) const override { return m_arrHeadings.at(c); }
    void SetWindowTitle(const std::string& s) override { m_strTitle = s; }
    std::string GetWindowTitle() const override { return m_strTitle; }

    std::map<int, structControl> m_controls;
    std::vector<std::vector<std::string>> m_list;
    std::vector<std::string> m_arrHeadings;
    std::string m_strFont, m_strTitle;
    int m_nShrunk = 0;
};

// Services that record what the window asks of them.
class CFakeServices : public CMainDlgServices
{
public:
    bool HasLivePositions() override { return m_bLive; }
    bool UsesTimeListLayout() override { return m_bTimeList; }
    double EstimateSectionsAtPowerOff(int) override { return m_dEstimate; }
    bool PauseLanes() override { return m_bPaused; }
    // Appends the mask in hex and the state, e.g. mask 0x0C with state 1 adds "on C 1;"; PowerOff
    // does the same with "off".
    void PowerOn(unsigned nMask, int nState) override { m_strPower += CUtil::FormatC("on %X %d;", nMask, nState); }
    void PowerOff(unsigned nMask, int nState) override { m_strPower += CUtil::FormatC("off %X %d;", nMask, nState); }
    void RestoreCheckPoint(int nSlot) override { m_arrRestored.push_back(nSlot); }
    void OpenInBrowser(const std::string& strPath) override { m_arrBrowsed.push_back(strPath); }
    structMainTrackRecord GetFirstTrackRecord(int nLane) override
    {
        auto it = m_records.find(nLane);
        return it == m_records.end() ? structMainTrackRecord() : it->second;
    }
    void Pause100ms() override {}
    // Logs the choices offered, hands back m_nResetSlot through nSlot and returns m_nResetChoice.
    int RunResetDialog(int nChoices, int& nSlot) override
    {
        m_arrResetOffers.push_back(nChoices);
        nSlot = m_nResetSlot;
        return m_nResetChoice;
    }
    int GetResetChoices() override { return m_nFormatResetChoices; }
    bool PublishesResults() override { return m_bPublishes; }
    bool SuppressesHotKeys() override { return m_bSuppressesHotKeys; }
    bool IsHeatRace() override { return m_bHeatRace; }
    void RunTimeSellerDialog() override { m_strCalls += "TimeSeller;"; }
    // Keeps a copy of the request and reports success every time.
    bool PrintListDirect(const structMainListPrint& print) override
    {
        m_arrPrinted.push_back(print);
        return true;
    }
    void PublishTrackRecordPage() override { m_strCalls += "RecordPage;"; }
    // The bool prints as 0 or 1, so heat 2 with true adds "ResultPage(2,1);".
    void PublishResultPage(int nHeat, bool b) override { m_strCalls += CUtil::FormatC("ResultPage(%d,%d);", nHeat, b); }
    void OpenUserStats() override { m_strCalls += "UserStats;"; }
    // Answers whatever the test stored in m_arrPredictions at that lane's index.
    double FinalPrediction(int nLane) override { return m_arrPredictions[nLane]; }
    void RemapPredictionByNames() override { m_strCalls += "Remap;"; }
    bool IsConvertToPoints() override { return m_bPoints; }
    void FormatResetScoreBoard() override { m_strCalls += "FormatResetScoreBoard;"; }

    bool m_bLive = false, m_bTimeList = false, m_bPaused = false;
    bool m_bPublishes = false, m_bSuppressesHotKeys = false, m_bHeatRace = false, m_bPoints = false;
    // The format offers one reset choice unless the test sets another count.
    int m_nResetChoice = 0, m_nResetSlot = 0, m_nFormatResetChoices = 1;
    std::vector<int> m_arrResetOffers;
    std::vector<structMainListPrint> m_arrPrinted;
    // Names of the calls, each ending with ';', in call order.
    std::string m_strCalls;
    double m_arrPredictions[8] = {};
    double m_dEstimate = 0;
    std::string m_strPower;
    std::vector<int> m_arrRestored;
    std::vector<std::string> m_arrBrowsed;
    std::map<int, structMainTrackRecord> m_records;
};

