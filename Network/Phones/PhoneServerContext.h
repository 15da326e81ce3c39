// What the phone server takes from the running program: the track name and
// the lanes the phones are told (from the settings and the dictionary), and
// the folder its HTTP side serves. The server's own files are compiled as
// C++17 (websocketpp does not compile as C++20), so they read the program
// through this header only, which stays C++17.
#pragma once

#include "Network/Phones/PhoneMessages.h"

#include <string>
#include <vector>

struct structPhoneTrack
{
    std::string strTrackName;
    std::vector<structPhoneLaneInfo> lanes;  // at most 8
};

// The settings' raceway name and lanes ("<lane text>-n" and the lane's
// colour); empty when there is no settings store. GUI thread.
structPhoneTrack CurrentPhoneTrack();
// The served folder: the program folder's "PersonalCommunicationServer".
std::string PhoneServerRoot();
