#pragma once

#include <cstdint>

#include "server/CoreRadioServerParameters.h"
#include "server/DeviceControllerClock.h"
#include "server/ServerRemoteInformation.h"

class Client;
class LoginBackoff;
class CoreRadioServerReceiverManager;

// What a client session needs of the server core that owns it.
class IClientSessionHost {
public:
    virtual ~IClientSessionHost() = default;

    // The core's clock, on which every session time is kept (tests move it by hand).
    virtual DeviceControllerClock::Duration Now() = 0;
    // Wakes the send pass: a session has queued a frame.
    virtual void Notify() = 0;
    // The settings as they are now, copied under the core's settings lock.
    virtual CoreRadioServerParameters GetParameters() = 0;
    // The main display's format, announced in the Hello.
    virtual uint32_t GetMainDisplayFftPerSecond() = 0;
    virtual uint32_t GetMainDisplayFftSize() = 0;
    // The receivers of every session; null where the host serves no receivers.
    virtual CoreRadioServerReceiverManager* GetReceiverManager() { return nullptr; }
    // A server-wide place for one more receiver of the session; false when the server holds its
    // maximum or the session its share of it. Every place taken is given back with
    // ReleaseReceiverSlot.
    virtual bool ReserveReceiverSlot(const Client* /*client*/) { return true; }
    virtual void ReleaseReceiverSlot(const Client* /*client*/) {}
    virtual ServerRemoteInformation GetServerInformation() { return {}; }
    // The session's 0-based place in the order of connection.
    virtual uint32_t GetClientQueuePosition(const Client* client) { return 0; }
    // Failed logins by source address across the host's sessions; null where none are kept.
    virtual LoginBackoff* GetLoginBackoff() { return nullptr; }
};
