#pragma once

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

    Any request thread may call it; one mutex serialises the statements on the one connection.
*/
class StateStore
{
public:
    StateStore();
    ~StateStore();

    StateStore(const StateStore&) = delete;
    StateStore& operator=(const StateStore&) = delete;

    /** Opens (and makes) stateFolder/velnora-state.sqlite; a failure text, empty on success. */
    std::string Open(const std::string& stateFolder);

    /** Replaces the details of (email, device); false when the store failed. */
    bool StoreDetails(const std::string& email, const std::string& device, const PersonalDetails& details);
    /** The details of exactly (email, device); false when there are none or the store failed. */
    bool ReadDetails(const std::string& email, const std::string& device, PersonalDetails& details);
    /** Appends a report; false when the store failed. */
    bool AddReport(const std::string& email, const std::string& device, const std::string& original,
                   const std::string& correct);
    /** The number of reports kept, for tests. */
    int CountReports();

private:
    void Close();
    /** Binds the texts to statement in order, runs it to its end and resets it; whether it ran. */
    bool Run(sqlite3_stmt* statement, std::initializer_list<const std::string*> values);

    std::mutex mutex;
    sqlite3* database = nullptr;
    sqlite3_stmt* storeDetails = nullptr;
    sqlite3_stmt* readDetails = nullptr;
    sqlite3_stmt* addReport = nullptr;
    sqlite3_stmt* countReports = nullptr;
};

} // namespace Tesk::Server
