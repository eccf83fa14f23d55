#include "server/StateStore.h"

#include <sqlite3.h>

#include <filesystem>

namespace Tesk::Server
{

StateStore::StateStore() = default;

StateStore::~StateStore()
{
    Close();
}

void StateStore::Close()
{
    for (sqlite3_stmt** statement : {&storeDetails, &readDetails, &addReport, &countReports})
    {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
    sqlite3_close(database);
    database = nullptr;
}

std::string StateStore::Open(const std::string& stateFolder)
{
    std::lock_guard<std::mutex> lock(mutex);
    Close();
    std::error_code error;
    std::filesystem::create_directories(stateFolder, error);
    const std::string file = (std::filesystem::path(stateFolder) / "velnora-state.sqlite").string();
    auto fail = [this](const std::string& what)
    {
        std::string text = "cannot open the state store: " + what;
        if (database != nullptr)
            text += std::string(": ") + sqlite3_errmsg(database);
        Close();
        return text;
    };
    if (sqlite3_open_v2(file.c_str(), &database,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        return fail(file);
    // The store is this server's alone: holding the file's lock for good (set before the log is
    // first used, so no shared-memory index is made) spares every request the locking calls, and
    // keeps a second server off the same state. A write-ahead log makes a write one append.
    const char* const schema =
        "PRAGMA locking_mode=EXCLUSIVE;"
        "PRAGMA journal_mode=WAL;"
        "CREATE TABLE IF NOT EXISTS users (email TEXT NOT NULL, device TEXT NOT NULL, name TEXT, "
        "gender TEXT, country TEXT, agegroup TEXT, optin TEXT, PRIMARY KEY (email, device));"
        "CREATE TABLE IF NOT EXISTS reports (id INTEGER PRIMARY KEY, email TEXT, device TEXT, "
        "original TEXT, correct TEXT);";
    if (sqlite3_exec(database, schema, nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail("the tables");
    const std::pair<sqlite3_stmt**, const char*> statements[] = {
        {&storeDetails,
         "INSERT OR REPLACE INTO users (email, device, name, gender, country, agegroup, optin) "
         "VALUES (?, ?, ?, ?, ?, ?, ?)"},
        {&readDetails,
         "SELECT name, gender, country, agegroup, optin FROM users WHERE email = ? AND device = ?"},
        {&addReport, "INSERT INTO reports (email, device, original, correct) VALUES (?, ?, ?, ?)"},
        {&countReports, "SELECT COUNT(*) FROM reports"},
    };
    for (const auto& [statement, text] : statements)
        if (sqlite3_prepare_v3(database, text, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr) !=
            SQLITE_OK)
            return fail(text);
    return {};
}

bool StateStore::Run(sqlite3_stmt* statement, std::initializer_list<const std::string*> values)
{
    int index = 1;
    bool bound = true;
    for (const std::string* value : values)
        bound = bound && sqlite3_bind_text(statement, index++, value->data(), static_cast<int>(value->size()),
                                           SQLITE_STATIC) == SQLITE_OK;
    int result = bound ? sqlite3_step(statement) : SQLITE_ERROR;
    while (result == SQLITE_ROW)
        result = sqlite3_step(statement);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return result == SQLITE_DONE;
}

bool StateStore::StoreDetails(const std::string& email, const std::string& device,
                              const PersonalDetails& details)
{
    std::lock_guard<std::mutex> lock(mutex);
    return database != nullptr && Run(storeDetails, {&email, &device, &details.name, &details.gender,
                                                     &details.country, &details.ageGroup, &details.optIn});
}

bool StateStore::ReadDetails(const std::string& email, const std::string& device, PersonalDetails& details)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (database == nullptr)
        return false;
    sqlite3_stmt* const select = readDetails;
    if (sqlite3_bind_text(select, 1, email.data(), static_cast<int>(email.size()), SQLITE_STATIC) !=
            SQLITE_OK ||
        sqlite3_bind_text(select, 2, device.data(), static_cast<int>(device.size()), SQLITE_STATIC) !=
            SQLITE_OK)
    {
        sqlite3_reset(select);
        sqlite3_clear_bindings(select);
        return false;
    }
    const bool found = sqlite3_step(select) == SQLITE_ROW;
    if (found)
    {
        auto column = [select](int index)
        {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, index));
            return text == nullptr
                       ? std::string()
                       : std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(select, index)));
        };
        details = {column(0), column(1), column(2), column(3), column(4)};
    }
    sqlite3_reset(select);
    sqlite3_clear_bindings(select);
    return found;
}

bool StateStore::AddReport(const std::string& email, const std::string& device, const std::string& original,
                           const std::string& correct)
{
    std::lock_guard<std::mutex> lock(mutex);
    return database != nullptr && Run(addReport, {&email, &device, &original, &correct});
}

int StateStore::CountReports()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (database == nullptr)
        return -1;
    int count = -1;
    if (sqlite3_step(countReports) == SQLITE_ROW)
        count = sqlite3_column_int(countReports, 0);
    sqlite3_reset(countReports);
    return count;
}

} // namespace Tesk::Server
