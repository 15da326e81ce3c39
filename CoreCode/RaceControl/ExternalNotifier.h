// Tells a companion program of race starts and stops: a datagram to the Unix
// socket "BrexovantVar" in the runtime folder (else the data folder) holding
// "BrexovantVar.Command <code> 0". Sent without waiting; nothing happens
// when nobody listens.
#pragma once

#include "CoreCode/RaceControl/RaceService.h"

#include <string>

class CExternalNotifier : public CRaceService<CExternalNotifier>
{
public:
    static constexpr const char* WINDOW_CLASS = "BrexovantVar";
    static constexpr const char* MESSAGE_NAME = "BrexovantVar.Command";
    enum { eGo = 1, eStop = 2, eCode4 = 4 };

    void NotifyGo() { Notify(eGo); }
    void NotifyStop() { Notify(eStop); }
    void NotifyCode4() { Notify(eCode4); }
    // The socket the notices go to.
    static std::string SocketPath();

private:
    void Notify(int nCode);
};
