#pragma once

#include <cstddef>
#include <initializer_list>
#include <mutex>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace Tesk::Server
{

/** The personal details of one user on one device. */
struct PersonalDetails
{
    std::string name;
    std::string gender;
    std::string country;
    std::string ageGroup;
    std::string optIn;
};

/** What the server keeps between runs: personal details keyed by e-mail address and device
    identifier, and the problem reports, in one SQLite file in the state folder. Every value goes
    into the statements as a bound value, never as statement text; each statement is prepared once,
    when the store opens, and only bound and run for a request. The file stays locked while the
    store is open: one server to a state folder.

    Each kind of row has a ceiling on what the store keeps of it, counted in bytes (RowSize): made-up
    e-mail addresses and devices then cannot fill the disc. A full store takes nothing new of that
    kind, but lets a pair replace its details with as much as they held.

    Any request thread may call it; one mutex serialises the statements on the one connection and
    guards the totals.
*/
class StateStore
{
public:
    struct Limits
    {
        std::size_t reportBytes = 32 * 1024 * 1024; // the problem reports together
        std::size_t detailsBytes = 8 * 1024 * 1024; // the personal details together
    };

    enum class Outcome
    {
        stored,
        full,  // over the kind's ceiling: nothing was stored
        failed // the store failed
    };

    /** What a row of these texts counts towards a ceiling: its bytes and a share for what the
        file keeps beside them, so that rows of empty texts are not free. */
    static std::size_t RowSize(std::initializer_list<const std::string*> texts);

    StateStore();
    ~StateStore();

    StateStore(const StateStore&) = delete;
    StateStore& operator=(const StateStore&) = delete;

    /** Opens (and makes) stateFolder/velnora-state.sqlite and counts what it holds against the
        limits (the default ones without); a failure text, empty on success. */
    std::string Open(const std::string& stateFolder, const Limits& limits);
    std::string Open(const std::string& stateFolder);

    /** Replaces the details of (email, device). */
    Outcome StoreDetails(const std::string& email, const std::string& device, const PersonalDetails& details);
    /** The details of exactly (email, device); false when there are none or the store failed. */
    bool ReadDetails(const std::string& email, const std::string& device, PersonalDetails& details);
    /** Whether details of exactly (email, device) are held; false when the store failed. */
    bool HoldsDetails(const std::string& email, const std::string& device);
    /** Whether anything is held of the one who reports: with a device, details or reports of that
        device; without one, details of that e-mail address or its reports without a device. False
        when the store failed. */
    bool HoldsReporter(const std::string& email, const std::string& device);
    /** Appends a report. */
    Outcome AddReport(const std::string& email, const std::string& device, const std::string& original,
                      const std::string& correct);
    /** The number of reports kept, for tests. */
    int CountReports();

private:
    void Close();
    /** Binds the texts to statement in order, runs it to its end and resets it; whether it ran. */
    bool Run(sqlite3_stmt* statement, std::initializer_list<const std::string*> values);
    /** The one number that statement answers (0 when none), its texts bound in order; -1 when it
        failed. */
    long long Number(sqlite3_stmt* statement, std::initializer_list<const std::string*> values);

    std::mutex mutex;
    sqlite3* database = nullptr;
    sqlite3_stmt* storeDetails = nullptr;
    sqlite3_stmt* readDetails = nullptr;
    sqlite3_stmt* addReport = nullptr;
    sqlite3_stmt* countReports = nullptr;
    sqlite3_stmt* detailsSize = nullptr;
    sqlite3_stmt* deviceHeld = nullptr;
    sqlite3_stmt* emailHeld = nullptr;
    Limits limits;
    std::size_t reportBytes = 0;  // what the reports held count, as RowSize counts it
    std::size_t detailsBytes = 0; // and the details
};

} // namespace Tesk::Server
