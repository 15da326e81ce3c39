/*
 * Hands out the publishing call table: from the linked-in function when modules are built in, else
 * from the publishing module opened on first use. Publishing() turns a missing table into an end
 * of the process, with the module's error written to standard error.
 */
#include "Platform/Processes/PublishingLibraries.h"

#include "Platform/Processes/ServiceModule.h"

#include <cstdio>
#include <cstdlib>

#ifdef BREXOVANT_MODULES_BUILT_IN
extern "C" const structPublishingCalls* BrexovantPublishingCalls();
const structPublishingCalls* PublishingCalls() { return BrexovantPublishingCalls(); }
std::string PublishingModuleError() { return std::string(); }
#else
namespace {
CServiceModule& PublishingModule()
{
    static CServiceModule s_module("libbrexovant_publishing.so", "BrexovantPublishingCalls",
                                   sizeof(structPublishingCalls));
    return s_module;
}
}  // namespace

const structPublishingCalls* PublishingCalls()
{
    return static_cast<const structPublishingCalls*>(PublishingModule().Table());
}
std::string PublishingModuleError() { return PublishingModule().Error(); }
#endif

const structPublishingCalls& Publishing()
{
    const structPublishingCalls* pCalls = PublishingCalls();
    if (!pCalls) {
        std::fprintf(stderr, "Brexovant: %s\n", PublishingModuleError().c_str());
        // Callers of Publishing() hold a reference, so there is no null to hand back; the process
        // ends instead.
        std::abort();
    }
    return *pCalls;
}
