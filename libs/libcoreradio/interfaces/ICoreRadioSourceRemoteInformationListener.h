#pragma once

#include <cstdint>
#include "interfaces/CoreRadioSourceRemoteInformation.h"

// Receives the remote server's information. Registered on a source's list of this kind.
class ICoreRadioSourceRemoteInformationListener {
public:
    virtual ~ICoreRadioSourceRemoteInformationListener() = default;
    virtual void OnRemoteInformationReady(const CoreRadioSourceRemoteInformation& information) = 0;
};
