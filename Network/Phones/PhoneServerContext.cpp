/*
 * Reads the settings and dictionary for the track the phones are shown, and the program path for
 * the served folder.
 */
#include "Network/Phones/PhoneServerContext.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Settings/ProgramSettings.h"

#include <cstdio>

structPhoneTrack CurrentPhoneTrack()
{
    structPhoneTrack track;
    if (!g_pSettings) return track;
    track.strTrackName = g_pSettings->RacewayName.Get();
    // At most 8 lanes whatever the settings say, numbered from 1; snprintf cuts a name at 63
    // bytes.
    for (int i = 0; i < g_pSettings->NumberOfLanes.Get() && i < 8; ++i) {
        char szName[64];
        std::snprintf(szName, sizeof szName, "%s-%d", CDictionary::GetInstance()->Get(16).c_str(), i + 1);
        track.lanes.push_back(
            {i + 1, szName, PhoneLaneColour(static_cast<unsigned long>(g_pSettings->LaneColorRef[i].Get()))});
    }
    return track;
}

std::string PhoneServerRoot() { return AppContext().GetProgramPath() + "PersonalCommunicationServer"; }
