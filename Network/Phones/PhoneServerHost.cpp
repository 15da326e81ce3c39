/*
 * Passes a lap line to the phone server; dropped when there is no host or server.
 */
#include "Network/Phones/PhoneServerHost.h"

#include "Network/Phones/PhoneServer.h"

void QueuePhoneLapLine(const std::string& strLine)
{
    if (IPhoneServerHost* pHost = PhoneServerHost())
        if (IPhoneServer* pServer = pHost->GetPhoneServer()) pServer->QueueLapLine(strLine);
}
