/*
 * Makes and checks a small certificate set with OpenSSL. Ensure keeps the folder's set when
 * AreUsable accepts it and otherwise has Make replace the whole of it. Make creates three keys,
 * starts each certificate with MakeBare, adds issuer and extensions, and signs all three with the
 * authority's key, which is never written to a file. AreUsable reads the files back and checks
 * them against the authority's public key. Nothing is kept in memory between calls; the folder is
 * all they share.
 */
#include "app/localserver/LocalCertificates.h"

#include "core/files/Directory.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

namespace
{

namespace fs = std::filesystem;

// Ten years: the set is made once per user and outlives many versions of the program.
constexpr long validSeconds = 10L * 365 * 24 * 3600;
// A set that would expire within a day is made anew rather than failing mid-session.
constexpr long marginSeconds = 24L * 3600;

// These deleters let every early return below free its OpenSSL objects; unique_ptr does not call
// them for null.
struct KeyFree
{
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateFree
{
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct BioFree
{
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Certificate = std::unique_ptr<X509, CertificateFree>;
using Bio = std::unique_ptr<BIO, BioFree>;

Tesk::ErrorInfo* Failure(const wchar_t* what)
{
    return Tesk::MakeErrorInfo(Tesk::String(L"Local server certificates:"), what);
}

std::string InFolder(const Tesk::String& folder, const wchar_t* name)
{
    return (folder + Tesk::GetPathSeparator() + name).ToStdString();
}

Key ReadKey(const std::string& path)
{
    // A missing file and one that does not parse both give null, so AreUsable treats them alike.
    Bio file(BIO_new_file(path.c_str(), "r"));
    return Key(file ? PEM_read_bio_PrivateKey(file.get(), nullptr, nullptr, nullptr) : nullptr);
}

Certificate ReadCertificate(const std::string& path)
{
    Bio file(BIO_new_file(path.c_str(), "r"));
    return Certificate(file ? PEM_read_bio_X509(file.get(), nullptr, nullptr, nullptr) : nullptr);
}

/** Adds one extension in the configuration-file form ("critical,CA:TRUE"). */
bool AddExtension(X509* certificate, X509* issuer, int nid, const char* value)
{
    // The context tells the extension code whose key to use: "hash" is computed from the
    // certificate's own public key, "keyid" is taken from the issuer. The public key must
    // therefore be set already, as MakeBare does.
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (extension == nullptr)
        return false;
    // X509_add_ext stores a copy, so this extension is freed whether or not it was added.
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

/** A certificate for key under commonName, valid from an hour ago for validSeconds, with a
    random serial number; its extensions and signature are the caller's. */
Certificate MakeBare(EVP_PKEY* key, const char* commonName)
{
    Certificate made(X509_new());
    // The version field counts from zero: 2 means X.509 version 3, the one that allows extensions.
    if (!made || X509_set_version(made.get(), 2) != 1)
        return nullptr;
    // A serial number of 16 random bytes, positive.
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return nullptr;
    // Clearing the top bit (0xff becomes 0x7f) keeps the encoded number within 16 bytes, with no
    // leading zero byte needed to mark it positive.
    bytes[0] &= 0x7f;
    BIGNUM* number = BN_bin2bn(bytes, sizeof bytes, nullptr);
    const bool serialSet =
        number != nullptr && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(made.get())) != nullptr;
    BN_free(number);
    // The name belongs to the certificate, so the entry added below changes it in place and
    // nothing is freed here.
    X509_NAME* name = X509_get_subject_name(made.get());
    // Both times count from now. Starting 3600 seconds back keeps the certificate valid if the
    // clock is then set back by less than an hour. The end lies 315,360,000 seconds ahead, which
    // fits a 32-bit long; that is 3650 days, so leap days make it slightly less than ten calendar
    // years.
    if (!serialSet || X509_gmtime_adj(X509_getm_notBefore(made.get()), -3600) == nullptr ||
        X509_gmtime_adj(X509_getm_notAfter(made.get()), validSeconds) == nullptr ||
        X509_set_pubkey(made.get(), key) != 1 ||
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0) != 1)
        return nullptr;
    return made;
}

/** A new key of the curve P-256: quick to make, and what every TLS library offers. */
Key MakeKey()
{
    return Key(EVP_EC_gen("P-256"));
}

/** An empty file at path for the user alone, before anything goes in (the folder is the user's
    alone already); the file open for writing, or none. */
Bio OpenPrivate(const std::string& path)
{
    {
        Bio file(BIO_new_file(path.c_str(), "w"));
        if (!file)
            return nullptr;
    }
    std::error_code error;
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, error);
    if (error)
        return nullptr;
    // Opening an existing file with "w" empties it but keeps its mode, so the content is written
    // under the permissions just set.
    return Bio(BIO_new_file(path.c_str(), "w"));
}

bool WriteCertificate(const std::string& path, X509* certificate)
{
    Bio file = OpenPrivate(path);
    return file && PEM_write_bio_X509(file.get(), certificate) == 1;
}

bool WriteKey(const std::string& path, EVP_PKEY* key)
{
    // No cipher is given, so ReadKey can load the key again without a passphrase.
    Bio file = OpenPrivate(path);
    return file && PEM_write_bio_PrivateKey(file.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
}

} // namespace

namespace LocalCertificates
{

// AreUsable spells out the five names of these functions again. Changing a name in one place only
// would make every Ensure find the set unusable and make a new one.
Tesk::String AuthorityFile(const Tesk::String& folder)
{
    return folder + Tesk::GetPathSeparator() + L"ca.pem";
}

Tesk::String CertificateFile(const Tesk::String& folder)
{
    return folder + Tesk::GetPathSeparator() + L"server.pem";
}

Tesk::String KeyFile(const Tesk::String& folder)
{
    return folder + Tesk::GetPathSeparator() + L"server.key";
}

Tesk::String ClientCertificateFile(const Tesk::String& folder)
{
    return folder + Tesk::GetPathSeparator() + L"client.pem";
}

Tesk::String ClientKeyFile(const Tesk::String& folder)
{
    return folder + Tesk::GetPathSeparator() + L"client.key";
}

bool AreUsable(const Tesk::String& folder)
{
    const Certificate authority = ReadCertificate(InFolder(folder, L"ca.pem"));
    if (!authority)
        return false;
    // Borrowed from the certificate and not freed here; it lasts as long as authority does.
    EVP_PKEY* authorityKey = X509_get0_pubkey(authority.get());
    // The comparison time lies a day ahead: a certificate with 20 hours left is refused, one with
    // 30 passes. X509_cmp_time gives 0 for a time it cannot read, so the tests for more than 0
    // refuse that too.
    std::time_t soon = std::time(nullptr) + marginSeconds;
    const auto holds = [&](const wchar_t* certificateName, const wchar_t* keyName)
    {
        const Certificate certificate = ReadCertificate(InFolder(folder, certificateName));
        const Key key = ReadKey(InFolder(folder, keyName));
        // X509_verify checks the signature alone, so the expiry is compared separately. A pair
        // left from an earlier set fails here, since another authority key signed it.
        return certificate && key && X509_verify(certificate.get(), authorityKey) == 1 &&
               X509_check_private_key(certificate.get(), key.get()) == 1 &&
               X509_cmp_time(X509_get0_notAfter(certificate.get()), &soon) > 0;
    };
    // The null test comes first because holds passes this key to X509_verify.
    return authorityKey != nullptr && X509_cmp_time(X509_get0_notAfter(authority.get()), &soon) > 0 &&
           holds(L"server.pem", L"server.key") && holds(L"client.pem", L"client.key");
}

Tesk::ErrorInfo* Make(const Tesk::String& folder)
{
    const std::string path = folder.ToStdString();
    std::error_code error;
    // A folder that exists already is no error; the next step then narrows its permissions too,
    // before any key is written into it.
    fs::create_directories(path, error);
    if (error)
        return Tesk::MakeErrorInfo(Tesk::String(L"Local server certificates: no folder"), folder);
    fs::permissions(path, fs::perms::owner_all, error);
    if (error)
        return Tesk::MakeErrorInfo(Tesk::String(L"Local server certificates: folder not private"), folder);

    const Key authorityKey = MakeKey();
    const Key serverKey = MakeKey();
    const Key clientKey = MakeKey();
    if (!authorityKey || !serverKey || !clientKey)
        return Failure(L"no key");

    const Certificate authority = MakeBare(authorityKey.get(), "Velnora local authority");
    // The authority names itself as issuer and signs itself. With pathlen:0 it can sign end
    // certificates but no further authority beneath it. The signature covers everything set before
    // it, so X509_sign must come last; it returns the signature's size, and 0 is failure.
    if (!authority || X509_set_issuer_name(authority.get(), X509_get_subject_name(authority.get())) != 1 ||
        !AddExtension(authority.get(), authority.get(), NID_basic_constraints,
                      "critical,CA:TRUE,pathlen:0") ||
        !AddExtension(authority.get(), authority.get(), NID_key_usage, "critical,keyCertSign,cRLSign") ||
        !AddExtension(authority.get(), authority.get(), NID_subject_key_identifier, "hash") ||
        X509_sign(authority.get(), authorityKey.get(), EVP_sha256()) == 0)
        return Failure(L"no authority");

    const Certificate server = MakeBare(serverKey.get(), "localhost");
    if (!server || X509_set_issuer_name(server.get(), X509_get_subject_name(authority.get())) != 1 ||
        !AddExtension(server.get(), authority.get(), NID_basic_constraints, "critical,CA:FALSE") ||
        !AddExtension(server.get(), authority.get(), NID_key_usage, "critical,digitalSignature") ||
        !AddExtension(server.get(), authority.get(), NID_ext_key_usage, "serverAuth") ||
        !AddExtension(server.get(), authority.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1") ||
        !AddExtension(server.get(), authority.get(), NID_authority_key_identifier, "keyid:always") ||
        X509_sign(server.get(), authorityKey.get(), EVP_sha256()) == 0)
        return Failure(L"no server certificate");

    const Certificate client = MakeBare(clientKey.get(), "Velnora local client");
    // clientAuth in place of serverAuth keeps the roles apart: a TLS peer that checks the purpose
    // does not accept this certificate for a server. It needs no alternative names, as it stands
    // for no host.
    if (!client || X509_set_issuer_name(client.get(), X509_get_subject_name(authority.get())) != 1 ||
        !AddExtension(client.get(), authority.get(), NID_basic_constraints, "critical,CA:FALSE") ||
        !AddExtension(client.get(), authority.get(), NID_key_usage, "critical,digitalSignature") ||
        !AddExtension(client.get(), authority.get(), NID_ext_key_usage, "clientAuth") ||
        !AddExtension(client.get(), authority.get(), NID_authority_key_identifier, "keyid:always") ||
        X509_sign(client.get(), authorityKey.get(), EVP_sha256()) == 0)
        return Failure(L"no client certificate");

    // The authority last: a set cut short anywhere before it does not hold together, and is made
    // again at the next start.
    if (!WriteKey(KeyFile(folder).ToStdString(), serverKey.get()) ||
        !WriteCertificate(CertificateFile(folder).ToStdString(), server.get()) ||
        !WriteKey(ClientKeyFile(folder).ToStdString(), clientKey.get()) ||
        !WriteCertificate(ClientCertificateFile(folder).ToStdString(), client.get()) ||
        !WriteCertificate(AuthorityFile(folder).ToStdString(), authority.get()))
        return Tesk::MakeErrorInfo(Tesk::String(L"Local server certificates: cannot write in"), folder);
    return nullptr;
}

Tesk::ErrorInfo* Ensure(const Tesk::String& folder)
{
    // Call this before anything loads the files: a new set has a new authority, and one loaded
    // earlier would not verify the new server certificate.
    return AreUsable(folder) ? nullptr : Make(folder);
}

} // namespace LocalCertificates
