/*
 * Fills the corner texts and subtitle of a printed list from the race settings and the engine.
 * Either part is skipped when its global is absent.
 */
#include "Dialogs/Logic/Common/ListPrinting.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Settings/ProgramSettings.h"

void SetRaceHeaderTexts(CPrintListLayout& print)
{
    if (g_pSettings) {
        const CDictionary* pDict = CDictionary::GetInstance();
        print.SetCornerText(0, g_pSettings->RaceClass.Get());
        print.SetCornerText(1, g_pSettings->RacewayName.Get());
        // The bottom-left corner pairs dictionary texts 197, 190 and 191 with the round, heat and
        // stint numbers, each as name=value.
        print.SetCornerText(2, CUtil::FormatC("%s=%d %s=%d %s=%d", pDict->Get(197).c_str(),
                                              static_cast<int>(g_pSettings->Round.Get()), pDict->Get(190).c_str(),
                                              static_cast<int>(g_pSettings->Heat.Get()), pDict->Get(191).c_str(),
                                              static_cast<int>(g_pSettings->Stint.Get())));
        print.SetSubTitle(g_pSettings->Event.Get());
    }
    // Corner 3 is set whether or not the settings exist.
    if (g_pEngine) print.SetCornerText(3, g_pEngine->GetRaceTypeAndDurationXlateText());
}
