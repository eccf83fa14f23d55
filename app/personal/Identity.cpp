/*
 * Gives the installation a random identifier once, keeps it in the settings store and serves it
 * from memory together with the e-mail address. Until Load has run, both getters return empty
 * texts.
 */
#include "app/personal/Identity.h"

#include "core/config/AppConfig.h"
#include "core/config/Settings.h"
#include "core/log/ErrorLog.h"

#include <openssl/rand.h>

namespace
{

// The identity of this installation that the server ties the user's details to: 128 random bits.
constexpr int deviceIdBytes = 16;

void StoreDeviceID(Tesk::AppConfig& store)
{
    // An identifier once stored is never replaced, since the server ties the user's details to it.
    if (!store.ReadValue(Tesk::Settings::deviceId.section, Tesk::Settings::deviceId.key).IsEmpty())
        return;
    unsigned char bytes[deviceIdBytes];
    if (RAND_bytes(bytes, deviceIdBytes) != 1)
    {
        // Nothing stored: the next start tries again.
        Tesk::LogReturnedError(Tesk::MakeErrorInfo(L"No random bytes for the device identifier"));
        return;
    }
    const wchar_t* const digits = L"0123456789abcdef";
    Tesk::String identifier;
    // High half first, leading zero kept: 0x0a becomes "0a", so 16 bytes always give 32 digits.
    for (unsigned char byte : bytes)
        identifier << digits[byte >> 4] << digits[byte & 0x0f];
    Tesk::LogReturnedError(Tesk::WriteSetting(store, Tesk::Settings::deviceId, identifier));
}

} // namespace

void Identity::Load(Tesk::AppConfig* store)
{
    if (store == nullptr)
        return;
    // Must come before the reads, so that a new identifier is picked up in the same start.
    StoreDeviceID(*store);
    const Tesk::String storedEmail = Tesk::ReadSetting(*store, Tesk::Settings::email);
    const Tesk::String storedDevice = Tesk::ReadSetting(*store, Tesk::Settings::deviceId);
    Tesk::CritSectionLock lock(identitySection);
    email = storedEmail;
    deviceId = storedDevice;
}

Tesk::String Identity::GetEmail()
{
    Tesk::CritSectionLock lock(identitySection);
    return email;
}

Tesk::String Identity::GetDeviceID()
{
    Tesk::CritSectionLock lock(identitySection);
    return deviceId;
}
