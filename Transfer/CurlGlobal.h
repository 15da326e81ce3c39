// libcurl's process-wide start-up, done once before the first handle; false
// when the publishing module (PublishingLibraries.h) could not be loaded.
#pragma once

bool InitCurlOnce();
