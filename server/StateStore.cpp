/*
 * Keeps details and reports in SQLite and holds each kind under a byte ceiling. Open creates the
 * tables, prepares the statements and sums up the rows already there; from then on the totals are
 * carried in memory and changed after a successful write, so no request has to sum a table. The
 * public calls take the mutex, check that the database is open and run a prepared statement,
 * mostly through Run or Number, which leave it reset for the next caller. The size computed in C++
 * by RowSize and the one computed in SQL by RowSizeSql must agree, or the totals drift from what
 * the tables hold.
 */
#include "server/StateStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>

namespace Tesk::Server
{

namespace
{

// What a row is taken to cost beyond its texts: its key, its record header, its share of the
// file's pages, well rounded up.
constexpr std::size_t rowCost = 100;

/** The SQL of what RowSize counts for a row of these columns. */
std::string RowSizeSql(std::initializer_list<const char*> columns)
{
    // The cast to BLOB makes length count bytes, where on text it would count characters, and
    // ifnull lets a NULL column add 0 instead of turning the whole sum into NULL. An e-mail
    // address of 5 bytes and a device of 2, with the other columns empty, give 107, the same as
    // RowSize.
    std::string sql = std::to_string(rowCost);
    for (const char* column : columns)
        sql += std::string(" + ifnull(length(CAST(") + column + " AS BLOB)), 0)";
    return sql;
}

const std::initializer_list<const char*> reportColumns = {"email", "device", "original", "correct"};
const std::initializer_list<const char*> detailsColumns = {"email",   "device",   "name", "gender",
                                                           "country", "agegroup", "optin"};

/** Binds the texts to statement in order; whether all were bound. */
bool Bind(sqlite3_stmt* statement, std::initializer_list<const std::string*> values)
{
    // SQLite numbers parameters from 1. SQLITE_STATIC means that it keeps the pointer and makes no
    // copy, so the strings must outlive the step; the callers clear the bindings before they
    // return.
    int index = 1;
    for (const std::string* value : values)
        if (sqlite3_bind_text(statement, index++, value->data(), static_cast<int>(value->size()),
                              SQLITE_STATIC) != SQLITE_OK)
            return false;
    return true;
}

} // namespace

std::size_t StateStore::RowSize(std::initializer_list<const std::string*> texts)
{
    std::size_t size = rowCost;
    for (const std::string* text : texts)
        size += text->size();
    return size;
}

StateStore::StateStore() = default;

StateStore::~StateStore()
{
    Close();
}

void StateStore::Close()
{
    // Statements go before the connection, because sqlite3_close refuses to close while one is
    // still open. Finalizing or closing a null pointer does nothing, so a half-opened store and a
    // second Close both work. Close takes no lock itself: Open calls it with the mutex held, and
    // that mutex is not recursive.
    for (sqlite3_stmt** statement :
         {&storeDetails, &readDetails, &addReport, &countReports, &detailsSize, &deviceHeld, &emailHeld})
    {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
    sqlite3_close(database);
    database = nullptr;
}

std::string StateStore::Open(const std::string& stateFolder)
{
    return Open(stateFolder, Limits());
}

std::string StateStore::Open(const std::string& stateFolder, const Limits& given)
{
    std::lock_guard<std::mutex> lock(mutex);
    Close();
    limits = given;
    // Taking the error code stops a failure from throwing; a folder that could not be made shows
    // up when SQLite opens the file below.
    std::error_code error;
    std::filesystem::create_directories(stateFolder, error);
    const std::string file = (std::filesystem::path(stateFolder) / "velnora-state.sqlite").string();
    auto fail = [this](const std::string& what)
    {
        // The message belongs to the connection, so it is copied before Close releases it. A
        // failed sqlite3_open_v2 usually leaves a connection too, which has to be closed like any
        // other.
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
        "original TEXT, correct TEXT);"
        // Whether a reporter is known is asked of every store: by device, and by e-mail address
        // for reports without one (the details' key already leads with the address).
        "CREATE INDEX IF NOT EXISTS users_by_device ON users (device);"
        "CREATE INDEX IF NOT EXISTS reports_by_reporter ON reports (device, email);";
    if (sqlite3_exec(database, schema, nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail("the tables");
    // Held in a named string because the table below keeps a bare pointer to its text until the
    // statements are prepared.
    const std::string detailsSizeSql =
        "SELECT " + RowSizeSql(detailsColumns) + " FROM users WHERE email = ? AND device = ?";
    const std::pair<sqlite3_stmt**, const char*> statements[] = {
        {&storeDetails,
         "INSERT OR REPLACE INTO users (email, device, name, gender, country, agegroup, optin) "
         "VALUES (?, ?, ?, ?, ?, ?, ?)"},
        {&readDetails,
         "SELECT name, gender, country, agegroup, optin FROM users WHERE email = ? AND device = ?"},
        {&addReport, "INSERT INTO reports (email, device, original, correct) VALUES (?, ?, ?, ?)"},
        {&countReports, "SELECT COUNT(*) FROM reports"},
        {&detailsSize, detailsSizeSql.c_str()},
        {&deviceHeld, "SELECT EXISTS (SELECT 1 FROM users WHERE device = ?1) OR "
                      "EXISTS (SELECT 1 FROM reports WHERE device = ?1)"},
        {&emailHeld, "SELECT EXISTS (SELECT 1 FROM users WHERE email = ?1) OR "
                     "EXISTS (SELECT 1 FROM reports WHERE device = '' AND email = ?1)"},
    };
    // Preparing needs the tables to exist, so it comes after the schema.
    for (const auto& [statement, text] : statements)
        if (sqlite3_prepare_v3(database, text, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr) !=
            SQLITE_OK)
            return fail(text);
    // What is held already counts against the ceilings.
    const std::pair<std::size_t*, std::string> totals[] = {
        {&reportBytes, "SELECT ifnull(SUM(" + RowSizeSql(reportColumns) + "), 0) FROM reports"},
        {&detailsBytes, "SELECT ifnull(SUM(" + RowSizeSql(detailsColumns) + "), 0) FROM users"},
    };
    for (const auto& [total, text] : totals)
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(database, text.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            return fail(text);
        const long long bytes = Number(statement, {});
        // Finalized before the result is judged: Close does not know this local statement, and
        // leaving it open would keep the connection from closing.
        sqlite3_finalize(statement);
        if (bytes < 0)
            return fail(text);
        *total = static_cast<std::size_t>(bytes);
    }
    return {};
}

bool StateStore::Run(sqlite3_stmt* statement, std::initializer_list<const std::string*> values)
{
    int result = Bind(statement, values) ? sqlite3_step(statement) : SQLITE_ERROR;
    // Rows are stepped over until the statement is done, and anything but SQLITE_DONE at the end
    // counts as failure.
    while (result == SQLITE_ROW)
        result = sqlite3_step(statement);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return result == SQLITE_DONE;
}

long long StateStore::Number(sqlite3_stmt* statement, std::initializer_list<const std::string*> values)
{
    const int result = Bind(statement, values) ? sqlite3_step(statement) : SQLITE_ERROR;
    // The column is read before the reset, which ends the row it belongs to.
    const long long number = result == SQLITE_ROW    ? sqlite3_column_int64(statement, 0)
                             : result == SQLITE_DONE ? 0
                                                     : -1;
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return number;
}

StateStore::Outcome StateStore::StoreDetails(const std::string& email, const std::string& device,
                                             const PersonalDetails& details)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (database == nullptr)
        return Outcome::failed;
    const std::size_t size = RowSize({&email, &device, &details.name, &details.gender, &details.country,
                                      &details.ageGroup, &details.optIn});
    const long long held = Number(detailsSize, {&email, &device});
    if (held < 0)
        return Outcome::failed;
    // What the other pairs take; the min keeps the unsigned subtraction from wrapping below 0.
    const std::size_t others = detailsBytes - std::min(detailsBytes, static_cast<std::size_t>(held));
    // The ceiling is tested when the row grows. With a ceiling of 1000, a total of 980 and 150
    // held, the others take 830: a new size of 170 just fits, 171 is full, and 150 or less passes
    // whatever the total.
    if (size > static_cast<std::size_t>(held) && others + size > limits.detailsBytes)
        return Outcome::full;
    if (!Run(storeDetails, {&email, &device, &details.name, &details.gender, &details.country,
                            &details.ageGroup, &details.optIn}))
        return Outcome::failed;
    detailsBytes = others + size;
    return Outcome::stored;
}

bool StateStore::ReadDetails(const std::string& email, const std::string& device, PersonalDetails& details)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (database == nullptr)
        return false;
    sqlite3_stmt* const select = readDetails;
    if (!Bind(select, {&email, &device}))
    {
        sqlite3_reset(select);
        sqlite3_clear_bindings(select);
        return false;
    }
    const bool found = sqlite3_step(select) == SQLITE_ROW;
    if (found)
    {
        // Copies each text out, since SQLite's pointer does not survive the reset below. A NULL
        // column becomes an empty string.
        auto column = [select](int index)
        {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, index));
            return text == nullptr
                       ? std::string()
                       : std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(select, index)));
        };
        // The order must match both the SELECT list and the members of PersonalDetails. When no
        // row is found, details keeps what the caller had in it.
        details = {column(0), column(1), column(2), column(3), column(4)};
    }
    sqlite3_reset(select);
    sqlite3_clear_bindings(select);
    return found;
}

