// The zone-correction dialog behind its window: the caller names each lane to
// correct with its driver and distance text; the dialog shows the distance
// split into whole laps and track zones (sections), and on OK checks the
// zones and writes each lane's corrected distance text back.
#pragma once

#include "Dialogs/Logic/Common/DialogView.h"
#include "Dialogs/Logic/Common/PromptDlgTemplates.h"

#include <string>

enum : int {
    IDD_ZONE_CORRECTION_DLG = 213,
    IDC_ZONE_HEADING_LAPS = 1158,
    IDC_ZONE_HEADING_ZONES = 1159,
    IDC_ZONE_RESET = 1412,
    ZONE_CORRECTION_LANES = 8,
};

// Per lane 0-7: driver static, lane label, distance static, laps and zones edits.
inline constexpr int ZONE_DRIVER_IDS[ZONE_CORRECTION_LANES] = {1361, 1363, 1364, 1365, 1366, 1367, 1368, 1369};
inline constexpr int ZONE_LABEL_IDS[ZONE_CORRECTION_LANES] = {1362, 1370, 1371, 1372, 1373, 1374, 1375, 1376};
inline constexpr int ZONE_DISTANCE_IDS[ZONE_CORRECTION_LANES] = {1377, 1378, 1379, 1380, 1381, 1382, 1383, 1384};
inline constexpr int ZONE_LAPS_IDS[ZONE_CORRECTION_LANES] = {1235, 1236, 1237, 1238, 1239, 1240, 1241, 1242};
inline constexpr int ZONE_ZONES_IDS[ZONE_CORRECTION_LANES] = {1227, 1228, 1229, 1230, 1231, 1232, 1233, 1234};

// The window's caption.
inline constexpr const char* ZONE_CORRECTION_DLG_CAPTION = "Zone correction";

const structDlgTemplate& ZoneCorrectionDlgTemplate();

class CZoneCorrectionDlgLogic
{
public:
    struct structLane
    {
        bool bActive = false;
        std::string strDriver;
        std::string strDistance;  // in, and out after OK
        std::string strLaps, strZones;
    };

    // All lanes inactive, all texts empty.
    CZoneCorrectionDlgLogic() = default;

    // A lane to correct with its driver and the engine's distance text.
    void SetLane(int nLane, const std::string& strDriver, const std::string& strDistance);
    const structLane& GetLane(int nLane) const { return m_lanes[nLane]; }
    bool IsActive(int nLane) const { return m_lanes[nLane].bActive; }
    const std::string& GetDistance(int nLane) const { return m_lanes[nLane].strDistance; }

    // 100 above 10 track sections, else 10.
    static int SectionDivisor();

    void InitDialog(IDialogView& view);
    // Empties the zones of every active lane.
    void OnBnClickedButtonReset(IDialogView& view);
    // True when every zone count is within the track and the distances were
    // written; otherwise says which lane is wrong and changes nothing.
    bool OnOk(IDialogView& view);

private:
    void ReadFields(const IDialogView& view);
    void ShowFields(IDialogView& view) const;

    structLane m_lanes[ZONE_CORRECTION_LANES];
};
