#pragma once

#include <openssl/types.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>

namespace Tesk::Server
{

/** The keys that seal the server's session tickets, so that a client that comes back resumes its
    session instead of making a full handshake: made at random when the keys are made, held in
    memory only (never written anywhere), and rotated every period. A ticket sealed with the key
    before the current one is still taken, and the client given a new one; an older one is not, so
    that no ticket is good for more than two periods. Sessions themselves last one period. A TLS 1.3
    client gets a new ticket with every resumption, as it uses each ticket once.

    Attach installs the keys in a TLS context, which they must outlive. The context's threads seal
    and open tickets at once, any number of them: a lock guards the keys, held only to copy one.
*/
class SessionTickets
{
public:
    using Clock = std::chrono::steady_clock;

    /** clock, when given, stands in for the steady clock (for tests). */
    explicit SessionTickets(std::chrono::seconds period = std::chrono::hours(1),
                            std::function<Clock::time_point()> clock = {});
    /** Wipes the keys. */
    ~SessionTickets();

    SessionTickets(const SessionTickets&) = delete;
    SessionTickets& operator=(const SessionTickets&) = delete;

    /** Makes context seal its tickets with these keys and keep its sessions for one period; a
        failure text, empty on success. */
    std::string Attach(SSL_CTX* context);

private:
    struct Key
    {
        unsigned char name[16];
        unsigned char cipher[32]; // AES-256-CBC
        unsigned char mac[32];    // HMAC-SHA256
        Clock::time_point made;
        bool valid = false;
    };

    static int Callback(SSL* ssl, unsigned char* name, unsigned char* iv, EVP_CIPHER_CTX* cipher,
                        EVP_MAC_CTX* mac, int sealing);
    int Seal(unsigned char* name, unsigned char* iv, EVP_CIPHER_CTX* cipher, EVP_MAC_CTX* mac);
    /** renew: the client gets a new ticket however fresh its key is. */
    int Open(const unsigned char* name, const unsigned char* iv, EVP_CIPHER_CTX* cipher, EVP_MAC_CTX* mac,
             bool renew);

    /** Brings the keys up to now: a new current key once a period has passed; the lock is held. */
    bool Rotate();
    static bool Fill(Key& key, Clock::time_point now);
    static bool UseKey(const Key& key, const unsigned char* iv, EVP_CIPHER_CTX* cipher, EVP_MAC_CTX* mac,
                       bool sealing);

    const std::chrono::seconds period;
    const std::function<Clock::time_point()> now;
    std::mutex mutex;
    Key current;
    Key previous;
};

} // namespace Tesk::Server
