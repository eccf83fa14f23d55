#pragma once

#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"

/** The certificates of the content server that the program runs for itself on loopback, kept in
    one folder of the user's data folder:
    - "ca.pem": an authority of this user's own, which the program's server client trusts beside
      the platform's (nothing else on the machine is told about it);
    - "server.pem" and "server.key": the server's certificate for localhost and 127.0.0.1, signed
      by that authority, and its private key, readable by the user alone;
    - "client.pem" and "client.key": the certificate with which the program's client shows the
      server that it is this user's program, signed by the same authority at the same time, and
      its private key, readable by the user alone. The server serves no client without it.
    The authority's own key is thrown away once it has signed, so no other certificate can ever be
    made under it. Made once per user and kept: they are made again, all together, only when a file
    is missing, unreadable, expired or no longer belongs with the others (a start that was cut
    short, or a folder from a version that made no client certificate).

    Any thread; two programs of the same user never make them at once (the program runs once). */
namespace LocalCertificates
{

/** The authority's certificate in folder. */
Tesk::String AuthorityFile(const Tesk::String& folder);
/** The server's certificate and key in folder. */
Tesk::String CertificateFile(const Tesk::String& folder);
Tesk::String KeyFile(const Tesk::String& folder);
/** The client's certificate and key in folder. */
Tesk::String ClientCertificateFile(const Tesk::String& folder);
Tesk::String ClientKeyFile(const Tesk::String& folder);

/** Whether folder holds a usable set: all five files readable, both certificates signed by the
    authority, valid for at least another day and matching their keys. */
bool AreUsable(const Tesk::String& folder);

/** Makes the folder (for the user alone) and a new set in it, replacing any files there; the
    error when a key, a certificate or a file could not be made. */
[[nodiscard]] Tesk::ErrorInfo* Make(const Tesk::String& folder);

/** Keeps a usable set, or makes a new one. */
[[nodiscard]] Tesk::ErrorInfo* Ensure(const Tesk::String& folder);

} // namespace LocalCertificates
