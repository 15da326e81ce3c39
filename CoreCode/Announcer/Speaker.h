// What the announcer's player speaks free texts with: the speech voice
// (CSpeech, Speech.h) in the program, a recording speaker in tests.
#pragma once

#include <string>

class ISpeaker
{
public:
    virtual ~ISpeaker() = default;
    virtual void Speak(const std::string& strText) = 0;
};
