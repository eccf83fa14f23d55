#pragma once

#include "core/text/String.h"
#include "core/threads/CritSection.h"

namespace Tesk
{
class AppConfig;
}

/** The identity of this installation that every request to the server sends, and to which the
    server ties the user's details: the stored e-mail address and the device identifier
    (Tesk::Settings::email and deviceId), each empty while none is stored.

    Owned by the application, which hands it to the parts that send requests (the personal
    details, the More pages, the catalogue and the content manager) and loads it at start-up. It
    holds the two texts only; the store is handed to Load.

    Threads and locks: Load runs on the start-up thread, the getters on any thread;
    "identitySection" guards both texts.
*/
class Identity
{
public:
    Identity() = default;

    Identity(const Identity&) = delete;
    Identity& operator=(const Identity&) = delete;

    /** Makes and stores a device identifier (128 random bits as 32 hexadecimal digits) when the
        store holds none, then reads both texts from it. Nothing without a store; an identifier
        that cannot be made or stored is logged, and the next start tries again. */
    void Load(Tesk::AppConfig* store);

    Tesk::String GetEmail();
    Tesk::String GetDeviceID();

private:
    Tesk::CritSection identitySection{"identitySection"};
    Tesk::String email GUARDED_BY(identitySection);
    Tesk::String deviceId GUARDED_BY(identitySection);
};
