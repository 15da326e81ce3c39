/*
 * Forwards each lap line to the host's current phone server, skipping a missing host or server.
 */
#include "Network/PhoneServerHost.h"

#include "Network/PhoneServer.h"

void QueuePhoneLapLine(const std::string& strLine)
{
    if (IPhoneServerHost* pHost = PhoneServerHost())
        if (IPhoneServer* pServer = pHost->GetPhoneServer()) pServer->QueueLapLine(strLine);
}