bool StateStore::HoldsDetails(const std::string& email, const std::string& device)
{
    std::lock_guard<std::mutex> lock(mutex);
    // A row counts at least rowCost, even with empty texts, so 0 can only mean that there is none;
    // a failure gives -1 and is false as well.
    return database != nullptr && Number(detailsSize, {&email, &device}) > 0;
}

bool StateStore::HoldsReporter(const std::string& email, const std::string& device)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (database == nullptr)
        return false;
    // Each statement uses ?1 twice, so one bound text serves both tables.
    return device.empty() ? Number(emailHeld, {&email}) > 0 : Number(deviceHeld, {&device}) > 0;
}

StateStore::Outcome StateStore::AddReport(const std::string& email, const std::string& device,
                                          const std::string& original, const std::string& correct)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (database == nullptr)
        return Outcome::failed;
    const std::size_t size = RowSize({&email, &device, &original, &correct});
    // A report is a new row and replaces nothing, so its full size must fit. With a ceiling of
    // 1000 and 850 held, 50 bytes of text cost 150 and are stored; 51 bytes are refused.
    if (reportBytes + size > limits.reportBytes)
        return Outcome::full;
    if (!Run(addReport, {&email, &device, &original, &correct}))
        return Outcome::failed;
    reportBytes += size;
    return Outcome::stored;
}

int StateStore::CountReports()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (database == nullptr)
        return -1;
    // Stays -1 when the step fails, which tells a failure from an empty table's 0.
    int count = -1;
    if (sqlite3_step(countReports) == SQLITE_ROW)
        count = sqlite3_column_int(countReports, 0);
    sqlite3_reset(countReports);
    return count;
}

} // namespace Tesk::Server
