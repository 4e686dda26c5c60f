#pragma once

#include <cstdint>

// Receives the front end's overload state. Registered on a source's list of this kind.
class ICoreRadioSourceOverloadListener {
public:
    virtual ~ICoreRadioSourceOverloadListener() = default;
    virtual void OnOverloadReady(bool overload) = 0;
};
