// libcurl's process-wide start-up, done once before the first handle.
#pragma once

void InitCurlOnce();
