/*
 * Returns one function-local settings object, built on first call and shared program-wide.
 */
#include "WatchSettings.h"

structWatchSettings& WatchSettings()
{
    static structWatchSettings s_settings;
    return s_settings;
}
