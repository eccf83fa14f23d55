/*
 * Turns a request that has been read into a reply. ParseForm splits the multipart body into fields
 * and files, or leaves a form error; HandleRequest then picks a handler by path, after checking
 * method, size and form. The content handlers read the library alone, the others the store. A
 * handler that stores checks the fields first, then the address's allowance, then for reports the
 * gate, and writes last, so that a refused request leaves no row. Refusals by a handler go out
 * with HTTP status 200 and their code in "Success"; those made before a handler runs carry a 4xx
 * status.
 */
#include "server/RequestHandling.h"

#include "server/ContentLibrary.h"
#include "server/PeerAllowances.h"
#include "server/ReplyWriter.h"
#include "server/ReportGate.h"
#include "server/StateStore.h"

#include <Poco/Exception.h>
#include <Poco/Net/HTMLForm.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/MessageHeader.h>
#include <Poco/Net/PartHandler.h>
#include <Poco/StreamCopier.h>
#include <Poco/String.h>

#include <cstdint>
#include <sstream>

namespace Tesk::Server
{

namespace
{

// Receives the file parts while Poco reads a form; parts without a file name become ordinary
// fields of the form instead. It holds a reference to the caller's vector, which must outlive it.
class FileCollector : public Poco::Net::PartHandler
{
public:
    explicit FileCollector(std::vector<FilePart>& target) : files(target) {}

