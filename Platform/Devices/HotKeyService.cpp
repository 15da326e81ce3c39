/*
 * Supplies the fallback hot-key service, which refuses every registration until another form is
 * installed.
 */
#include "Platform/Devices/HotKeyService.h"

namespace {
class CNullHotKeyService : public IHotKeyService
{
public:
    bool Register(int, unsigned, int) override { return false; }
    void Unregister(int) override {}
};
}  // namespace

IHotKeyService& CHotKeyServiceSeam::DefaultForm()
{
    static CNullHotKeyService s_null;
    return s_null;
}
