#include "server/linux/SessionTickets.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>

#include <cstring>

namespace Tesk::Server
{

SessionTickets::SessionTickets(std::chrono::seconds rotation, std::function<Clock::time_point()> clock)
    : period(rotation), now(clock ? std::move(clock) : [] { return Clock::now(); })
{
}

SessionTickets::~SessionTickets()
{
    OPENSSL_cleanse(&current, sizeof current);
    OPENSSL_cleanse(&previous, sizeof previous);
}

std::string SessionTickets::Attach(SSL_CTX* context)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!Rotate())
            return "cannot make the session ticket keys";
    }
    // The one place where the callback finds its keys.
    if (SSL_CTX_set_app_data(context, this) != 1 ||
        SSL_CTX_set_tlsext_ticket_key_evp_cb(context, &SessionTickets::Callback) != 1)
        return "cannot install the session ticket keys";
    // A session is not resumed after a period, whichever key sealed its ticket.
    SSL_CTX_set_timeout(context, static_cast<long>(period.count()));
    return {};
}

int SessionTickets::Callback(SSL* ssl, unsigned char* name, unsigned char* iv, EVP_CIPHER_CTX* cipher,
                             EVP_MAC_CTX* mac, int sealing)
{
    auto* keys = static_cast<SessionTickets*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
    if (keys == nullptr)
        return sealing ? -1 : 0;
    // A TLS 1.3 client takes each ticket once (it drops the session it resumed), so it gets a new
    // one with every resumption; a TLS 1.2 client keeps its ticket.
    return sealing ? keys->Seal(name, iv, cipher, mac)
                   : keys->Open(name, iv, cipher, mac, SSL_version(ssl) >= TLS1_3_VERSION);
}

int SessionTickets::Seal(unsigned char* name, unsigned char* iv, EVP_CIPHER_CTX* cipher, EVP_MAC_CTX* mac)
{
    Key key;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!Rotate())
            return -1;
        key = current;
    }
    std::memcpy(name, key.name, sizeof key.name);
    // 0 tells the library to send no ticket; the handshake goes on.
    const int result = RAND_bytes(iv, 16) == 1 && UseKey(key, iv, cipher, mac, true) ? 1 : 0;
    OPENSSL_cleanse(&key, sizeof key);
    return result;
}

int SessionTickets::Open(const unsigned char* name, const unsigned char* iv, EVP_CIPHER_CTX* cipher,
                         EVP_MAC_CTX* mac, bool renew)
{
    Key key;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!Rotate())
            return 0;
        if (current.valid && std::memcmp(name, current.name, sizeof current.name) == 0)
            key = current;
        else if (previous.valid && std::memcmp(name, previous.name, sizeof previous.name) == 0)
        {
            key = previous;
            renew = true;
        }
        else
            return 0; // a key gone or never ours: a full handshake
    }
    // 2: the ticket is good, and the client gets a new one, sealed with the current key.
    const int result = UseKey(key, iv, cipher, mac, false) ? (renew ? 2 : 1) : 0;
    OPENSSL_cleanse(&key, sizeof key);
    return result;
}

bool SessionTickets::Rotate()
{
    const Clock::time_point at = now();
    if (current.valid && at - current.made < period)
        return true;
    // A current key older than two periods has sealed nothing that may still be opened.
    if (current.valid && at - current.made < 2 * period)
        previous = current;
    else
        OPENSSL_cleanse(&previous, sizeof previous);
    Key fresh;
    if (!Fill(fresh, at))
    {
        OPENSSL_cleanse(&fresh, sizeof fresh);
        return current.valid;
    }
    current = fresh;
    OPENSSL_cleanse(&fresh, sizeof fresh);
    return true;
}

bool SessionTickets::Fill(Key& key, Clock::time_point at)
{
    key.made = at;
    key.valid = RAND_bytes(key.name, sizeof key.name) == 1 &&
                RAND_priv_bytes(key.cipher, sizeof key.cipher) == 1 &&
                RAND_priv_bytes(key.mac, sizeof key.mac) == 1;
    return key.valid;
}

bool SessionTickets::UseKey(const Key& key, const unsigned char* iv, EVP_CIPHER_CTX* cipher, EVP_MAC_CTX* mac,
                            bool sealing)
{
    OSSL_PARAM parameters[] = {
        OSSL_PARAM_construct_octet_string(OSSL_MAC_PARAM_KEY, const_cast<unsigned char*>(key.mac),
                                          sizeof key.mac),
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char*>("SHA256"), 0),
        OSSL_PARAM_construct_end()};
    if (EVP_MAC_CTX_set_params(mac, parameters) != 1)
        return false;
    return sealing ? EVP_EncryptInit_ex(cipher, EVP_aes_256_cbc(), nullptr, key.cipher, iv) == 1
                   : EVP_DecryptInit_ex(cipher, EVP_aes_256_cbc(), nullptr, key.cipher, iv) == 1;
}

} // namespace Tesk::Server