    void handlePart(const Poco::Net::MessageHeader& header, std::istream& stream) override
    {
        FilePart part;
        // Indexing a header that is absent throws, hence the test; the optional parameters are
        // read with an empty default instead.
        if (header.has("Content-Disposition"))
        {
            std::string disposition;
            Poco::Net::NameValueCollection parameters;
            Poco::Net::MessageHeader::splitParameters(header["Content-Disposition"], disposition, parameters);
            part.name = parameters.get("name", "");
            part.fileName = parameters.get("filename", "");
        }
        part.contentType = header.get("Content-Type", "");
        Poco::StreamCopier::copyToString(stream, part.content);
        files.push_back(std::move(part));
    }

private:
    std::vector<FilePart>& files;
};

// The default status suits the handlers, whose refusals are read from the body; HandleRequest
// passes its own status.
ServerReply Failure(int code, const std::string& reason, int status = 200)
{
    return {status, StatusReply(code, reason)};
}

/** A refused field: which one and why, for the client to tell its user. */
ServerReply FieldFailure(const char* field, const char* problem)
{
    ReplyWriter reply;
    reply.Element("Success", std::to_string(badField));
    reply.Element("Field", field);
    reply.Element("Problem", problem);
    reply.Element("Reason", std::string("the field ") + field + " is refused: " + problem);
    return {200, reply.Finish()};
}

/** The number of characters of UTF-8 text. */
std::size_t CharacterCount(const std::string& text)
{
    std::size_t count = 0;
    // Continuation bytes have 10 as their top bits and are skipped, so a character counts once
    // however long it is: C3 A9 is two bytes and one character. This holds for valid UTF-8, which
    // RefusedField checks first.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++count;
    return count;
}

/** The first of the named fields that is not storable text or is longer than allowed, with its
    problem; null when all are fine. */
const char* RefusedField(const ServerRequest& request, std::initializer_list<const char*> names,
                         std::size_t limit, bool inCharacters, const char*& problem)
{
    // Fields are tried in the order given and the first bad one is reported. A field that was not
    // sent reads as empty and passes, so a handler that requires one must test for that itself.
    // When nothing is refused, problem is left as it was.
    for (const char* name : names)
    {
        const std::string value = request.Field(name);
        if (!IsStorableText(value))
            problem = fieldNotText;
        else if ((inCharacters ? CharacterCount(value) : value.size()) > limit)
            problem = fieldTooLong;
        else
            continue;
        return name;
    }
    return nullptr;
}

// Closes the root, so the handler must have closed its own elements and can add nothing
// afterwards.
ServerReply Success(ReplyWriter& reply)
{
    return {200, reply.Finish()};
}

bool LanguagesValid(const ServerRequest& request, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (!IsCourseLanguage(request.Field(name)))
            return false;
    return true;
}

ServerReply PurchasesGet(const ServerRequest& request, const ContentLibrary& library)
{
    // Checked before the library is asked, so that a language the server does not know gets its
    // own code.
    if (!LanguagesValid(request, {"CompulsoryComboLearning", "CompulsoryComboNative"}))
        return Failure(badLanguage, "unknown language");
    const std::string learning = request.Field("CompulsoryComboLearning");
    const std::string native = request.Field("CompulsoryComboNative");
    ReplyWriter reply;
    reply.Element("Success", "0");
    reply.Open("PurchasesInfo");
    // The catalogue's element is XML already and goes in as lines; Element would escape its tags.
    reply.RawLines(library.GetCombo(learning, native));
    // A pair without files still gets a successful reply, with the catalogue's lines alone.
    for (const PackedFile& file : library.GetCourseFiles(learning, native))
    {
        reply.Open("File");
        reply.Element("Filename", file.fileName);
        reply.Element("Data", file.data);
        reply.Close("File");
    }
    reply.Close("PurchasesInfo");
    return Success(reply);
}

ServerReply GetTranslations(const ServerRequest& request, const ContentLibrary& library)
{
    if (!LanguagesValid(request, {"Language"}))
        return Failure(badLanguage, "unknown language");
    PackedFile file;
    // A known language can still lack translations; that is notFound, distinct from badLanguage
    // above.
    if (!library.GetTranslations(request.Field("Language"), file))
        return Failure(notFound, "no translations for the language");
    ReplyWriter reply;
    reply.Element("Success", "0");
    reply.Open("TranslationsInfo");
    reply.Element("Filename", file.fileName);
    reply.Element("Data", file.data);
    reply.Close("TranslationsInfo");
    return Success(reply);
}

// Answers two questions with one loop over the course languages, fixing one side of the pair and
// varying the other. If the library held only the pair learning A from native B, a request with
// Learning A and Native A would get an empty list of learning languages and B as the one native
// language.
ServerReply PurchasesQuery(const ServerRequest& request, const ContentLibrary& library)
{
    if (!LanguagesValid(request, {"Learning", "Native"}))
        return Failure(badLanguage, "unknown language");
    const std::string learning = request.Field("Learning");
    const std::string native = request.Field("Native");
    ReplyWriter reply;
    reply.Element("Success", "0");
    // What can be learnt from the asked native language, and from which native languages the
    // asked learning language is taught.
    auto list = [&](const char* name, bool learningSide)
    {
        std::vector<std::string> offered;
        for (const std::string& language : CourseLanguages())
            if (learningSide ? library.HasPair(language, native) : library.HasPair(learning, language))
                offered.push_back(language);
        // An empty list goes out as a single element without text, not as an opening and a closing
        // tag on two lines.
        if (offered.empty())
        {
            reply.Element(name, "");
            return;
        }
        reply.Open(name);
        for (const std::string& language : offered)
            reply.Element("Language", language);
        reply.Close(name);
    };
    list("LearningLanguages", true);
    list("NativeLanguages", false);
    return Success(reply);
}

/** Whether the request's peer may store a row of these texts now, for an identity new to the store
    when newIdentity; what it costs is taken if so. */
bool PeerMayStore(const ServerRequest& request, PeerAllowances* peers, bool newIdentity,
                  std::initializer_list<const std::string*> texts)
{
    // Without allowances nothing is limited. Otherwise a true result has already charged the
    // address, so this is to be asked once per row, after the checks that cost nothing.
    return peers == nullptr || peers->Take(request.peer, newIdentity, StateStore::RowSize(texts));
}

ServerReply PeerRefused()
{
    // Take gives one answer for both allowances, so the reason has to name both.
    return Failure(tooMany,
                   "more new identities or more stored from this address than the server takes for now");
}

/** The reply to a store that did not succeed. */
ServerReply Unstored(StateStore::Outcome outcome, const char* what)
{
    // A full store shares its code with the rate limits, and the reason tells them apart. Any
    // other outcome passed here is reported as a failure to store.
    if (outcome == StateStore::Outcome::full)
        return Failure(tooMany, std::string("the server holds all the ") + what + " it keeps");
    return Failure(storeFailed, std::string("the ") + what + " could not be stored");
}

ServerReply Personal(const ServerRequest& request, StateStore& store, PeerAllowances* peers)
{
    // Any text is stored as given, markup included; the replies escape it. What cannot be stored
    // as text, or is far longer than any real detail, is refused by name.
    const char* problem = nullptr;
    // The identifying fields are measured in bytes, the details below in characters: a name of ten
    // two-byte letters counts as 10 there, not 20.
    if (const char* field = RefusedField(request, {"Email", "DeviceID"}, maximumIdentitySize, false, problem))
        return FieldFailure(field, problem);
    if (const char* field = RefusedField(request, {"Name", "Gender", "Country", "AgeGroup", "OptIn"},
                                         maximumDetailLength, true, problem))
        return FieldFailure(field, problem);
    // The values are matched by position and are all strings, so a changed order would compile and
    // put them in the wrong fields.
    PersonalDetails details{request.Field("Name"), request.Field("Gender"), request.Field("Country"),
                            request.Field("AgeGroup"), request.Field("OptIn")};
    // Details without a device would be shared by every installation that sends the same address
    // (or none): they are kept only for a whole pair.
    const std::string email = request.Field("Email");
    const std::string device = request.Field("DeviceID");
    // A missing field and an empty one are the same here, and both are refused before the address
    // is charged.
    if (device.empty())
        return Failure(badForm, "no device identifier");
    // A pair that replaces its own details is no new identity, however often it does.
    if (!PeerMayStore(request, peers, peers != nullptr && !store.HoldsDetails(email, device),
                      {&email, &device, &details.name, &details.gender, &details.country, &details.ageGroup,
                       &details.optIn}))
        return PeerRefused();
    // By now the address has paid for the row, and an outcome other than stored does not give that
    // back.
    if (const StateStore::Outcome outcome = store.StoreDetails(email, device, details);
        outcome != StateStore::Outcome::stored)
        return Unstored(outcome, "details");
    ReplyWriter reply;
    reply.Element("Success", "0");
    return Success(reply);
}

// Success is written before the lookup: a pair the store does not know, or a request without a
// device, gets a successful reply with no details in it, not an error code.
ServerReply ReadUserName(const ServerRequest& request, StateStore& store)
{
    ReplyWriter reply;
    reply.Element("Success", "0");
    PersonalDetails details;
    // Only the exact pair of e-mail address and device reads the details back; without a device
    // there is no pair.
    if (!request.Field("DeviceID").empty() &&
        store.ReadDetails(request.Field("Email"), request.Field("DeviceID"), details))
    {
        reply.Element("Name", details.name);
        reply.Element("Gender", details.gender);
        reply.Element("Country", details.country);
        reply.Element("AgeGroup", details.ageGroup);
        reply.Element("OptIn", details.optIn);
    }
    return Success(reply);
}

// Stores one report after three kinds of refusal: bad or missing text, the address's allowance,
// the gate. The gate's key carries a prefix, so that a device "x" and an e-mail address "x" are
// counted apart. A null gate or null peers leaves out that limit, and without peers the store is
// not asked whether it knows the reporter.
ServerReply ProblemReport(const ServerRequest& request, StateStore& store, ReportGate* gate,
                          PeerAllowances* peers)
{
    const char* problem = nullptr;
    // Both groups of fields are measured in bytes here, the report's texts against a limit of
    // their own.
    if (const char* field = RefusedField(request, {"Email", "DeviceID"}, maximumIdentitySize, false, problem))
        return FieldFailure(field, problem);
    if (const char* field =
            RefusedField(request, {"Original", "Correct"}, maximumReportTextSize, false, problem))
        return FieldFailure(field, problem);
    const std::string email = request.Field("Email");
    const std::string device = request.Field("DeviceID");
    const std::string original = request.Field("Original");
    const std::string correct = request.Field("Correct");
    // A report says what was wrong or what it should be; one with neither has nothing to keep.
    if (original.empty() && correct.empty())
        return Failure(badForm, "no text to report");
    // The address first: a client making up devices is held there, before it can crowd the
    // devices' table.
    if (!PeerMayStore(request, peers, peers != nullptr && !store.HoldsReporter(email, device),
                      {&email, &device, &original, &correct}))
        return PeerRefused();
    // The program's own reports name no device: each of its users is then limited on their own,
    // not all of them together.
    if (gate != nullptr && !gate->Admit(device.empty() ? "e-mail " + email : "device " + device))
        return Failure(tooMany, "too many reports from this device for now");
    // Reached when both limits have let the report through; each has been charged for it by then.
    if (const StateStore::Outcome outcome = store.AddReport(email, device, original, correct);
        outcome != StateStore::Outcome::stored)
        return Unstored(outcome, "reports");
    ReplyWriter reply;
    reply.Element("Success", "0");
    return Success(reply);
}

} // namespace

// Header names compare without regard to case, as HTTP defines them. The first match wins, and a
// header that is absent gives an empty string.
std::string ServerRequest::Header(const std::string& name) const
{
    for (const auto& [key, value] : headers)
        if (Poco::icompare(key, name) == 0)
            return value;
    return {};
}

// Unlike header names, field names must match in case. Of several fields with one name the first
// counts, and a field that was not sent reads as empty; HasField tells the two apart.
std::string ServerRequest::Field(const std::string& name) const
{
    for (const auto& [key, value] : fields)
        if (key == name)
            return value;
    return {};
}

// Walks the text one UTF-8 sequence at a time and stops at the first that is malformed. Empty text
// passes.
bool IsStorableText(const std::string& text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size;)
    {
        const unsigned char lead = bytes[i];
        // A zero byte is valid UTF-8, but is refused all the same.
        if (lead == 0)
            return false;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t code = 0;
        // The lead byte gives the length and the top bits of the code. 80 to BF are continuation
        // bytes and cannot lead, C0 and C1 could begin only forms longer than needed, and F5
        // upwards would pass the last code point.
        if (lead >= 0xC2 && lead <= 0xDF)
            length = 2, code = lead & 0x1Fu;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3, code = lead & 0x0Fu;
        else if (lead >= 0xF0 && lead <= 0xF4)
            length = 4, code = lead & 0x07u;
        else
            return false;
        // A sequence cut off by the end of the text is refused before its missing bytes are read.
        if (i + length > size)
            return false;
        for (std::size_t k = 1; k < length; ++k)
        {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
            // Each byte adds six bits. E2 82 AC starts with 2, becomes 82 and then 20AC, which
            // passes; ED A0 80 comes to D800, a surrogate, which the test below refuses.
            code = (code << 6) | (bytes[i + k] & 0x3Fu);
        }
        // Longer forms than needed, surrogates and numbers past the last code point are not text.
        if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// For telling a field sent empty from one not sent, which Field cannot do.
bool ServerRequest::HasField(const std::string& name) const
{
    for (const auto& field : fields)
        if (field.first == name)
            return true;
    return false;
}

// Replaces the request's fields and files with those of its body. Failure shows in formError, not
// in a return value or a Poco exception. Success leaves formError as it was, so it must come in
// empty.
void ParseForm(ServerRequest& request)
{
    request.fields.clear();
    request.files.clear();
    const std::string contentType = request.Header("Content-Type");
    std::string mediaType;
    Poco::Net::NameValueCollection parameters;
    // "multipart/form-data; boundary=x" gives the media type and a parameter "boundary" of "x".
    // Without a boundary the parts cannot be told apart, so such a body is refused like one of
    // another type.
    Poco::Net::MessageHeader::splitParameters(contentType, mediaType, parameters);
    if (Poco::icompare(mediaType, "multipart/form-data") != 0 || parameters.get("boundary", "").empty())
    {
        request.formError = "not a multipart form";
        return;
    }
    try
    {
        // HTMLForm takes its content type from a request object, so one is made for it. It must be
        // a POST for the body to be read, and its plain "/" keeps the real address's query out of
        // the fields.
        Poco::Net::HTTPRequest head(Poco::Net::HTTPRequest::HTTP_POST, "/", Poco::Net::HTTPMessage::HTTP_1_1);
        head.setContentType(contentType);
        Poco::Net::HTMLForm form;
        // A form beyond this limit makes load throw, and so ends as a form error below.
        form.setFieldLimit(64);
        std::istringstream body(request.body);
        FileCollector collector(request.files);
        form.load(head, body, collector);
        for (const auto& field : form)
            request.fields.emplace_back(field.first, field.second);
    }
    catch (const Poco::Exception& exception)
    {
        // Files may have been collected before the failure; clearing both lists keeps half a form
        // from being used.
        request.fields.clear();
        request.files.clear();
        request.formError = exception.displayText();
    }
}

// Refuses in a fixed order: path, method, size, form. An unknown path is thus 404 whatever the
// method, and a body over the limit is 413 even if it also failed to parse. Null for gate or peers
// turns that limit off.
ServerReply HandleRequest(const ServerRequest& request, const ContentLibrary& library, StateStore& store,
                          ReportGate* gate, PeerAllowances* peers)
{
    using Handler = ServerReply (*)(const ServerRequest&, const ContentLibrary&, StateStore&, ReportGate*,
                                    PeerAllowances*);
    // The lambdas capture nothing, so they convert to plain function pointers. Each gives its
    // handler just the parts it uses; a new endpoint needs a row here.
    static const std::pair<const char*, Handler> endpoints[] = {
        {"/php/purchasesget.php", [](const ServerRequest& r, const ContentLibrary& l, StateStore&,
                                     ReportGate*, PeerAllowances*) { return PurchasesGet(r, l); }},
        {"/php/gettranslations.php", [](const ServerRequest& r, const ContentLibrary& l, StateStore&,
                                        ReportGate*, PeerAllowances*) { return GetTranslations(r, l); }},
        {"/php/purchasesquery.php", [](const ServerRequest& r, const ContentLibrary& l, StateStore&,
                                       ReportGate*, PeerAllowances*) { return PurchasesQuery(r, l); }},
        {"/php/personal.php", [](const ServerRequest& r, const ContentLibrary&, StateStore& s, ReportGate*,
                                 PeerAllowances* p) { return Personal(r, s, p); }},
        {"/php/read_username.php", [](const ServerRequest& r, const ContentLibrary&, StateStore& s,
                                      ReportGate*, PeerAllowances*) { return ReadUserName(r, s); }},
        {"/php/problemreport.php",
         [](const ServerRequest& r, const ContentLibrary&, StateStore& s, ReportGate* g, PeerAllowances* p)
         { return ProblemReport(r, s, g, p); }},
    };
    // The query is cut off: "/php/personal.php?a=1" is looked up as "/php/personal.php". Without a
    // "?" find gives npos and substr keeps the whole. The match is exact, case included.
    std::string path = request.uri.substr(0, request.uri.find('?'));
    Handler handler = nullptr;
    for (const auto& [name, candidate] : endpoints)
        if (path == name)
            handler = candidate;
    if (handler == nullptr)
        return Failure(unknownEndpoint, "no such endpoint", 404);
    if (request.method != "POST")
        return Failure(badMethod, "only POST is answered", 405);
    if (request.bodyTooLarge)
        return Failure(tooLarge, "the body is too large", 413);
    // The parser's own text stays in formError; the client gets this fixed reason.
    if (!request.formError.empty())
        return Failure(badForm, "the body is not a multipart form", 400);
    return handler(request, library, store, gate, peers);
}

} // namespace Tesk::Server
